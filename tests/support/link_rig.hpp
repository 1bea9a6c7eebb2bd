#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <string>
#include <vector>

#include "async/clock.hpp"
#include "host/command_queue.hpp"
#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::test {

// What a test of the host link, the companion server or the keys runs on, wired as the process
// wires it: the command queue that the host connection's writer would take, a HostLink of
// `plugin_uuid` over it, the link to the web app, and the plugin state. The queues wake their
// consumers on `executor`; presses and the settings pages' messages are timed on `clock`.
struct LinkRig {
    LinkRig(boost::asio::any_io_executor executor, std::shared_ptr<const async::Clock> clock,
            std::string plugin_uuid);

    // The host commands queued so far, oldest first; taken.
    std::vector<std::string> sent() const;
    // The requests for the web app queued so far, oldest first; taken.
    std::vector<std::string> requests() const;

    const std::shared_ptr<host::CommandQueue> commands;
    const host::HostLink link;
    const host::WebAppLink web_app;
    shared::PluginState state;
};

}  // namespace plugin::test

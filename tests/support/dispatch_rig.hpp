#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <string_view>

#include "host/action_registry.hpp"
#include "host/host_event.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace plugin::test {

// The dispatcher as a test drives it, on the test's one thread: its io_context and manual clock,
// a LinkRig over them and the registry the test fills. An event arrives stamped as the reader
// stamps it; its task runs as far as it can without the clock moving. A failing task fails the
// test's run with its exception.
struct DispatchRig {
    // The event of the host frame `text` arrives now; its task is started later, with start().
    host::HostEvent arrive(std::string_view text);
    // Starts the task of `event` and runs as far as it can.
    void start(host::HostEvent event);
    // arrive(), then start().
    void dispatch(std::string_view text);
    // Runs what is ready.
    void run();
    // Moves the clock on by `by`, then runs.
    void advance(std::chrono::milliseconds by);

    boost::asio::io_context io;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LinkRig rig{io.get_executor(), clock, "PLUGIN"};
    const host::HostLink& link = rig.link;
    host::ActionRegistry registry;
};

}  // namespace plugin::test

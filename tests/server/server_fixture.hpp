#pragma once

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_link.hpp"
#include "server/companion_server.hpp"
#include "shared/plugin_state.hpp"
#include "support/fake_web_app.hpp"
#include "support/json_printers.hpp"
#include "support/link_rig.hpp"

namespace plugin::test {

// A companion server in this process on a multi-threaded io_context, with a real HostLink
// whose host commands the test reads, its own plugin state (the rig), and fake web-app clients.
class ServerTest : public ::testing::Test {
protected:
    // Serves with `config`, its port replaced by a free one.
    explicit ServerTest(server::ServerConfig config = {});
    ~ServerTest() override;

    // Opens the host's stored document (as the first didReceiveGlobalSettings does).
    void load_global_settings(const boost::json::object& stored = {});
    // A client connected under `path`.
    std::unique_ptr<FakeWebApp> connect(std::string path);
    // Returns once every client has been registered and has taken every earlier request.
    void sync(const std::vector<FakeWebApp*>& clients);
    // The next host command queued; nothing on timeout.
    std::optional<std::string> next_command(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Takes commands until one contains `text`; returns it.
    std::optional<std::string> command_containing(std::string_view text);

    // Runs `f` (returning an awaitable) on the io_context and waits for its result.
    template <class F>
    auto run(F f) {
        return boost::asio::co_spawn(io_, std::move(f), boost::asio::use_future).get();
    }

    // Never destroyed (see the destructor).
    boost::asio::io_context& io_;
    LinkRig rig_;
    const std::shared_ptr<host::CommandQueue>& commands_ = rig_.commands;
    const host::HostLink& link_ = rig_.link;
    const host::WebAppLink& web_app_ = rig_.web_app;
    shared::PluginState& state_ = rig_.state;
    const unsigned short port_ = free_port();

private:
    std::vector<std::thread> threads_;
    int markers_ = 0;
};

}  // namespace plugin::test

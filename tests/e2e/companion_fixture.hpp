#pragma once

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/json_printers.hpp"
#include "support/plugin_process.hpp"

namespace plugin::test {

// The web app's addresses the plugin under test is configured with.
inline constexpr const char* app_url = "https://app.vorn.test";
inline constexpr const char* beta_url = "https://beta.vorn.test:8443/start";

// A plugin process with its own companion port, driven by a fake host and fake web-app clients.
class CompanionTest : public PluginTest {
protected:
    // Starts the plugin; with `stored` the host answers getGlobalSettings with that document.
    void start(std::optional<boost::json::object> stored = boost::json::object{});
    // Sends the host's didReceiveGlobalSettings with `stored`.
    void load_global_settings(const boost::json::object& stored);

    // A client that has connected under `path` (with an Origin and Host as given).
    std::unique_ptr<FakeWebApp> connect(std::string path, WebAppOptions options = {});
    // Returns once every client in `clients` is registered and has taken every request sent
    // so far: presses a search key until each has received one, then drains each up to a final
    // marker. Returns the frames other than markers that were taken on the way.
    std::vector<std::string> sync(const std::vector<FakeWebApp*>& clients);

    // keyDown (with the key's settings) then keyUp.
    void press(std::string_view action, std::string_view context,
               boost::json::value settings = boost::json::object{});
    void key_down(std::string_view action, std::string_view context,
                  boost::json::value settings = boost::json::object{});
    void key_up(std::string_view action, std::string_view context);

    // The payload of the next setGlobalSettings; checks that getGlobalSettings follows it.
    boost::json::object next_global_write();
    // The payload of the next setSettings for `context`; checks that getSettings follows it.
    boost::json::value next_settings_write(std::string_view context);
    // Whether the plugin is still running and still handles a valid vorn:update from `client`.
    void expect_still_serving(FakeWebApp& client);

    FakeHost host;
    const unsigned short port = free_port();
    // The plugin's working directory; empty for the built plugin folder.
    std::filesystem::path working_dir;
    PluginProcess* plugin = nullptr;

private:
    int markers_ = 0;
};

}  // namespace plugin::test

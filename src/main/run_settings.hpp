#pragma once

#include <string>

#include "actions/app.hpp"
#include "server/server_config.hpp"

namespace plugin::app {

// The settings of a run that the environment may give, each falling back to its default or its
// build value: read once, at start, and handed to those that use them.
struct RunSettings {
    // VORN_COMPANION_PORT, VORN_COMPANION_RETRY_MS and the web app's origins.
    server::ServerConfig server;
    // VORN_ICON_HOST: where the keys' icons come from (net::configured_icon_host).
    std::string icon_host;
    // VORN_APP_URL, VORN_APP_BETA_URL and VORN_OPEN_COMMAND: what the app key opens and with what.
    actions::AppLaunch app;
    // VORN_THREADS: the threads that run the plugin's tasks, 1 to 1024; by default one per
    // processor (std::thread::hardware_concurrency), at least one.
    unsigned threads = 1;
};

// The run's settings as the environment gives them now.
RunSettings read_run_settings();

}  // namespace plugin::app

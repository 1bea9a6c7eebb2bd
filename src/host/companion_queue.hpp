#pragma once

#include <memory>
#include <string>

#include "async/async_queue.hpp"
#include "host/command_queue.hpp"

namespace plugin::host {

// Request texts on their way from the actions to the web-app clients. Every HostLink clone
// pushes; the companion server is the one consumer.
using CompanionQueue = async::AsyncQueue<std::string>;

}  // namespace plugin::host

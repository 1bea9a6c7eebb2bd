/*
 * Wires one command queue into both links, and empties the queues into vectors without waiting, so
 * a second call returns just what came since.
 */
#include "support/link_rig.hpp"

namespace plugin::test {

// Members initialise in declaration order: `commands` must precede both links, and `web_app` must
// stay last of these, as it moves from `executor` and `clock`.
LinkRig::LinkRig(boost::asio::any_io_executor executor, std::shared_ptr<const async::Clock> clock,
                 std::string plugin_uuid)
    : commands(std::make_shared<host::CommandQueue>(executor)),
      link(std::move(plugin_uuid), commands, clock, executor, nullptr),
      web_app(std::move(executor), commands, std::move(clock)) {}

std::vector<std::string> LinkRig::sent() const {
    std::vector<std::string> out;
    while (auto frame = commands->try_pop()) out.push_back(std::move(*frame));
    return out;
}

std::vector<std::string> LinkRig::requests() const {
    std::vector<std::string> out;
    while (auto request = web_app.try_next_request()) out.push_back(std::move(*request));
    return out;
}

}  // namespace plugin::test

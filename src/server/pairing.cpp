/*
 * Maintains the pairing members "tokens" and "missing" of the global settings. A client without a
 * token goes into the unpaired table, whose ids are then published; a confirm merges one token
 * into the stored ones, and a reset empties them. Confirm and reset hold the pairing lock until
 * their settings write has completed, whereas publishing takes only the table's lock.
 */
#include "server/pairing.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "server/message_handling.hpp"
#include "shared/pairing_tokens.hpp"

namespace plugin::server {
namespace json = boost::json;

std::optional<std::string> stored_token(const host::HostLink& link, const std::string& client_id) {
    return link.global().text("tokens", client_id);
}

boost::asio::awaitable<void> publish_unpaired(std::string client_id, host::HostLink link,
                                              shared::PluginState& state) {
    json::array missing;
    {
        // The enclosing block drops the table's lock before the settings write, so that wait does
        // not hold up others who need the table.
        auto unpaired = co_await state.unpaired_clients.lock();
        unpaired->add(std::move(client_id));
        missing.reserve(unpaired->ids().size());
        for (const std::string& id : unpaired->ids()) missing.emplace_back(id);
    }
    json::object members;
    members.emplace("missing", std::move(missing));
    co_await link.set_global_settings(std::move(members));
}

boost::asio::awaitable<void> confirm_pairing(ConnectionContext ctx, std::string token) {
    // Taken before "tokens" is read: when clients A and B confirm together, the second reads only
    // after the first has finished writing.
    auto pairing = co_await ctx.state->pairing_lock.lock();
    // Only "tokens" is copied: it is written back whole, with this client's entry.
    const auto kept = ctx.link.global().member("tokens");
    auto tokens = kept ? shared::pairing_tokens(*kept) : std::map<std::string, std::string>{};
    // Copied, because the token itself is moved into the registry next; a client that pairs again
    // replaces its old entry.
    tokens[ctx.client_id] = token;
    co_await ctx.registry->set_token(ctx.connection, std::move(token));

    json::object stored;
    stored.reserve(tokens.size());
    for (auto& [id, value] : tokens) stored.emplace(id, std::move(value));
    json::object members;
    members.emplace("tokens", std::move(stored));
    members.emplace("missing", json::array());
    co_await ctx.link.set_global_settings(std::move(members));
}

boost::asio::awaitable<void> reset_pairing(std::string client_id, host::HostLink link,
                                           shared::PluginState& state) {
    json::array missing;
    missing.emplace_back(std::move(client_id));
    json::object members;
    members.emplace("tokens", json::object());
    members.emplace("missing", std::move(missing));
    // Without the lock, a confirm already under way could write back the tokens it read before
    // this reset.
    auto pairing = co_await state.pairing_lock.lock();
    co_await link.set_global_settings(std::move(members));
}

}  // namespace plugin::server

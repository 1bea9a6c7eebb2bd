/*
 * Maps connection ids to client entries. Inserting, removing and changing a token take the lock
 * exclusively, while broadcasting and counting share it, so a broadcast sees no entry appear,
 * vanish or change its token midway.
 */
#include "server/client_registry.hpp"

#include "vorn/request.hpp"

namespace plugin::server {

boost::asio::awaitable<ClientRegistry::ConnectionId> ClientRegistry::insert(
    std::string client_id, CompanionClient client) {
    auto guard = co_await lock_.lock();
    // Ids count up and are not handed out again after a removal, so a late remove or set_token
    // cannot hit a newer connection.
    const ConnectionId id = next_id_++;
    entries_.emplace(id, Entry{std::move(client_id), std::move(client)});
    co_return id;
}

boost::asio::awaitable<void> ClientRegistry::remove(ConnectionId connection) {
    auto guard = co_await lock_.lock();
    entries_.erase(connection);
}

boost::asio::awaitable<void> ClientRegistry::set_token(ConnectionId connection, std::string token) {
    auto guard = co_await lock_.lock();
    // The connection may have been removed before this call got the lock; the token is then
    // dropped.
    if (auto it = entries_.find(connection); it != entries_.end()) {
        it->second.client.token = std::move(token);
    }
}

boost::asio::awaitable<std::size_t> ClientRegistry::broadcast(std::string request) {
    auto guard = co_await lock_.lock_shared();
    std::size_t queued = 0;
    for (const auto& [id, entry] : entries_) {
        const auto& client = entry.client;
        // Each client gets its own copy, since the inserted token differs between connections.
        std::string frame =
            client.token ? vorn::insert_token(request, *client.token) : std::string(request);
        // A queue whose writer has failed, or that overflows, refuses the frame; the
        // connection ends soon.
        if (client.outgoing->push(std::move(frame)) == FrameQueue::Push::queued) ++queued;
    }
    co_return queued;
}

boost::asio::awaitable<std::size_t> ClientRegistry::size() {
    auto guard = co_await lock_.lock_shared();
    co_return entries_.size();
}

}  // namespace plugin::server

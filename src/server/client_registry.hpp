#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/async_rw_lock.hpp"
#include "server/frame_queue.hpp"

namespace plugin::server {

// One connected client as the broadcast sees it.
struct CompanionClient {
    // The pairing token requests to this client carry; none for an unpaired client.
    std::optional<std::string> token;
    // The sending end of the connection's frame queue.
    std::shared_ptr<FrameQueue> outgoing;
};

// The connected clients, one entry per open connection, behind a FIFO read/write lock. Two
// connections under the same client id each keep their own entry, token and queue, so each
// gets every request and the end of one never takes the other's entry away. Any thread.
class ClientRegistry {
public:
    // Identifies one registered connection.
    using ConnectionId = std::uint64_t;

    // Registers a connection of `client_id` (write lock); the handle removes it later.
    boost::asio::awaitable<ConnectionId> insert(std::string client_id, CompanionClient client);
    // Removes the connection's entry (write lock); nothing when it is gone already.
    boost::asio::awaitable<void> remove(ConnectionId connection);
    // Sets the token that requests to this connection carry from now on (write lock).
    boost::asio::awaitable<void> set_token(ConnectionId connection, std::string token);
    // Queues `request` to every registered connection, with that connection's token inserted
    // (read lock; queuing never waits). A connection whose queue overflows is dropped by its
    // own task. Returns how many connections it was queued to.
    boost::asio::awaitable<std::size_t> broadcast(std::string request);
    // How many connections are registered (read lock).
    boost::asio::awaitable<std::size_t> size();

private:
    struct Entry {
        std::string client_id;
        CompanionClient client;
    };

    async::AsyncRwLock lock_;
    std::map<ConnectionId, Entry> entries_;  // lock_
    ConnectionId next_id_ = 0;               // lock_ (write)
};

}  // namespace plugin::server

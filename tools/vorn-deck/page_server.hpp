#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <map>
#include <string>

#include "deck.hpp"

namespace vorn_deck {

// Request path on the icon host ("/demo/items/x.png") -> PNG bytes.
using IconSet = std::map<std::string, std::string, std::less<>>;

// What the page port serves: the page's files, the plugin folder under /plugin/, the demo
// icons under /icons/, the deck's WebSocket at /events, and the opener's reports at
// /opened/<opener_key>.
struct PageSite {
    std::filesystem::path page_dir;
    std::filesystem::path plugin_dir;
    std::filesystem::path kinds_file;  // the plugin's table of key kinds, served as /kinds.json
    const IconSet* icons = nullptr;
    std::string opener_key;
    unsigned short port = 0;
};

// Serves the page on `acceptor` (bound to 127.0.0.1) until it is closed. Requests must name
// this port on 127.0.0.1 or localhost in their Host field, and the deck's WebSocket accepts
// only this page's own origin, so no other site can drive the deck. `deck` and `site`
// outlive the task.
boost::asio::awaitable<void> serve_page_port(boost::asio::ip::tcp::acceptor& acceptor, Deck& deck,
                                             const PageSite& site);

// Whether a Host field names this port on 127.0.0.1 or localhost; and an Origin field the
// page's own origin.
bool page_host_allowed(std::string_view host, unsigned short port);
bool page_origin_allowed(std::string_view origin, unsigned short port);

}  // namespace vorn_deck

#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "actions/key_draw.hpp"
#include "net/icons.hpp"

namespace plugin::actions {

// One image of a draw that comes from the icon host: its URL and, once fetched, its bytes (none
// when there is no URL or the image cannot be had).
class FetchedIcon {
public:
    explicit FetchedIcon(std::optional<std::string> url) : url_(std::move(url)) {}

    // Takes what is at hand of the image; false when it must still be downloaded.
    bool take_at_hand(net::Icons& icons);
    // Downloads the image when take_at_hand left it to download; may wait.
    boost::asio::awaitable<void> download(net::Icons& icons);

    const std::optional<std::string>& bytes() const { return bytes_; }
    std::optional<std::string_view> view() const;

private:
    std::optional<std::string> url_;
    std::optional<std::string> bytes_;
    bool to_download_ = false;
};

// Fetches `icon` as far as `from` allows (KeyDraw::fetch): whether it is fetched.
boost::asio::awaitable<bool> fetch_icon(net::Icons& icons, Fetch from, FetchedIcon& icon);

}  // namespace plugin::actions

/*
 * Gets one icon in two steps that share a flag: the look at hand decides whether a download is
 * due, and the download does nothing unless that look asked for it.
 */
#include "actions/fetched_icon.hpp"

namespace plugin::actions {

bool FetchedIcon::take_at_hand(net::Icons& icons) {
    auto found = icons.at_hand(url_);
    bytes_ = std::move(found.bytes);
    to_download_ = found.download;
    return !to_download_;
}

boost::asio::awaitable<void> FetchedIcon::download(net::Icons& icons) {
    if (!to_download_) co_return;
    // Cleared before the wait, so a repeated call does not fetch again.
    to_download_ = false;
    bytes_ = co_await icons.fetch(url_);
}

std::optional<std::string_view> FetchedIcon::view() const {
    if (!bytes_) return std::nullopt;
    return std::string_view(*bytes_);
}

boost::asio::awaitable<bool> fetch_icon(net::Icons& icons, Fetch from, FetchedIcon& icon) {
    if (from == Fetch::at_hand) co_return icon.take_at_hand(icons);
    co_await icon.download(icons);
    co_return true;
}

}  // namespace plugin::actions

/*
 * Answers two questions about an icon over one shared disk cache and failure table: `at_hand`
 * whether a download is needed at all, `fetch` by handing both to `fetch_image`.
 */
#include "net/icons.hpp"

#include "net/fetch_image.hpp"
#include "net/icon_url.hpp"

namespace plugin::net {

Icons::Icons(std::string host_base, std::filesystem::path cache_directory,
             const async::Clock& clock, DownloadLimits limits)
    : host_base_(std::move(host_base)),
      cache_(std::move(cache_directory)),
      failures_(clock),
      limits_(limits) {}

std::optional<std::string> Icons::url(std::optional<std::string_view> path) const {
    return icon_url(host_base_, path);
}

AtHand Icons::at_hand(const std::optional<std::string>& url) {
    if (!url) return {};
    if (auto cached = cache_.lookup(*url)) return {.bytes = std::move(cached), .download = false};
    // Asked only after a cache miss, so bytes on disk are served even while the URL's last failure
    // is still held.
    return {.bytes = std::nullopt, .download = !failures_.failed_lately(*url)};
}

boost::asio::awaitable<std::optional<std::string>> Icons::fetch(std::optional<std::string> url) {
    co_return co_await fetch_image(std::move(url), cache_, limits_, failures_);
}

}  // namespace plugin::net

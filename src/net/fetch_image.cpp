/*
 * Answers from the cheapest source that can: the disk cache, then the memory of recent failures,
 * then the network, whose outcome is written back to one of the first two.
 */
#include "net/fetch_image.hpp"

namespace plugin::net {

boost::asio::awaitable<std::optional<std::string>> fetch_image(std::optional<std::string> url,
                                                               ImageCache& cache,
                                                               DownloadLimits limits,
                                                               RecentFailures& failures) {
    if (!url) co_return std::nullopt;
    if (auto cached = cache.lookup(*url)) co_return cached;
    // Asked after the cache, so a stored image is still served while its URL counts as failing.
    if (failures.failed_lately(*url)) co_return std::nullopt;
    auto downloaded = co_await https_get(*url, limits);
    if (!downloaded) {
        failures.record(*url);
        co_return std::nullopt;
    }
    cache.store(*url, *downloaded);
    co_return downloaded;
}

}  // namespace plugin::net

#pragma once

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "async/clock.hpp"
#include "net/https_get.hpp"
#include "net/image_cache.hpp"
#include "net/recent_failures.hpp"

namespace plugin::net {

// What a fetch finds without the network: the bytes from the disk cache, or that there are none
// to be had (no URL, or it failed lately), or that they must be downloaded.
struct AtHand {
    std::optional<std::string> bytes;
    bool download = false;
};

// Where the images of keys come from: the icon host, the disk cache of what it sent and the
// downloads that failed lately. Made once at start and handed to the keys that show icons; a
// test makes its own. Any thread; `clock` must outlive it.
class Icons {
public:
    // `host_base` is `IconHostBase` (see `configured_icon_host`); the disk cache lives in
    // `cache_directory`.
    Icons(std::string host_base, std::filesystem::path cache_directory, const async::Clock& clock,
          DownloadLimits limits = {});

    // The URL of an icon path on the icon host (`icon_url`).
    std::optional<std::string> url(std::optional<std::string_view> path) const;
    // What there is of `url` without the network; never waits.
    AtHand at_hand(const std::optional<std::string>& url);
    // The bytes of `url` as `fetch_image` gets them: the disk cache, then the network unless the
    // URL failed lately.
    boost::asio::awaitable<std::optional<std::string>> fetch(std::optional<std::string> url);

private:
    const std::string host_base_;
    ImageCache cache_;
    RecentFailures failures_;
    const DownloadLimits limits_;
};

}  // namespace plugin::net

#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "net/https_get.hpp"
#include "net/image_cache.hpp"
#include "net/recent_failures.hpp"

namespace plugin::net {

// The bytes of the image at `url`: no URL gives nothing; an intact entry of `cache`
// is returned without network access; a URL that `failures` holds as failed lately gives
// nothing without network access; otherwise one HTTPS GET (`https_get`, bounded by `limits`),
// whose 2xx body is stored in `cache` and then returned (a failed store is ignored). Any other
// answer or failure gives nothing, stores nothing and is recorded in `failures`. Never throws
// for network or cache failures. Concurrent fetches, also of one URL, are not merged. `cache`
// and `failures` must outlive the call; any thread.
boost::asio::awaitable<std::optional<std::string>> fetch_image(std::optional<std::string> url,
                                                               ImageCache& cache,
                                                               DownloadLimits limits,
                                                               RecentFailures& failures);

}  // namespace plugin::net

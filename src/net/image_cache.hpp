#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace plugin::net {

// The disk cache of downloaded icons: each entry maps a key text (the full icon URL) to a byte
// string and lives in one file of `directory()`, named by the hex SHA-256 of the key. The
// directory is created by the first store (again if it was deleted meanwhile). A store writes
// the entry aside and renames it into place, so a lookup sees a whole old or a whole new entry;
// every entry carries its key and a digest of its bytes, so a damaged, truncated or foreign file
// is a miss. Entries never expire. The first lookup or store of an instance removes the
// temporary files that a process ending between write and rename left over a minute ago. Holds
// no state besides the path and that once-flag: any thread, any number of instances on one
// directory, in any number of processes.
class ImageCache {
public:
    explicit ImageCache(std::filesystem::path directory = "cache");
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The bytes stored under `key`, or nothing when there is no readable, intact entry.
    std::optional<std::string> lookup(std::string_view key) const;
    // Stores `bytes` under `key`, replacing a previous entry whole. False when it failed; the
    // cache is then as before.
    bool store(std::string_view key, std::string_view bytes) const;

    const std::filesystem::path& directory() const { return directory_; }
    // The file that holds (or would hold) the entry of `key`.
    std::filesystem::path entry_path(std::string_view key) const;

private:
    void remove_stale_temporaries_once() const;

    std::filesystem::path directory_;
    mutable std::once_flag swept_;
};

}  // namespace plugin::net

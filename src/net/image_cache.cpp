#include "net/image_cache.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/algorithm/hex.hpp>
#include <boost/endian/conversion.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

namespace plugin::net {

namespace {

// Entry file: magic, key length (8 bytes, little endian), byte count (8 bytes, little endian),
// SHA-256 of the bytes, the key, the bytes.
constexpr std::string_view magic = "VORNIC1\n";
constexpr std::size_t digest_size = 32;
constexpr std::size_t header_size = magic.size() + 8 + 8 + digest_size;
// Far above any icon (downloads stop at 16 MiB); a larger file is not read.
constexpr std::uintmax_t max_entry_size = std::uintmax_t{256} << 20;

using Digest = std::array<unsigned char, digest_size>;

std::optional<Digest> sha256(std::string_view data) {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest_size) {
        return std::nullopt;
    }
    return digest;
}

void put_u64(std::string& out, std::uint64_t value) {
    std::array<unsigned char, 8> bytes{};
    boost::endian::store_little_u64(bytes.data(), value);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::uint64_t get_u64(std::string_view in) {
    return boost::endian::load_little_u64(reinterpret_cast<const unsigned char*>(in.data()));
}

std::string to_hex(const Digest& digest) {
    std::string hex;
    hex.reserve(2 * digest.size());
    boost::algorithm::hex_lower(digest.begin(), digest.end(), std::back_inserter(hex));
    return hex;
}

// Marks the name of an entry being written aside (see `temp_suffix`).
constexpr std::string_view temp_marker = ".tmp-";
// A store writes its temporary file within moments and renames it at once; one untouched for
// this long was left by a process that ended in between, not one that is writing it now.
constexpr auto stale_after = std::chrono::minutes(1);

// A name no other store, in this process or another, is using at the same time.
std::string temp_suffix() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t salt = []() -> std::uint64_t {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {
            // No entropy source: the process id and the counter still keep names apart.
            return static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return std::string(temp_marker) + std::to_string(::getpid()) + "-" + std::to_string(salt) +
           "-" + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
    // Size and bytes come from the one open file, so an entry renamed over this one meanwhile
    // is not seen half.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(header_size) ||
        static_cast<std::uintmax_t>(size) > max_entry_size || !in.seekg(0)) {
        return std::nullopt;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.gcount() != static_cast<std::streamsize>(data.size())) return std::nullopt;
    return data;
}

}  // namespace

ImageCache::ImageCache(std::filesystem::path directory) : directory_(std::move(directory)) {}

void ImageCache::remove_stale_temporaries_once() const {
    std::call_once(swept_, [this] {
        namespace fs = std::filesystem;
        const auto now = fs::file_time_type::clock::now();
        std::vector<fs::path> stale;
        std::error_code ec;
        for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code file_ec;
            if (it->path().filename().string().find(temp_marker) == std::string::npos ||
                !it->is_regular_file(file_ec) || it->is_symlink(file_ec)) {
                continue;
            }
            const auto written = fs::last_write_time(it->path(), file_ec);
            if (!file_ec && now - written >= stale_after) stale.push_back(it->path());
        }
        for (const auto& path : stale) fs::remove(path, ec);
    });
}

std::filesystem::path ImageCache::entry_path(std::string_view key) const {
    // Without a digest (out of memory) every key shares one file; the key stored in each entry
    // still keeps lookups right.
    const auto digest = sha256(key);
    return directory_ / (digest ? to_hex(*digest) : std::string("no-digest"));
}

std::optional<std::string> ImageCache::lookup(std::string_view key) const {
    remove_stale_temporaries_once();
    auto data = read_whole(entry_path(key));
    if (!data) return std::nullopt;
    const std::string_view view(*data);
    if (!view.starts_with(magic)) return std::nullopt;
    const std::uint64_t key_size = get_u64(view.substr(magic.size(), 8));
    const std::uint64_t byte_count = get_u64(view.substr(magic.size() + 8, 8));
    const std::string_view stored_digest = view.substr(magic.size() + 16, digest_size);
    const std::uint64_t rest = view.size() - header_size;
    if (key_size > rest || byte_count != rest - key_size) return std::nullopt;
    if (view.substr(header_size, static_cast<std::size_t>(key_size)) != key) return std::nullopt;
    const std::size_t body_start = header_size + static_cast<std::size_t>(key_size);
    const auto digest = sha256(view.substr(body_start));
    if (!digest || stored_digest != std::string_view(reinterpret_cast<const char*>(digest->data()),
                                                     digest->size())) {
        return std::nullopt;
    }
    data->erase(0, body_start);
    return data;
}

bool ImageCache::store(std::string_view key, std::string_view bytes) const {
    remove_stale_temporaries_once();
    const auto digest = sha256(bytes);
    if (!digest || header_size + key.size() + bytes.size() > max_entry_size) return false;

    std::string header;
    header.reserve(header_size + key.size());
    header.append(magic);
    put_u64(header, key.size());
    put_u64(header, bytes.size());
    header.append(reinterpret_cast<const char*>(digest->data()), digest->size());
    header.append(key);

    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) return false;

    const auto final_path = entry_path(key);
    auto temp_path = final_path;
    temp_path += temp_suffix();
    {
        std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temp_path, ec);
            return false;
        }
    }
    std::filesystem::rename(temp_path, final_path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp_path, ignored);
        return false;
    }
    return true;
}

}  // namespace plugin::net

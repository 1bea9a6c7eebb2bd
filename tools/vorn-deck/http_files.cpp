/*
 * Helpers for serving files over HTTP: one turns a request target into a relative path, one names
 * the content type and one loads the bytes. They share no state, and failures come back as an
 * empty optional.
 */
#include "http_files.hpp"

#include <boost/url/parse.hpp>
#include <fstream>
#include <iterator>
#include <map>

namespace vorn_deck {

std::optional<std::filesystem::path> file_below(std::string_view target, std::string_view prefix) {
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) return std::nullopt;
    // Decoding comes before the checks, so "%2e%2e" is refused just like "..".
    const std::string path = parsed->path();  // percent-decoded
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = std::string_view(path).substr(prefix.size());
    if (rest.empty()) return std::nullopt;
    std::filesystem::path relative;
    std::size_t start = 0;
    for (;;) {
        const auto end = rest.find('/', start);
        const auto name = rest.substr(start, end == std::string_view::npos ? end : end - start);
        // The explicit length 2 keeps the NUL in the set of refused characters. An empty name also
        // refuses "a//b" and a trailing slash, while "/plugin/a/b.js" below "/plugin/" gives
        // "a/b.js".
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        relative /= std::string(name);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return relative;
}

// The match is case-sensitive, so ".PNG" falls back to the general binary type.
std::string_view content_type(const std::filesystem::path& file) {
    static const std::map<std::string, std::string_view, std::less<>> types{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"}};
    const auto it = types.find(file.extension().string());
    return it == types.end() ? std::string_view("application/octet-stream") : it->second;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error midway discards the content gathered so far.
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace vorn_deck

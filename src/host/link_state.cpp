/*
 * Counts JSON text by serializing it through small stack buffers, and keeps a running total of
 * member sizes so that changing one member needs no recount of the rest.
 */
#include "host/link_state.hpp"

#include <boost/json/serializer.hpp>

namespace plugin::host {
namespace json = boost::json;

namespace {

template <class T>
std::size_t serialized_size(const T& v) {
    json::serializer sr;
    sr.reset(&v);
    char chunk[4096];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n;
}

}  // namespace

std::size_t member_size(std::string_view key, const json::value& value) {
    json::serializer sr;
    sr.reset(key);
    char chunk[256];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n + 1 + serialized_size(value);
}

// Two braces plus a comma between neighbours: 3 members of 30 bytes in all give 2 + 30 + 2 = 34.
std::size_t document_size(std::size_t members, std::size_t member_bytes) {
    return 2 + member_bytes + (members > 0 ? members - 1 : 0);
}

void LinkState::set_member(const std::string& key, json::value value, std::size_t bytes) {
    auto [it, added] = member_bytes.try_emplace(key, bytes);
    // A replaced key's old size leaves the total first, or it would count twice.
    if (!added) {
        all_member_bytes -= it->second;
        it->second = bytes;
    }
    all_member_bytes += bytes;
    global[key] = std::move(value);
}

}  // namespace plugin::host

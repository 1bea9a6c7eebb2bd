/*
 * Copies the text entries of a JSON object into a map that owns its strings, so the result stays
 * valid after the JSON value is gone.
 */
#include "shared/pairing_tokens.hpp"

#include <boost/json/object.hpp>

namespace plugin::shared {
namespace json = boost::json;

std::map<std::string, std::string> pairing_tokens(const json::value& tokens) {
    std::map<std::string, std::string> read;
    if (const json::object* map = tokens.if_object()) {
        for (const auto& [id, token] : *map) {
            if (const json::string* text = token.if_string()) {
                read.emplace(std::string(id), std::string(*text));
            }
        }
    }
    return read;
}

}  // namespace plugin::shared

/*
 * Builds the typed view of the global settings from JSON, taking a member only when it has the
 * expected type and passing over it otherwise. The one error is a document that is not an object.
 */
#include "shared/global_settings.hpp"

#include "vorn/json_fields.hpp"

namespace plugin::shared {
namespace json = boost::json;

boost::system::result<GlobalSettings> tag_invoke(json::try_value_to_tag<GlobalSettings>,
                                                 const json::value& value) {
    const json::object* doc = value.if_object();
    if (!doc) return vorn::not_fitting();
    GlobalSettings view;
    if (const json::value* tokens = doc->if_contains("tokens")) {
        if (const json::object* map = tokens->if_object()) {
            for (const auto& [id, token] : *map) {
                if (const json::string* text = token.if_string()) {
                    // With {"a": "x", "b": 5} only a -> x arrives; the number fails if_string and
                    // the loop goes on.
                    view.tokens.emplace(std::string(id), std::string(*text));
                }
            }
        }
    }
    if (const json::value* grayscale = doc->if_contains("grayscale")) {
        if (const bool* flag = grayscale->if_bool()) view.grayscale = *flag;
    }
    return view;
}

}  // namespace plugin::shared

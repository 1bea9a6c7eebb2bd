/*
 * Converts the settings between JSON and the struct: boost::json finds tag_invoke through its tag
 * type when a value is converted, and to_json goes the other way. Both spell the same eight member
 * names, so a member that is added or renamed has to change in both.
 */
#include "shared/pull_item_settings.hpp"

#include "parse/json_fields.hpp"

namespace plugin::shared {
namespace json = boost::json;
using parse::or_null;
using parse::read_optional;

boost::system::result<PullItemSettings> tag_invoke(json::try_value_to_tag<PullItemSettings>,
                                                   const json::value& value) {
    const json::object* obj = parse::settings_object(value);
    PullItemSettings s;
    // The null test comes first because the reads dereference obj. The first read that fails ends
    // the chain, and the half-filled s is dropped.
    if (!obj || !read_optional(*obj, "item", s.item) || !read_optional(*obj, "label", s.label) ||
        !read_optional(*obj, "subtitle", s.subtitle) || !read_optional(*obj, "icon", s.icon) ||
        !read_optional(*obj, "overlay", s.overlay) || !read_optional(*obj, "element", s.element) ||
        !read_optional(*obj, "inventory", s.inventory) ||
        !read_optional(*obj, "isExotic", s.is_exotic)) {
        return parse::not_fitting();
    }
    return s;
}

json::object to_json(const PullItemSettings& s) {
    json::object obj;
    obj.reserve(8);
    obj.emplace("item", or_null(s.item));
    obj.emplace("label", or_null(s.label));
    obj.emplace("subtitle", or_null(s.subtitle));
    obj.emplace("icon", or_null(s.icon));
    obj.emplace("overlay", or_null(s.overlay));
    obj.emplace("element", or_null(s.element));
    obj.emplace("inventory", or_null(s.inventory));
    obj.emplace("isExotic", or_null(s.is_exotic));
    return obj;
}

}  // namespace plugin::shared

/*
 * Turns a layout name into a checked list of items to draw, or into the reason it cannot be drawn.
 * load_dial_layout looks the name up among the built-ins and only then reads a file below the
 * given folder. Both ways end in dial_layout_from, so built-in and file layouts pass the same
 * checks. An error ends the check at once and drops the items, while warnings gather and leave
 * them in place. The built-in table is the only state kept between calls, and it is constant.
 */
#include "dial_layouts.hpp"

#include <algorithm>
#include <array>
#include <boost/json/parse.hpp>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace vorn_deck {
namespace json = boost::json;

namespace {

// The host's built-in layouts. Text items without a font or alignment take the strip's
// defaults; bars their default colours and a range of 0 to 100.
constexpr std::string_view title_item =
    R"({"key":"title","type":"text","rect":[16,10,136,24],"zOrder":1,"alignment":"left",)"
    R"("font":{"size":16,"weight":600}})";
constexpr std::string_view value_item =
    R"({"key":"value","type":"text","rect":[76,40,108,32],"alignment":"right",)"
    R"("font":{"size":24,"weight":600}})";
constexpr std::string_view icon_left = R"({"key":"icon","type":"pixmap","rect":[16,40,48,48]})";

struct BuiltIn {
    std::string_view name;
    // Views of string literals, which live as long as the program; the JSON is parsed at each
    // load.
    std::vector<std::string_view> items;
};

const std::vector<BuiltIn>& built_ins() {
    static const std::vector<BuiltIn> layouts = {
        {"$X1", {title_item, R"({"key":"icon","type":"pixmap","rect":[76,40,48,48]})"}},
        {"$A0",
         {R"({"key":"full-canvas","type":"pixmap","rect":[0,0,200,100],"zOrder":0})", title_item}},
        {"$A1", {title_item, icon_left, value_item}},
        {"$B1",
         {title_item, icon_left, value_item,
          R"({"key":"indicator","type":"bar","rect":[76,74,108,12],"value":0,)"
          R"("range":{"min":0,"max":100}})"}},
        {"$B2",
         {title_item, icon_left, value_item,
          R"({"key":"indicator","type":"gbar","rect":[76,74,108,20],"value":0,)"
          R"("range":{"min":0,"max":100}})"}},
        {"$C1",
         {title_item, R"({"key":"icon1","type":"pixmap","rect":[16,40,24,24]})",
          R"({"key":"icon2","type":"pixmap","rect":[16,68,24,24]})",
          R"({"key":"indicator1","type":"bar","rect":[48,46,136,12],"value":0,)"
          R"("range":{"min":0,"max":100}})",
          R"({"key":"indicator2","type":"bar","rect":[48,74,136,12],"value":0,)"
          R"("range":{"min":0,"max":100}})"}},
    };
    return layouts;
}

constexpr std::array<std::string_view, 4> item_types{"text", "pixmap", "bar", "gbar"};

struct Rect {
    std::int64_t x, y, width, height;
};

// Accepts integers only: 16.0 in a file parses as a double, so a rect holding it is refused.
std::optional<Rect> rect_of(const json::object& item) {
    const json::value* rect = item.if_contains("rect");
    const json::array* numbers = rect ? rect->if_array() : nullptr;
    if (!numbers || numbers->size() != 4) return std::nullopt;
    std::int64_t n[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!(*numbers)[i].is_int64()) return std::nullopt;
        n[i] = (*numbers)[i].get_int64();
    }
    // An empty or negative size is an error, but a negative x or y passes here and later earns
    // only a warning.
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return Rect{n[0], n[1], n[2], n[3]};
}

// Edges that merely touch do not overlap: [0,0,100,100] and [100,0,100,100] fail the test 100 <
// 100.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

DialLayout failed(std::string name, std::string error) {
    DialLayout layout;
    layout.name = std::move(name);
    layout.error = std::move(error);
    return layout;
}

}  // namespace

DialLayout dial_layout_from(std::string name, const json::value& value) {
    const json::object* object = value.if_object();
    const json::value* items = object ? object->if_contains("items") : nullptr;
    if (!items || !items->is_array()) return failed(std::move(name), "it has no list of items");
    DialLayout layout;
    layout.name = std::move(name);
    std::set<std::string, std::less<>> keys;
    // Holds only the items before the current one, so each pair is compared once and the later
    // item gets the warning.
    std::vector<std::pair<std::int64_t, Rect>> placed;  // zOrder, rect
    for (const json::value& entry : items->get_array()) {
        const json::object* item = entry.if_object();
        const json::value* key = item ? item->if_contains("key") : nullptr;
        if (!key || !key->is_string() || key->get_string().empty()) {
            // Moving the name out is fine because the half-built layout, with its items and
            // warnings so far, is abandoned here.
            return failed(std::move(layout.name), "an item has no key");
        }
        const std::string named(key->get_string());
        if (!keys.insert(named).second) {
            return failed(std::move(layout.name), "two items have the key " + named);
        }
        const json::value* type = item->if_contains("type");
        if (!type || !type->is_string() ||
            std::find(item_types.begin(), item_types.end(), type->get_string()) ==
                item_types.end()) {
            return failed(std::move(layout.name),
                          "the item " + named + " is not of type text, pixmap, bar or gbar");
        }
        const auto rect = rect_of(*item);
        if (!rect) {
            return failed(std::move(layout.name),
                          "the item " + named + " has no rect [x, y, width, height]");
        }
        // Reaching the edge exactly is allowed: [0,0,200,100] fits, while [150,0,60,20] ends at
        // 210 and is warned about.
        if (rect->x < 0 || rect->y < 0 || rect->x + rect->width > segment_width ||
            rect->y + rect->height > segment_height) {
            layout.warnings.push_back("the item " + named + " reaches off the 200 × 100 canvas");
        }
        const json::value* z = item->if_contains("zOrder");
        // A missing or non-integer zOrder counts as 0. In $A0 the title has 1 and the full canvas
        // 0, so lying on top of it gives no warning.
        const std::int64_t z_order = z && z->is_int64() ? z->get_int64() : 0;
        for (const auto& [other_z, other] : placed) {
            if (other_z == z_order && overlap(other, *rect)) {
                layout.warnings.push_back("the item " + named +
                                          " overlaps another of the same zOrder");
                // One warning per item is enough, however many others it overlaps.
                break;
            }
        }
        placed.emplace_back(z_order, *rect);
        // Copies the whole object, so members not checked here, such as font or range, are kept.
        layout.items.push_back(*item);
    }
    return layout;
}

DialLayout load_dial_layout(const std::filesystem::path& folder, std::string_view name) {
    for (const auto& built_in : built_ins()) {
        if (built_in.name != name) continue;
        json::array items;
        for (std::string_view item : built_in.items) items.push_back(json::parse(item));
        return dial_layout_from(std::string(name), json::object{{"items", std::move(items)}});
    }
    // The $ prefix is reserved for built-ins, so an unknown one is never looked up as a file.
    if (name.starts_with("$")) return failed(std::string(name), "there is no such built-in layout");
    // Normalising first exposes a climb hidden in the middle: "a/../../b" becomes "../b", while
    // "a/../b" becomes plain "b".
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    // An absolute path would replace the folder when joined to it. The empty test must come before
    // begin() is dereferenced.
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
        return failed(std::string(name), "it is no path inside the plugin folder");
    }
    std::ifstream in(folder / relative, std::ios::binary);
    if (!in) return failed(std::string(name), "the plugin folder holds no such file");
    // The extra parentheses keep this from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    boost::system::error_code ec;
    // With the error code, malformed text becomes a layout error instead of an exception.
    const json::value value = json::parse(text, ec);
    if (ec) return failed(std::string(name), "it is not JSON: " + ec.message());
    return dial_layout_from(std::string(name), value);
}

}  // namespace vorn_deck

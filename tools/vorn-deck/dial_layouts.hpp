#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_deck {

// The canvas of one dial's segment of the touch strip, in the strip's pixels.
inline constexpr int segment_width = 200;
inline constexpr int segment_height = 100;

// A layout of a dial's segment as the strip draws it.
struct DialLayout {
    std::string name;          // "$B1", or the path of a layout file in the plugin folder
    boost::json::array items;  // each {key, type, rect, ...}, in the layout's order
    std::string error;         // why it cannot be drawn (then it has no items); empty if it can
    std::vector<std::string> warnings;  // faults the strip draws anyway: off the canvas, overlaps
};

// A built-in layout ($X1, $A0, $A1, $B1, $B2, $C1) by its name, else the layout file of that
// path in `folder`: a JSON object with "items", each with a unique "key", a "type" (text,
// pixmap, bar, gbar) and a "rect" [x, y, width, height]. A file that is missing, not JSON or
// not of that form gives a layout with an error; items that leave the 200 × 100 canvas or
// overlap another of the same zOrder give warnings.
DialLayout load_dial_layout(const std::filesystem::path& folder, std::string_view name);

// The same for a layout already read.
DialLayout dial_layout_from(std::string name, const boost::json::value& layout);

}  // namespace vorn_deck

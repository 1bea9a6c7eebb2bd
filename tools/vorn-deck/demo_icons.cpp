/*
 * Turns the demo catalogue's JSON into PNG pictures keyed by path. draw_demo_icons walks the
 * catalogue section by section, checks the shape of what it reads through small helpers, and hands
 * names and colours to that section's drawing function. A drawing function makes its own Canvas,
 * paints back to front and returns the encoded bytes, so no drawing state passes from one picture
 * to the next. A bad entry throws, and no partial set is returned.
 */
#include "demo_icons.hpp"

#include <cairo.h>

#include <boost/json/parse.hpp>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "demo_glyphs.hpp"

namespace vorn_deck {
namespace json = boost::json;

namespace {

constexpr double pi = std::numbers::pi;

// Reads the pairs at offsets 1, 3 and 5 of "#rrggbb" as hex: "#ff8000" gives 1, 128/255 (about
// 0.5) and 0. The length test keeps the substr calls inside the text.
Colour colour_of(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') throw std::runtime_error("catalogue: bad colour");
    const auto part = [&](std::size_t at) {
        return std::stoi(std::string(hex.substr(at, 2)), nullptr, 16) / 255.0;
    };
    return {part(1), part(3), part(5)};
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// One ARGB surface with its drawing context.
class Canvas {
public:
    // Members are initialised in the order they are declared, so the surface exists before the
    // context is made on it. Cairo returns a context already in error when its surface failed, so
    // one status check covers both.
    explicit Canvas(int size)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size),
                   cairo_surface_destroy),
          cr_(cairo_create(surface_.get()), cairo_destroy),
          size_(size) {
        if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error("cannot make a drawing surface");
        }
        // Every drawing is made on a 96-unit grid and scaled to the surface.
        cairo_scale(cr_.get(), size / 96.0, size / 96.0);
    }
    cairo_t* cr() const { return cr_.get(); }

    // Cairo delivers the encoded file in pieces; the callback appends them to `out`, which reaches
    // it through the untyped closure pointer.
    std::string png() const {
        std::string out;
        cairo_surface_flush(surface_.get());
        const auto write = [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        };
        if (cairo_surface_write_to_png_stream(surface_.get(), write, &out) !=
            CAIRO_STATUS_SUCCESS) {
            throw std::runtime_error("cannot encode a PNG");
        }
        return out;
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
    int size_;
};

// The dark backdrop of an icon: a diagonal gradient from the dark colour to a lifted shade,
// with a soft light behind the glyph.
void backdrop(cairo_t* cr, Colour light, Colour dark) {
    cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, 96, 96);
    // With a light channel of 1 and a dark one of 0.2, the gradient runs from 0.48 at the top left
    // to 0.12 at the bottom right.
    const Colour lifted = mix(dark, light, 0.35);
    cairo_pattern_add_color_stop_rgb(linear, 0, lifted.r, lifted.g, lifted.b);
    cairo_pattern_add_color_stop_rgb(linear, 1, dark.r * 0.6, dark.g * 0.6, dark.b * 0.6);
    cairo_set_source(cr, linear);
    cairo_paint(cr);
    cairo_pattern_destroy(linear);
    // The glow fades out 52 units from its centre; the corners, at least 66 units away, keep the
    // plain gradient.
    cairo_pattern_t* glow = cairo_pattern_create_radial(48, 46, 4, 48, 46, 52);
    cairo_pattern_add_color_stop_rgba(glow, 0, light.r, light.g, light.b, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, light.r, light.g, light.b, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
}

std::string item_icon(std::string_view glyph_name, Colour light, Colour dark) {
    Canvas canvas(96);
    backdrop(canvas.cr(), light, dark);
    draw_glyph(canvas.cr(), glyph_name, light, dark);
    return canvas.png();
}

std::string loadout_icon(std::string_view glyph_name, Colour light, Colour dark) {
    Canvas canvas(96);
    cairo_t* cr = canvas.cr();
    backdrop(cr, light, dark);
    // An emblem ring around the glyph.
    set_colour(cr, light, 0.55);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, 48, 48, 42, 0, 2 * pi);
    cairo_stroke(cr);
    // Cairo applies the last transformation first, so these three shrink the glyph about the
    // centre: x maps to 48 + 0.7 * (x - 48), taking 0 to 14.4 and 96 to 81.6. They follow the
    // ring's stroke, or the ring would shrink too.
    cairo_translate(cr, 48, 48);
    cairo_scale(cr, 0.7, 0.7);
    cairo_translate(cr, -48, -48);
    draw_glyph(cr, glyph_name, light, dark);
    return canvas.png();
}

// A round badge with transparent corners, 64 pixels wide, so a grid unit is two thirds of a pixel.
// A name without a branch below leaves a plain coloured disc.
std::string element_icon(std::string_view name, Colour colour) {
    Canvas canvas(64);
    cairo_t* cr = canvas.cr();
    const Colour dark{0.08, 0.08, 0.1};
    cairo_arc(cr, 48, 48, 44, 0, 2 * pi);
    set_colour(cr, dark);
    cairo_fill(cr);
    cairo_arc(cr, 48, 48, 38, 0, 2 * pi);
    set_colour(cr, colour);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set_colour(cr, dark);
    if (name == "kinetic") {
        cairo_arc(cr, 48, 48, 16, 0, 2 * pi);
        cairo_stroke(cr);
    } else if (name == "solar") {
        cairo_arc(cr, 48, 48, 11, 0, 2 * pi);
        cairo_fill(cr);
        for (int i = 0; i < 8; ++i) {
            // Rays stand 45 degrees apart, clear of the disc of radius 11. For i = 2 the ray runs
            // straight down from (48, 65) to (48, 76), as y grows downwards.
            const double a = i * pi / 4;
            cairo_move_to(cr, 48 + 17 * std::cos(a), 48 + 17 * std::sin(a));
            cairo_line_to(cr, 48 + 28 * std::cos(a), 48 + 28 * std::sin(a));
        }
        cairo_stroke(cr);
    } else if (name == "arc") {
        polygon(cr, {{54, 18}, {32, 52}, {46, 52}, {40, 78}, {64, 42}, {50, 42}, {58, 18}});
        cairo_fill(cr);
    } else if (name == "void") {
        polygon(cr, {{48, 20}, {72, 48}, {48, 76}, {24, 48}});
        cairo_fill(cr);
        polygon(cr, {{48, 36}, {58, 48}, {48, 60}, {38, 48}});
        // The colour counts when the path is filled, so it may change after the path is laid.
        set_colour(cr, colour);
        cairo_fill(cr);
    } else if (name == "stasis") {
        for (int i = 0; i < 6; ++i) {
            // The extra 30 degrees stand the hexagon on a corner: i = 1 gives 90 degrees, the
            // point (48, 72).
            const double a = i * pi / 3 + pi / 6;
            if (i == 0) {
                cairo_move_to(cr, 48 + 24 * std::cos(a), 48 + 24 * std::sin(a));
            } else {
                cairo_line_to(cr, 48 + 24 * std::cos(a), 48 + 24 * std::sin(a));
            }
        }
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_move_to(cr, 48, 28);
        cairo_line_to(cr, 48, 68);
        cairo_stroke(cr);
    } else if (name == "strand") {
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, 24, 34 + 14 * i);
            cairo_curve_to(cr, 38, 22 + 14 * i, 58, 46 + 14 * i, 72, 34 + 14 * i);
        }
        cairo_stroke(cr);
    }
    return canvas.png();
}

// There is no backdrop, so untouched pixels stay transparent. A name other than "masterwork" gets
// the red marks.
std::string overlay_icon(std::string_view name) {
    Canvas canvas(96);
    cairo_t* cr = canvas.cr();
    if (name == "masterwork") {
        const Colour gold{0.96, 0.78, 0.3};
        set_colour(cr, gold, 0.9);
        cairo_set_line_width(cr, 3);
        // Half of the 3-unit line falls on either side of the path, so the inset puts the frame's
        // outer edge on the picture's edge: 1.5 + 93 + 1.5 = 96.
        cairo_rectangle(cr, 1.5, 1.5, 93, 93);
        cairo_stroke(cr);
        polygon(cr, {{0, 0}, {28, 0}, {0, 28}});
        cairo_fill(cr);
    } else {
        const Colour red{0.93, 0.33, 0.2};
        set_colour(cr, red, 0.95);
        polygon(cr, {{14, 72}, {22, 80}, {14, 88}, {6, 80}});
        cairo_fill(cr);
        cairo_rectangle(cr, 0, 92, 96, 4);
        cairo_fill(cr);
    }
    return canvas.png();
}

std::string artifact_icon(Colour light, Colour dark) {
    Canvas canvas(144);
    cairo_t* cr = canvas.cr();
    backdrop(cr, light, dark);
    cairo_set_line_width(cr, 2.5);
    for (int i = 0; i < 3; ++i) {
        // The rings get smaller and stronger: radius 34, 25, 16 with alpha 0.35, 0.55, 0.75.
        set_colour(cr, light, 0.35 + 0.2 * i);
        cairo_arc(cr, 48, 44, 34 - 9 * i, 0, 2 * pi);
        cairo_stroke(cr);
    }
    polygon(cr, {{48, 64}, {30, 30}, {66, 30}});
    ink(cr, light, dark);
    cairo_arc(cr, 48, 40, 5, 0, 2 * pi);
    set_colour(cr, dark);
    cairo_fill(cr);
    return canvas.png();
}

// A missing key and a value of another type fail alike, with the key in the message.
std::string text_of(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string()) {
        throw std::runtime_error("catalogue: \"" + std::string(key) + "\" is not a text");
    }
    return std::string(value->get_string());
}

std::pair<Colour, Colour> colours_of(const json::object& object) {
    const json::value* value = object.if_contains("colors");
    if (!value || !value->is_array() || value->get_array().size() != 2 ||
        !value->get_array()[0].is_string() || !value->get_array()[1].is_string()) {
        throw std::runtime_error("catalogue: \"colors\" is not two colours");
    }
    return {colour_of(value->get_array()[0].get_string()),
            colour_of(value->get_array()[1].get_string())};
}

// Returns a reference into the parsed document, which must outlive its use; draw_demo_icons keeps
// `parsed` until it returns.
const json::array& array_of(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_array()) {
        throw std::runtime_error("catalogue: \"" + std::string(key) + "\" is not an array");
    }
    return value->get_array();
}

const json::object& object_of(const json::value& value) {
    if (!value.is_object()) throw std::runtime_error("catalogue: an entry is not an object");
    return value.get_object();
}

}  // namespace

IconSet draw_demo_icons(std::string_view catalogue_json) {
    boost::system::error_code ec;
    // This overload reports malformed text through `ec`, so it ends in the same runtime_error as a
    // root that is no object.
    const json::value parsed = json::parse(catalogue_json, ec);
    if (ec || !parsed.is_object()) throw std::runtime_error("catalogue: not a JSON object");
    const json::object& catalogue = parsed.get_object();
    IconSet icons;
    for (const json::value& entry : array_of(catalogue, "items")) {
        const json::object& item = object_of(entry);
        const auto [light, dark] = colours_of(item);
        // A path named twice keeps the picture drawn last, across sections too.
        icons[text_of(item, "icon")] = item_icon(text_of(item, "glyph"), light, dark);
    }
    for (const json::value& entry : array_of(catalogue, "loadouts")) {
        const json::object& loadout = object_of(entry);
        const auto [light, dark] = colours_of(loadout);
        icons[text_of(loadout, "icon")] = loadout_icon(text_of(loadout, "glyph"), light, dark);
    }
    const json::value* elements = catalogue.if_contains("elements");
    if (!elements || !elements->is_object()) throw std::runtime_error("catalogue: no elements");
    // The key chooses the sign to draw; the entry holds the path and one colour.
    for (const auto& [name, entry] : elements->get_object()) {
        const json::object& element = object_of(entry);
        icons[text_of(element, "icon")] = element_icon(name, colour_of(text_of(element, "color")));
    }
    const json::value* overlays = catalogue.if_contains("overlays");
    if (!overlays || !overlays->is_object()) throw std::runtime_error("catalogue: no overlays");
    for (const auto& [name, path] : overlays->get_object()) {
        if (!path.is_string()) throw std::runtime_error("catalogue: an overlay is not a path");
        icons[std::string(path.get_string())] = overlay_icon(name);
    }
    const json::value* artifact = catalogue.if_contains("artifact");
    if (!artifact) throw std::runtime_error("catalogue: no artifact");
    const json::object& art = object_of(*artifact);
    const auto [light, dark] = colours_of(art);
    icons[text_of(art, "icon")] = artifact_icon(light, dark);
    return icons;
}

}  // namespace vorn_deck

#include "demo_icons.hpp"

#include <cairo.h>

#include <boost/json/parse.hpp>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

namespace vorn_deck {
namespace json = boost::json;

namespace {

constexpr double pi = std::numbers::pi;

struct Colour {
    double r = 1, g = 1, b = 1;
};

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

void set(cairo_t* cr, Colour c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        if (first) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
        first = false;
    }
    cairo_close_path(cr);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// The dark backdrop of an icon: a diagonal gradient from the dark colour to a lifted shade,
// with a soft light behind the glyph.
void backdrop(cairo_t* cr, Colour light, Colour dark) {
    cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, 96, 96);
    const Colour lifted = mix(dark, light, 0.35);
    cairo_pattern_add_color_stop_rgb(linear, 0, lifted.r, lifted.g, lifted.b);
    cairo_pattern_add_color_stop_rgb(linear, 1, dark.r * 0.6, dark.g * 0.6, dark.b * 0.6);
    cairo_set_source(cr, linear);
    cairo_paint(cr);
    cairo_pattern_destroy(linear);
    cairo_pattern_t* glow = cairo_pattern_create_radial(48, 46, 4, 48, 46, 52);
    cairo_pattern_add_color_stop_rgba(glow, 0, light.r, light.g, light.b, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, light.r, light.g, light.b, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
}

// Fills the current path in `light` with a thin dark outline.
void ink(cairo_t* cr, Colour light, Colour dark) {
    set(cr, light);
    cairo_fill_preserve(cr);
    set(cr, dark, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void glyph(cairo_t* cr, std::string_view name, Colour light, Colour dark) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (name == "rifle") {
        cairo_translate(cr, 48, 50);
        cairo_rotate(cr, -0.35);
        cairo_translate(cr, -48, -50);
        polygon(cr, {{8, 54},
                     {28, 45},
                     {34, 40},
                     {70, 40},
                     {70, 44},
                     {90, 44},
                     {90, 49},
                     {66, 49},
                     {60, 55},
                     {57, 67},
                     {49, 67},
                     {50, 56},
                     {37, 56},
                     {30, 61},
                     {10, 63}});
        ink(cr, light, dark);
        rounded(cr, 42, 33, 18, 5, 2);
        ink(cr, light, dark);
    } else if (name == "pistol") {
        polygon(cr, {{20, 32},
                     {80, 32},
                     {80, 45},
                     {52, 45},
                     {48, 52},
                     {46, 74},
                     {30, 74},
                     {33, 52},
                     {20, 47}});
        ink(cr, light, dark);
        cairo_arc(cr, 46, 39, 6, 0, 2 * pi);
        set(cr, dark, 0.7);
        cairo_fill(cr);
    } else if (name == "sword") {
        cairo_translate(cr, 48, 48);
        cairo_rotate(cr, -pi / 4);
        polygon(cr, {{-5, -30}, {0, -44}, {5, -30}, {5, 14}, {-5, 14}});
        ink(cr, light, dark);
        rounded(cr, -16, 14, 32, 6, 2);
        ink(cr, light, dark);
        rounded(cr, -3.5, 20, 7, 16, 2);
        ink(cr, light, dark);
        cairo_arc(cr, 0, 40, 5, 0, 2 * pi);
        ink(cr, light, dark);
    } else if (name == "bow") {
        set(cr, light);
        cairo_set_line_width(cr, 7);
        cairo_arc(cr, 66, 48, 38, 0.72 * pi, 1.28 * pi);
        cairo_stroke(cr);
        const double x = 66 + 38 * std::cos(0.72 * pi);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, x, 48 + 38 * std::sin(0.72 * pi));
        cairo_line_to(cr, x, 48 - 38 * std::sin(0.72 * pi));
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 14, 48);
        cairo_line_to(cr, 80, 48);
        cairo_stroke(cr);
        polygon(cr, {{90, 48}, {78, 41}, {78, 55}});
        ink(cr, light, dark);
    } else if (name == "launcher") {
        cairo_translate(cr, 48, 46);
        cairo_rotate(cr, -0.25);
        rounded(cr, -40, -10, 80, 20, 5);
        ink(cr, light, dark);
        rounded(cr, 30, -13, 10, 26, 3);
        ink(cr, light, dark);
        rounded(cr, -8, 10, 10, 18, 2);
        ink(cr, light, dark);
        rounded(cr, -18, -17, 14, 7, 2);
        ink(cr, light, dark);
    } else if (name == "helmet") {
        cairo_move_to(cr, 18, 66);
        cairo_arc(cr, 48, 50, 30, pi, 2 * pi);
        cairo_line_to(cr, 78, 66);
        cairo_line_to(cr, 66, 78);
        cairo_line_to(cr, 30, 78);
        cairo_close_path(cr);
        ink(cr, light, dark);
        polygon(cr, {{24, 50}, {72, 50}, {66, 63}, {30, 63}});
        set(cr, dark, 0.85);
        cairo_fill(cr);
        set(cr, dark, 0.5);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 48, 21);
        cairo_line_to(cr, 48, 46);
        cairo_stroke(cr);
    } else if (name == "gauntlet") {
        for (int i = 0; i < 4; ++i) {
            rounded(cr, 27 + 11 * i, 18 + (i == 0 || i == 3 ? 5 : 0), 10, 22, 4);
            ink(cr, light, dark);
        }
        rounded(cr, 25, 34, 46, 32, 9);
        ink(cr, light, dark);
        rounded(cr, 31, 66, 34, 14, 3);
        ink(cr, light, dark);
    } else if (name == "chest") {
        polygon(cr,
                {{18, 26}, {37, 18}, {48, 27}, {59, 18}, {78, 26}, {74, 60}, {48, 80}, {22, 60}});
        ink(cr, light, dark);
        set(cr, dark, 0.6);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 48, 30);
        cairo_line_to(cr, 48, 74);
        cairo_move_to(cr, 28, 44);
        cairo_line_to(cr, 68, 44);
        cairo_stroke(cr);
    } else if (name == "sun") {
        for (int i = 0; i < 12; ++i) {
            const double a = i * pi / 6;
            cairo_move_to(cr, 48 + 22 * std::cos(a), 48 + 22 * std::sin(a));
            cairo_line_to(cr, 48 + 36 * std::cos(a + 0.13), 48 + 36 * std::sin(a + 0.13));
            cairo_line_to(cr, 48 + 36 * std::cos(a - 0.13), 48 + 36 * std::sin(a - 0.13));
            cairo_close_path(cr);
        }
        ink(cr, light, dark);
        cairo_arc(cr, 48, 48, 18, 0, 2 * pi);
        ink(cr, light, dark);
    } else if (name == "eye") {
        cairo_move_to(cr, 12, 48);
        cairo_curve_to(cr, 30, 22, 66, 22, 84, 48);
        cairo_curve_to(cr, 66, 74, 30, 74, 12, 48);
        cairo_close_path(cr);
        ink(cr, light, dark);
        cairo_arc(cr, 48, 48, 12, 0, 2 * pi);
        set(cr, dark);
        cairo_fill(cr);
        cairo_arc(cr, 52, 44, 3.5, 0, 2 * pi);
        set(cr, light);
        cairo_fill(cr);
    } else if (name == "shield") {
        cairo_move_to(cr, 20, 18);
        cairo_line_to(cr, 76, 18);
        cairo_curve_to(cr, 78, 50, 66, 70, 48, 82);
        cairo_curve_to(cr, 30, 70, 18, 50, 20, 18);
        cairo_close_path(cr);
        ink(cr, light, dark);
        polygon(cr, {{48, 28}, {58, 48}, {48, 68}, {38, 48}});
        set(cr, dark, 0.7);
        cairo_fill(cr);
    } else if (name == "bolt") {
        polygon(cr, {{56, 8}, {24, 54}, {44, 54}, {36, 88}, {72, 38}, {52, 38}, {62, 8}});
        ink(cr, light, dark);
    }
    cairo_restore(cr);
}

std::string item_icon(std::string_view glyph_name, Colour light, Colour dark) {
    Canvas canvas(96);
    backdrop(canvas.cr(), light, dark);
    glyph(canvas.cr(), glyph_name, light, dark);
    return canvas.png();
}

std::string loadout_icon(std::string_view glyph_name, Colour light, Colour dark) {
    Canvas canvas(96);
    cairo_t* cr = canvas.cr();
    backdrop(cr, light, dark);
    // An emblem ring around the glyph.
    set(cr, light, 0.55);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, 48, 48, 42, 0, 2 * pi);
    cairo_stroke(cr);
    cairo_translate(cr, 48, 48);
    cairo_scale(cr, 0.7, 0.7);
    cairo_translate(cr, -48, -48);
    glyph(cr, glyph_name, light, dark);
    return canvas.png();
}

std::string element_icon(std::string_view name, Colour colour) {
    Canvas canvas(64);
    cairo_t* cr = canvas.cr();
    const Colour dark{0.08, 0.08, 0.1};
    cairo_arc(cr, 48, 48, 44, 0, 2 * pi);
    set(cr, dark);
    cairo_fill(cr);
    cairo_arc(cr, 48, 48, 38, 0, 2 * pi);
    set(cr, colour);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    set(cr, dark);
    if (name == "kinetic") {
        cairo_arc(cr, 48, 48, 16, 0, 2 * pi);
        cairo_stroke(cr);
    } else if (name == "solar") {
        cairo_arc(cr, 48, 48, 11, 0, 2 * pi);
        cairo_fill(cr);
        for (int i = 0; i < 8; ++i) {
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
        set(cr, colour);
        cairo_fill(cr);
    } else if (name == "stasis") {
        for (int i = 0; i < 6; ++i) {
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

std::string overlay_icon(std::string_view name) {
    Canvas canvas(96);
    cairo_t* cr = canvas.cr();
    if (name == "masterwork") {
        const Colour gold{0.96, 0.78, 0.3};
        set(cr, gold, 0.9);
        cairo_set_line_width(cr, 3);
        cairo_rectangle(cr, 1.5, 1.5, 93, 93);
        cairo_stroke(cr);
        polygon(cr, {{0, 0}, {28, 0}, {0, 28}});
        cairo_fill(cr);
    } else {
        const Colour red{0.93, 0.33, 0.2};
        set(cr, red, 0.95);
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
        set(cr, light, 0.35 + 0.2 * i);
        cairo_arc(cr, 48, 44, 34 - 9 * i, 0, 2 * pi);
        cairo_stroke(cr);
    }
    polygon(cr, {{48, 64}, {30, 30}, {66, 30}});
    ink(cr, light, dark);
    cairo_arc(cr, 48, 40, 5, 0, 2 * pi);
    set(cr, dark);
    cairo_fill(cr);
    return canvas.png();
}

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
    const json::value parsed = json::parse(catalogue_json, ec);
    if (ec || !parsed.is_object()) throw std::runtime_error("catalogue: not a JSON object");
    const json::object& catalogue = parsed.get_object();
    IconSet icons;
    for (const json::value& entry : array_of(catalogue, "items")) {
        const json::object& item = object_of(entry);
        const auto [light, dark] = colours_of(item);
        icons[text_of(item, "icon")] = item_icon(text_of(item, "glyph"), light, dark);
    }
    for (const json::value& entry : array_of(catalogue, "loadouts")) {
        const json::object& loadout = object_of(entry);
        const auto [light, dark] = colours_of(loadout);
        icons[text_of(loadout, "icon")] = loadout_icon(text_of(loadout, "glyph"), light, dark);
    }
    const json::value* elements = catalogue.if_contains("elements");
    if (!elements || !elements->is_object()) throw std::runtime_error("catalogue: no elements");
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

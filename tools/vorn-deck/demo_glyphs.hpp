#pragma once

#include <cairo.h>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace vorn_deck {

struct Colour {
    double r = 1, g = 1, b = 1;
};

// Drawing helpers on a 96-unit grid.
void set_colour(cairo_t* cr, Colour c, double alpha = 1.0);
void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points);
void rounded(cairo_t* cr, double x, double y, double w, double h, double r);
// Fills the current path in `light` with a thin dark outline.
void ink(cairo_t* cr, Colour light, Colour dark);

// Draws the named glyph of a demo item or loadout ("rifle", "pistol", "sword", "bow",
// "launcher", "helmet", "gauntlet", "chest"; "sun", "eye", "shield", "bolt") in `light` with
// `dark` details, on the 96-unit grid; an unknown name draws nothing.
void draw_glyph(cairo_t* cr, std::string_view name, Colour light, Colour dark);

}  // namespace vorn_deck

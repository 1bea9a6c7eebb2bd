/*
 * Draws small two-colour icons with cairo, chosen by name, in coordinates that centre near (48,
 * 48) and lie mostly between 8 and 90. polygon and rounded only add to the current path; ink then
 * fills and outlines it and leaves the path empty for the next part. draw_glyph puts each icon
 * together from such parts, so later parts cover earlier ones.
 */
#include "demo_glyphs.hpp"

#include <cmath>
#include <numbers>

namespace vorn_deck {

namespace {
constexpr double pi = std::numbers::pi;
}

// The colour stays the source for later fills and strokes until it is set again.
void set_colour(cairo_t* cr, Colour c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Adds a closed outline without painting it; a fill, stroke or ink has to follow. An empty list
// adds nothing.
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
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    // Starts at the top right corner and goes clockwise, as y grows downwards. cairo_arc joins
    // each arc to the last with a line, which makes the straight sides. For (42, 33, 18, 5, 2)
    // this arc has its centre at (58, 35) and runs from (58, 33) to (60, 35). The radius should
    // not exceed half the shorter side.
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void ink(cairo_t* cr, Colour light, Colour dark) {
    set_colour(cr, light);
    // Keeps the path for the outline, which the stroke below then draws over the fill and clears.
    cairo_fill_preserve(cr);
    set_colour(cr, dark, 0.8);
    // The width stays set after the call, so strokes made elsewhere set their own.
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// An unknown name paints nothing and is no error.
void draw_glyph(cairo_t* cr, std::string_view name, Colour light, Colour dark) {
    // Colours, widths and turns made by an icon end with the restore at the bottom; a branch that
    // returned early would leave them with the caller.
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (name == "rifle") {
        // Move, turn, move back: this turns the drawing about (48, 50) rather than the origin. A
        // negative angle lifts the right end, so (90, 49) lands near (87, 35).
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
        set_colour(cr, dark, 0.7);
        cairo_fill(cr);
    } else if (name == "sword") {
        // The sword is drawn upright around the origin, then moved and turned by 45 degrees: its
        // tip at (0, -44) ends near (17, 17), at the upper left.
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
        set_colour(cr, light);
        cairo_set_line_width(cr, 7);
        // The arc spans equal angles on both sides of pi, so it bulges to the left, with x = 28 at
        // its furthest.
        cairo_arc(cr, 66, 48, 38, 0.72 * pi, 1.28 * pi);
        cairo_stroke(cr);
        // Both ends of the arc share this x, about 41.8, and lie as far above as below y = 48, at
        // about 18.7 and 77.3. The string joins them.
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
        // Drawn around the origin as well, so the turn is about the middle of the tube.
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
        // cairo_arc first draws a line from (18, 66) up to its start at (18, 50), then passes over
        // the top at y = 20 to (78, 50).
        cairo_arc(cr, 48, 50, 30, pi, 2 * pi);
        cairo_line_to(cr, 78, 66);
        cairo_line_to(cr, 66, 78);
        cairo_line_to(cr, 30, 78);
        cairo_close_path(cr);
        ink(cr, light, dark);
        polygon(cr, {{24, 50}, {72, 50}, {66, 63}, {30, 63}});
        set_colour(cr, dark, 0.85);
        cairo_fill(cr);
        set_colour(cr, dark, 0.5);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 48, 21);
        cairo_line_to(cr, 48, 46);
        cairo_stroke(cr);
    } else if (name == "gauntlet") {
        for (int i = 0; i < 4; ++i) {
            // Fingers start at x = 27, 38, 49 and 60, 10 wide with 1 between them; the outer two
            // begin 5 lower.
            rounded(cr, 27 + 11 * i, 18 + (i == 0 || i == 3 ? 5 : 0), 10, 22, 4);
            ink(cr, light, dark);
        }
        // Drawn after the fingers, so it covers their lower ends, which reach to y = 40 or 45.
        rounded(cr, 25, 34, 46, 32, 9);
        ink(cr, light, dark);
        rounded(cr, 31, 66, 34, 14, 3);
        ink(cr, light, dark);
    } else if (name == "chest") {
        polygon(cr,
                {{18, 26}, {37, 18}, {48, 27}, {59, 18}, {78, 26}, {74, 60}, {48, 80}, {22, 60}});
        ink(cr, light, dark);
        set_colour(cr, dark, 0.6);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 48, 30);
        cairo_line_to(cr, 48, 74);
        // A second move_to starts a separate line, so one stroke paints both.
        cairo_move_to(cr, 28, 44);
        cairo_line_to(cr, 68, 44);
        cairo_stroke(cr);
    } else if (name == "sun") {
        for (int i = 0; i < 12; ++i) {
            // Twelve rays, 30 degrees apart, gathered in one path and inked together. Ray 0 has
            // its point at (70, 48) and its wide end near x = 83.7, from y = 43.3 to 52.7.
            const double a = i * pi / 6;
            cairo_move_to(cr, 48 + 22 * std::cos(a), 48 + 22 * std::sin(a));
            cairo_line_to(cr, 48 + 36 * std::cos(a + 0.13), 48 + 36 * std::sin(a + 0.13));
            cairo_line_to(cr, 48 + 36 * std::cos(a - 0.13), 48 + 36 * std::sin(a - 0.13));
            cairo_close_path(cr);
        }
        ink(cr, light, dark);
        // Radius 18 leaves a gap to the rays, which begin at 22.
        cairo_arc(cr, 48, 48, 18, 0, 2 * pi);
        ink(cr, light, dark);
    } else if (name == "eye") {
        cairo_move_to(cr, 12, 48);
        // The upper lid peaks at y = 28.5, not at the control points' 22, so the iris of radius 12
        // fits inside.
        cairo_curve_to(cr, 30, 22, 66, 22, 84, 48);
        cairo_curve_to(cr, 66, 74, 30, 74, 12, 48);
        cairo_close_path(cr);
        ink(cr, light, dark);
        cairo_arc(cr, 48, 48, 12, 0, 2 * pi);
        set_colour(cr, dark);
        cairo_fill(cr);
        cairo_arc(cr, 52, 44, 3.5, 0, 2 * pi);
        set_colour(cr, light);
        cairo_fill(cr);
    } else if (name == "shield") {
        cairo_move_to(cr, 20, 18);
        cairo_line_to(cr, 76, 18);
        // The two curves mirror each other about x = 48, so a change to one side needs the same on
        // the other.
        cairo_curve_to(cr, 78, 50, 66, 70, 48, 82);
        cairo_curve_to(cr, 30, 70, 18, 50, 20, 18);
        cairo_close_path(cr);
        ink(cr, light, dark);
        polygon(cr, {{48, 28}, {58, 48}, {48, 68}, {38, 48}});
        set_colour(cr, dark, 0.7);
        cairo_fill(cr);
    } else if (name == "bolt") {
        polygon(cr, {{56, 8}, {24, 54}, {44, 54}, {36, 88}, {72, 38}, {52, 38}, {62, 8}});
        ink(cr, light, dark);
    }
    cairo_restore(cr);
}

}  // namespace vorn_deck

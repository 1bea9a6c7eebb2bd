#pragma once

#include <mutex>
#include <optional>

#include "raster/surface.hpp"
#include "text/typeface.hpp"

namespace plugin::faces {

// The element badge's shadow: a translucent black disc blurred with sigma 8, the same on every
// item tile. Kept as the part of the tile it darkens, and where that part lies.
struct BadgeShadow {
    raster::Image image;
    int left = 0, top = 0;
};

// The images that keys draw the same every time: the item frames, the equipped mark and the
// battle-pass shadow as shipped in the plugin folder, and the element badge's shadow. Each is made
// once, on first use (several tasks may ask at once: the others wait for it), and only read
// afterwards, so draws on any thread share it. A shipped file that cannot be read or decoded
// stops the process as `read_file` and `decode_shipped_image` do. Any thread; the images live as
// long as this, and `typefaces` must outlive it.
class ShippedImages {
public:
    explicit ShippedImages(text::Typefaces& typefaces) : typefaces_(typefaces) {}
    ShippedImages(const ShippedImages&) = delete;
    ShippedImages& operator=(const ShippedImages&) = delete;

    // "./images/item/exotic.png" and "./images/item/legendary.png".
    const raster::Image& exotic_frame();
    const raster::Image& legendary_frame();
    // "./images/item/equipped-mark.png".
    const raster::Image& equipped_mark();
    // "./images/shadow.png", under the battle-pass figure.
    const raster::Image& battle_pass_shadow();
    // Drawn on a 96-pixel item tile with the FreeType library of `typefaces`.
    const BadgeShadow& badge_shadow();
    // The away mark for a canvas of `side` pixels (make_away_mark): a 144-pixel key's, or a
    // smaller canvas's (a 96-pixel tile or strip picture), drawn with the same library.
    const raster::Image& away_mark(int side);

private:
    template <class T>
    struct Once {
        std::once_flag made;
        std::optional<T> value;
    };
    template <class T, class Make>
    static const T& get(Once<T>& once, Make&& make);

    text::Typefaces& typefaces_;
    Once<raster::Image> exotic_frame_, legendary_frame_, equipped_mark_, battle_pass_shadow_;
    Once<BadgeShadow> badge_shadow_;
    Once<raster::Image> key_away_mark_, small_away_mark_;
};

}  // namespace plugin::faces

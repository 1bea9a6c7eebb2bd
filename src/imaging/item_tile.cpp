/*
 * Composes key tiles by painting layers over one another on a 96-pixel canvas and returns them as
 * data URLs. A tile whose icon does not decode gives none, while an overlay or badge that does not
 * decode is left out; a broken shipped frame or mark stops the process. The layers share the
 * canvas's paint, so a change to it holds for all later ones.
 */
#include "imaging/item_tile.hpp"

#include "files/plugin_files.hpp"
#include "imaging/colour_matrix.hpp"
#include "imaging/data_url.hpp"
#include "imaging/draw_image.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/key_canvas.hpp"

namespace plugin::imaging {

using files::EQUIPPED_MARK_PNG;
using files::EXOTIC_FRAME_PNG;
using files::LEGENDARY_FRAME_PNG;

namespace {

constexpr Rect item_rect{3, 3, 93, 93};
constexpr Rect mark_rect{10, 65, 31, 86};
constexpr Rect element_rect{68.8f, 68.3f, 85.8f, 85.3f};

}  // namespace

std::optional<std::string> ItemTile::compose() const {
    const Image frame = decode_shipped_image(exotic ? EXOTIC_FRAME_PNG() : LEGENDARY_FRAME_PNG());
    KeyCanvas canvas = new_item_canvas();
    // Set before the first layer, so icon, overlay and frame all turn grey.
    if (!at_hand && grey_mode) canvas.paint.colour_filter = GRAYSCALE_MATRIX;
    clear_canvas(canvas, 0);

    const auto icon_image = decode_image(icon);
    if (!icon_image) return std::nullopt;
    draw_image(canvas, *icon_image, item_rect, canvas.paint);

    if (overlay)
        if (const auto image = decode_image(*overlay))
            draw_image(canvas, *image, item_rect, canvas.paint);

    if (at_hand && !grey_mode)
        draw_image(canvas, decode_shipped_image(EQUIPPED_MARK_PNG()), mark_rect, canvas.paint);

    draw_image(canvas, frame, item_rect, canvas.paint);

    if (element)
        if (const auto badge = decode_image(*element)) {
            canvas.paint.colour_filter.reset();  // the badge is never grey
            // Black at alpha 225 of 255, for a blurred disc beneath the badge.
            canvas.paint.colour = 0xE1000000;
            canvas.paint.blur_sigma = 8.0f;
            draw_circle(canvas, 76.8f, 76.8f, 13.2f, canvas.paint);
            // The badge is drawn with the same paint: without this it would take the disc's alpha.
            canvas.paint.set_alpha(1.0f);
            canvas.paint.blur_sigma.reset();
            draw_image(canvas, *badge, element_rect, canvas.paint);
        }

    return to_data_url(canvas.surface.get());
}

// Paints the icon alone, with no frame, mark or badge.
std::optional<std::string> LoadoutTile::compose() const {
    KeyCanvas canvas = new_item_canvas();
    clear_canvas(canvas, 0);
    const auto icon_image = decode_image(icon);
    if (!icon_image) return std::nullopt;
    draw_image(canvas, *icon_image, item_rect, canvas.paint);
    return to_data_url(canvas.surface.get());
}

}  // namespace plugin::imaging

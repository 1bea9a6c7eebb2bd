/*
 * Chains new_canvas, which stops the process on an unreadable file, into finish_face, whose empty
 * result passes through to the caller.
 */
#include "faces/strip_icon.hpp"

#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"

namespace plugin::faces {

std::optional<std::string> strip_icon(DrawCaches& caches, const std::string& path, bool away) {
    auto canvas = new_canvas(caches, path, std::nullopt, strip_icon_side);
    return finish_face(caches, canvas, away);
}

}  // namespace plugin::faces

#pragma once

#include "codec/png_encode.hpp"
#include "faces/plugin_images.hpp"
#include "faces/shared_images.hpp"
#include "faces/shipped_images.hpp"
#include "text/typeface.hpp"

namespace plugin::faces {

// What drawing keeps from one key image to the next: the typefaces parsed from the font file,
// the decoded plugin images, the decoded images that many keys share, the PNG encoders, and the
// images every key of a kind draws the same (frames, mark, shadows). Made once at start and handed
// to whatever draws; a test makes its own. Any thread; outlives every canvas made with it.
struct DrawCaches {
    text::Typefaces typefaces;
    PluginImages plugin_images;
    SharedImages shared_images;
    codec::PngEncoders encoders;
    ShippedImages shipped{typefaces};
};

}  // namespace plugin::faces

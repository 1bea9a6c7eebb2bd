#pragma once

#include "imaging/image_file_cache.hpp"
#include "imaging/png_encode.hpp"
#include "imaging/shared_images.hpp"
#include "imaging/shipped_images.hpp"
#include "imaging/typeface.hpp"

namespace plugin::imaging {

// What drawing keeps from one key image to the next: the typefaces parsed from the font file,
// the decoded plugin images, the decoded images that many keys share, the PNG encoders, and the
// images every key of a kind draws the same (frames, mark, shadows). Made once at start and handed
// to whatever draws; a test makes its own. Any thread; outlives every canvas made with it.
struct DrawCaches {
    Typefaces typefaces;
    PluginImages plugin_images;
    SharedImages shared_images;
    PngEncoders encoders;
    ShippedImages shipped{typefaces};
};

}  // namespace plugin::imaging

// Key imagery: one display key, one item tile, one loadout tile, and PNG + Base64 alone at the
// compression levels and filters worth choosing between. Run from any folder: the benchmarks
// work in the plugin folder of the source tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "imaging/base64.hpp"
#include "imaging/data_url.hpp"
#include "imaging/draw_caches.hpp"
#include "imaging/draw_image.hpp"
#include "imaging/image_decode.hpp"
#include "imaging/item_tile.hpp"
#include "imaging/key_canvas.hpp"
#include "imaging/png_encode.hpp"
#include "imaging/text_line.hpp"
#include "support/image_samples.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::imaging::DrawCaches drawing;

using namespace plugin;

const bool in_plugin_folder = [] {
    if (::chdir(VORN_PLUGIN_SOURCE_DIR) != 0) std::abort();
    return true;
}();

// A 144-pixel vault key as the display actions compose it: background file, one text line,
// PNG, Base64, data URL.
void BM_DisplayKey(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        imaging::KeyCanvas canvas =
            imaging::new_canvas_from_file(drawing, "./images/vault/Vault.png");
        const imaging::TextLine line = imaging::make_text("1,234,567", canvas.typeface, 28);
        imaging::draw_text(canvas, line, imaging::center_x(line.width), 124, canvas.paint);
        const auto url = imaging::to_data_url(drawing.encoders, canvas.surface.get());
        size = url->size();
        benchmark::DoNotOptimize(url);
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DisplayKey);

// A greyed item with overlay and element badge: every step of the composition.
void BM_ItemTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const std::string overlay = test::png_bytes(test::band_overlay(96));
    const std::string element = test::png_bytes(test::disc(24));
    const imaging::ItemTile tile{icon, overlay, element, false, false, true};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose(drawing));
}
BENCHMARK(BM_ItemTile);

void BM_LoadoutTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const imaging::LoadoutTile tile{icon};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose(drawing));
}
BENCHMARK(BM_LoadoutTile);

// PNG + Base64 of a composed image; arguments: the image (0 a display key, 1 an item tile with
// a photo-like icon), the deflate level, the row filter (PngFilter). The counter "url_bytes" is
// the data URL's length, to weigh time against size.
void BM_PngBase64(benchmark::State& state) {
    imaging::KeyCanvas canvas = [&] {
        if (state.range(0) == 0) {
            imaging::KeyCanvas key =
                imaging::new_canvas_from_file(drawing, "./images/metrics/Gunsmith.png");
            const imaging::TextLine line = imaging::make_text("1,234,567", key.typeface, 28);
            imaging::draw_text(key, line, imaging::center_x(line.width), 120, key.paint);
            return key;
        }
        imaging::KeyCanvas tile = imaging::new_item_canvas(drawing);
        const auto icon = imaging::decode_image(test::jpeg_bytes(test::photo_icon(96)));
        imaging::draw_image(tile, *icon, imaging::Rect{3, 3, 93, 93}, tile.paint);
        return tile;
    }();
    const imaging::PngOptions options{static_cast<int>(state.range(1)),
                                      static_cast<imaging::PngFilter>(state.range(2))};
    std::size_t size = 0;
    for (auto _ : state) {
        const auto url = imaging::to_data_url(drawing.encoders, canvas.surface.get(), options);
        size = url->size();
        benchmark::DoNotOptimize(url);
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngBase64)
    ->ArgNames({"image", "level", "filter"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 6}, {0, 1, 2, 4, 5}})
    ->Args({0, 0, 0});

}  // namespace

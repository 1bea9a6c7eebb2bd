// Key imagery: one display key, one item tile, one loadout tile, and PNG + Base64 alone at the
// compression levels and filters worth choosing between. Run from any folder: the benchmarks
// work in the plugin folder of the source tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "codec/base64.hpp"
#include "codec/data_url.hpp"
#include "codec/image_decode.hpp"
#include "codec/png_encode.hpp"
#include "faces/away_mark.hpp"
#include "faces/draw_caches.hpp"
#include "faces/item_tile.hpp"
#include "faces/key_canvas.hpp"
#include "raster/draw_image.hpp"
#include "support/image_samples.hpp"
#include "text/text_line.hpp"

namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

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
        faces::KeyCanvas canvas = faces::new_canvas_from_file(drawing, "./images/vault/Vault.png");
        const text::TextLine line = text::make_text("1,234,567", canvas.typeface, 28);
        text::draw_text(canvas, line, faces::center_x(line.width), 124, canvas.paint);
        const auto url = codec::to_data_url(drawing.encoders, canvas.surface.get());
        size = url->size();
        benchmark::DoNotOptimize(url);
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DisplayKey);

// The same key while no web app is live: the away mark drawn over it before the encode.
void BM_DisplayKeyAway(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        faces::KeyCanvas canvas = faces::new_canvas_from_file(drawing, "./images/vault/Vault.png");
        const text::TextLine line = text::make_text("1,234,567", canvas.typeface, 28);
        text::draw_text(canvas, line, faces::center_x(line.width), 124, canvas.paint);
        const auto url = faces::finish_face(drawing, canvas, true);
        size = url->size();
        benchmark::DoNotOptimize(url);
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_DisplayKeyAway);

// A greyed item with overlay and element badge: every step of the composition.
void BM_ItemTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const std::string overlay = test::png_bytes(test::band_overlay(96));
    const std::string element = test::png_bytes(test::disc(24));
    const faces::ItemTile tile{icon, overlay, element, false, false, true};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose(drawing));
}
BENCHMARK(BM_ItemTile);

void BM_LoadoutTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const faces::LoadoutTile tile{icon};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose(drawing));
}
BENCHMARK(BM_LoadoutTile);

// PNG + Base64 of a composed image; arguments: the image (0 a display key, 1 an item tile with
// a photo-like icon), the deflate level, the row filter (PngFilter). The counter "url_bytes" is
// the data URL's length, to weigh time against size.
void BM_PngBase64(benchmark::State& state) {
    faces::KeyCanvas canvas = [&] {
        if (state.range(0) == 0) {
            faces::KeyCanvas key =
                faces::new_canvas_from_file(drawing, "./images/metrics/Gunsmith.png");
            const text::TextLine line = text::make_text("1,234,567", key.typeface, 28);
            text::draw_text(key, line, faces::center_x(line.width), 120, key.paint);
            return key;
        }
        faces::KeyCanvas tile = faces::new_item_canvas(drawing);
        const auto icon = codec::decode_image(test::jpeg_bytes(test::photo_icon(96)));
        raster::draw_image(tile, *icon, raster::Rect{3, 3, 93, 93}, tile.paint);
        return tile;
    }();
    const codec::PngOptions options{static_cast<int>(state.range(1)),
                                    static_cast<codec::PngFilter>(state.range(2))};
    std::size_t size = 0;
    for (auto _ : state) {
        const auto url = codec::to_data_url(drawing.encoders, canvas.surface.get(), options);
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

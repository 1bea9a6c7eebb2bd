// Key imagery: one display key, one item tile, one loadout tile, and PNG + Base64 alone at the
// compression levels and filters worth choosing between. Run from any folder: the benchmarks
// work in the plugin folder of the source tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "imaging/base64.hpp"
#include "imaging/data_url.hpp"
#include "imaging/item_tile.hpp"
#include "imaging/key_canvas.hpp"
#include "imaging/png_encode.hpp"
#include "imaging/text_line.hpp"
#include "util/image_samples.hpp"

namespace {

using namespace plugin;

const bool in_plugin_folder = [] {
    if (::chdir(VORN_PLUGIN_SOURCE_DIR) != 0) std::abort();
    return true;
}();

// A 144-pixel vault key as the display actions compose it: background file, one text line,
// PNG, Base64, data URL.
void BM_DisplayKey(benchmark::State& state) {
    for (auto _ : state) {
        imaging::KeyCanvas canvas = imaging::new_canvas_from_file("./images/vault/Vault.png");
        const imaging::TextLine line = imaging::make_text("1,234,567", canvas.typeface, 28);
        imaging::draw_text(canvas, line, imaging::center_x(line.width), 124, canvas.paint);
        benchmark::DoNotOptimize(imaging::to_data_url(canvas.surface.get()));
    }
}
BENCHMARK(BM_DisplayKey);

// A greyed item with overlay and element badge: every step of the composition.
void BM_ItemTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const std::string overlay = test::png_bytes(test::band_overlay(96));
    const std::string element = test::png_bytes(test::disc(24));
    const imaging::ItemTile tile{icon, overlay, element, false, false, true};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose());
}
BENCHMARK(BM_ItemTile);

void BM_LoadoutTile(benchmark::State& state) {
    const std::string icon = test::jpeg_bytes(test::photo_icon(96));
    const imaging::LoadoutTile tile{icon};
    for (auto _ : state) benchmark::DoNotOptimize(tile.compose());
}
BENCHMARK(BM_LoadoutTile);

// PNG + Base64 of a composed display key; arguments: zlib level, filter choice, zlib strategy
// (0 default, 2 Huffman only, 3 run-length). The counter
// "url_bytes" is the data URL's length, to weigh time against size.
void BM_PngBase64(benchmark::State& state) {
    imaging::KeyCanvas canvas = imaging::new_canvas_from_file("./images/metrics/Gunsmith.png");
    const imaging::TextLine line = imaging::make_text("1,234,567", canvas.typeface, 28);
    imaging::draw_text(canvas, line, imaging::center_x(line.width), 120, canvas.paint);
    const imaging::PngOptions options{static_cast<int>(state.range(0)),
                                      static_cast<int>(state.range(1)),
                                      static_cast<int>(state.range(2))};
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string url =
            "data:image/png;base64," +
            imaging::base64_encode(*imaging::encode_png(canvas.surface.get(), options));
        size = url.size();
        benchmark::DoNotOptimize(url);
    }
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngBase64)
    ->ArgsProduct({{1, 6, 9},
                   {SPNG_FILTER_CHOICE_NONE, SPNG_FILTER_CHOICE_SUB, SPNG_FILTER_CHOICE_UP,
                    SPNG_FILTER_CHOICE_PAETH, SPNG_FILTER_CHOICE_ALL},
                   {0, 2, 3}})
    ->Args({0, SPNG_FILTER_CHOICE_NONE, 0});

}  // namespace

#pragma once

#include <array>
#include <string_view>

namespace vorn_deck {

// A device the simulator can show: its id on the command line, in layouts and in the store,
// its name, the device type the registration info and deviceDidConnect give, its keys and dials.
struct DeviceModel {
    std::string_view id;
    std::string_view name;         // the model's own name, for the page
    std::string_view device_name;  // the name the host gives the device
    int type = 0;                  // devices[].type of the registration info
    int rows = 0;                  // the keys of a fresh deck
    int columns = 0;
    bool any_size = false;  // a layout may give it other rows and columns
    int dials = 0;          // each with its 200 × 100 segment of the touch strip
};

// The XL is the simulator's first device and stays the default; the + has eight keys, four
// dials and an 800 × 100 touch strip.
inline constexpr std::array<DeviceModel, 2> device_models{{
    {"xl", "Stream Deck XL", "Vorn deck", 2, 4, 8, true, 0},
    {"plus", "Stream Deck +", "Vorn deck +", 7, 2, 4, false, 4},
}};

inline constexpr std::string_view default_model = "xl";

// The model of `id`; null for an unknown id.
inline const DeviceModel* find_model(std::string_view id) {
    for (const auto& model : device_models) {
        if (model.id == id) return &model;
    }
    return nullptr;
}

}  // namespace vorn_deck

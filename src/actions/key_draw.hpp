#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "async/key_draws.hpp"
#include "host/dial_texts.hpp"

namespace plugin::actions {

// What one draw shows on a dial's strip: the values of its layout's items (item key: a text for a
// text item, a PNG data URL for a pixmap, a number for a bar), and, for a kind whose push means
// what the key's settings say, what the dial's turn, push and touches do.
struct StripFace {
    boost::json::object items;
    std::optional<host::TriggerDescription> trigger{};
};

// What one draw shows on a key, sent in this order, each only when set: the image (none inside
// shows the action's default image), the title, the state; or, on a dial, its strip.
struct KeyFace {
    std::optional<std::optional<std::string>> image{};
    std::optional<std::string> title{};
    std::optional<std::int32_t> state{};
    std::optional<StripFace> strip{};
};

// How far a fetch may go: only to what is at hand without the network (the disk cache, the
// downloads that failed lately, the plugin state), or to the icon host too.
enum class Fetch { at_hand, network };

// One draw of one key, made from what its kind read when the draw began (its BeginDraw).
// Each step runs only while no newer draw of the key has been asked for.
class KeyDraw : public async::KeyDraws::Parked {
public:
    // Fetches what the face needs from outside, as far as `from` allows; whether it has all it
    // needs. A draw whose fetch at hand gives false is fetched again from the network, in a task
    // of its own, while its kind draws other keys. Nothing to fetch by default.
    virtual boost::asio::awaitable<bool> fetch(Fetch from) {
        (void)from;
        co_return true;
    }
    // Composes what the key shows; none leaves the key as it is.
    virtual std::optional<KeyFace> compose() = 0;
};

// A draw that needs nothing from outside: `compose` (returning std::optional<KeyFace>) makes the
// face from what was read.
template <class Compose>
std::unique_ptr<KeyDraw> draw_with(Compose compose) {
    struct Composed final : KeyDraw {
        explicit Composed(Compose c) : compose_(std::move(c)) {}
        std::optional<KeyFace> compose() override { return compose_(); }
        Compose compose_;
    };
    return std::make_unique<Composed>(std::move(compose));
}

// A draw that shows `face` as it is.
std::unique_ptr<KeyDraw> draw_face(KeyFace face);

// The face of a key image; none (the key keeps what it shows) when there is no image.
std::optional<KeyFace> image_face(std::optional<std::string> image);

// The strip of the figure layout (layouts/figure.json): the figure's picture ("icon", left as it
// is when none), the figure ("value") and a line under it ("detail").
StripFace figure_strip(std::optional<std::string> icon, std::string value, std::string detail);

// The face of a dial's strip.
KeyFace strip_face(StripFace strip);

}  // namespace plugin::actions

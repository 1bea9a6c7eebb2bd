#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "async/key_draws.hpp"
#include "host/key_action.hpp"

namespace plugin::actions {

// What one draw shows on a key, sent in this order, each only when set: the image (none inside
// shows the action's default image), the title, the state.
struct KeyFace {
    std::optional<std::optional<std::string>> image{};
    std::optional<std::string> title{};
    std::optional<std::int32_t> state{};
};

// One draw of one key, made from what a kind read when the draw began (DrawnKey::begin_draw).
// Each step runs only while no newer draw of the key has been asked for.
class KeyDraw {
public:
    virtual ~KeyDraw() = default;
    // Fetches what the face needs from outside (disk cache, icon host); may wait. Nothing by
    // default.
    virtual boost::asio::awaitable<void> fetch() { co_return; }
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

// Which events draw the keys of a kind.
struct DrawEvents {
    bool settings = true;         // didReceiveSettings
    bool global_settings = true;  // didReceiveGlobalSettings
    bool uncached_keys = false;   // a key without cached settings is drawn with null settings
};

// The shape of every kind of key that shows data (vault, postmaster, power, metrics, farming
// mode, pull item, loadout). A key is drawn when it appears, when its settings change and when
// the global settings change (as the kind says), always from its newest cached settings and the
// newest global settings, by a task of its own while it has draws to do (async::KeyDraws:
// whatever comes while a key is drawn gives it at most one more draw, a replaced draw stops at
// its next step, and keys are drawn side by side). The handlers only ask for draws, so
// will_appear releases the contexts lock at once. A kind gives what a draw reads and how it
// composes (begin_draw, KeyDraw); its presses stay its own. Called from many tasks at once.
class DrawnKey : public host::KeyAction {
public:
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) final;
    // The key is not drawn again until it reappears; a draw of it in progress sends nothing.
    boost::asio::awaitable<void> will_disappear(host::HostEvent event, host::HostLink host) final;
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink host) final;
    // Asks for a draw of every visible key of the kind.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink host) final;

protected:
    // `task` (a literal) names the kind's draw task in its failure line.
    explicit DrawnKey(const char* task, DrawEvents events = DrawEvents{})
        : task_(task), events_(events) {}

    // Reads what a draw of `context` needs: `settings` are its cached settings (null when it has
    // none and the kind draws such keys), the rest comes from `host` and the plugin state. None
    // when there is nothing to draw: the key keeps what it shows. Never waits; any thread.
    virtual std::unique_ptr<KeyDraw> begin_draw(const std::string& context,
                                                const boost::json::value& settings,
                                                const host::HostLink& host) const = 0;

private:
    boost::asio::awaitable<void> request(const std::string& context, const host::HostLink& host);
    // The key's drawer: draws it with `first`, then once more for as long as it was asked for
    // meanwhile.
    boost::asio::awaitable<void> draw_key(async::KeyDraws::Ticket first, host::HostLink host);
    // One draw, step by step, each only while the ticket is current.
    boost::asio::awaitable<void> draw(const async::KeyDraws::Ticket& ticket,
                                      const host::HostLink& host);

    const char* task_;
    const DrawEvents events_;
    async::KeyDraws draws_;
};

}  // namespace plugin::actions

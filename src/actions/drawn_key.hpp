#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "actions/key_caches.hpp"
#include "actions/key_draw.hpp"
#include "async/key_draws.hpp"
#include "host/key_action.hpp"

namespace plugin::actions {

// What a draw of one key begins from: the key, its cached settings (null when it has none and
// the kind draws such keys), the host link (the global settings and the dials among its caches),
// the caches the draw composes and fetches with, and whether the key is to show that its figures
// are not live (a kind of the web app while no web app is: HostLink::web_app_live). A face
// drawn from the web app's data then carries the away mark (faces::finish_face); a key that
// shows its default image does not.
struct DrawInput {
    const std::string& context;
    const boost::json::value& settings;
    const host::HostLink& host;
    KeyCaches& caches;
    bool away = false;

    // Whether the key is a dial, whose draw composes what its strip shows (KeyFace::strip) from
    // the same data.
    bool dial() const { return host.dials().on_screen(context); }
};

// How a kind begins a draw: reads what a draw of `in.context` needs, from `in` and the plugin
// state. None when there is nothing to draw: the key keeps what it shows. Never waits; called
// from any thread.
using BeginDraw = std::function<std::unique_ptr<KeyDraw>(const DrawInput& in)>;

// How a turn of a dial by `ticks` changes a key's `settings` (null when it has none): the
// settings to write, as the kind's settings page writes them for the choice the dial steps to;
// none when they do not change. Pure; called from any thread.
using TurnDial = std::function<std::optional<boost::json::value>(const boost::json::value& settings,
                                                                 std::int32_t ticks)>;

// Every kind of key that shows data (vault, postmaster, power, metrics, farming mode, pull item,
// loadout) is one: a key is drawn when it appears, when its settings change and when the global
// settings change (as the kind's facts say, host::DrawEvents), always from its newest cached
// settings and the newest global settings, by the kind's drawer (async::KeyDraws: one task draws
// the kind's keys one after another while it has draws to do; whatever comes meanwhile gives each
// key at most one more draw; a replaced draw stops at its next step; a draw that waits for the
// icon host is parked in a task of its own, so that it holds up no other key). will_appear only
// asks for a draw, so that it releases the contexts lock at once. A kind gives what a draw reads
// and how it composes (its BeginDraw, KeyDraw); a kind whose keys do something when pressed is a
// class of its own derived from this one. A key on a dial is drawn the same way, its strip
// composed by the kind's draw (DrawInput::dial); a kind that steps through its figures on a dial
// gives how a turn changes the key's settings (TurnDial). Called from many tasks at once.
class DrawnKey : public host::KeyAction {
public:
    // A kind of `facts` (which say what draws its keys) whose draws begin with `begin` and use
    // `caches` (which outlive it), and whose dials write the settings `turn` gives (none: a turn
    // does nothing). Its draw task's failure lines name it after the part of its UUID after the
    // last dot ("vault draw").
    DrawnKey(const host::KindFacts& facts, KeyCaches& caches, BeginDraw begin, TurnDial turn);
    // The same, for a kind whose dial does nothing when turned.
    DrawnKey(const host::KindFacts& facts, KeyCaches& caches, BeginDraw begin)
        : DrawnKey(facts, caches, std::move(begin), nullptr) {}

    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) final;
    // The key is not drawn again until it reappears; a draw of it in progress sends nothing.
    boost::asio::awaitable<void> will_disappear(host::HostEvent event, host::HostLink host) final;
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink host) final;
    // Asks for a draw of every visible key of the kind.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink host) final;
    // Writes the settings the turn gives (set_settings, from the key's cached settings: turns
    // that come at once each step on from the one before) and draws the key from them at once.
    boost::asio::awaitable<void> dial_rotate(host::HostEvent event, host::HostLink host) final;
    // Asks for a draw of every visible key of the kind.
    boost::asio::awaitable<void> redraw_keys(host::HostLink host) final;

private:
    // Asks for a draw of `context` from the data as it is now. True when the kind's drawer does
    // not run: the caller then runs it, in the task of its event (a change of the key's settings
    // or of the global settings: the actions after this one get the event once the kind's keys
    // are drawn, and no other thread is woken for them), or in a task of its own from
    // will_appear, which holds the contexts lock.
    bool request(const std::string& context, const host::HostLink& host);
    // The kind's drawer: draws the keys asked for, and composes the parked draws that come back,
    // until there are none.
    boost::asio::awaitable<void> drawer(host::HostLink host);
    // Begins one draw: reads, fetches what is at hand and composes; parks the draw when it needs
    // the network. Each step only while the ticket is current.
    boost::asio::awaitable<void> draw(async::KeyDraws::Ticket ticket, const host::HostLink& host);
    // A parked draw: fetches from the network, then goes back to the drawer.
    boost::asio::awaitable<void> fetch_parked(async::KeyDraws::Ticket ticket,
                                              std::unique_ptr<KeyDraw> draw, host::HostLink host);
    // Composes a fetched draw and sends its face, while the ticket is current.
    static void finish(const async::KeyDraws::Ticket& ticket, KeyDraw& draw,
                       const host::HostLink& host);

    const std::string task_;
    KeyCaches& caches_;
    const BeginDraw begin_;
    const TurnDial turn_;
    async::KeyDraws draws_;
    // Held while a turn reads the key's settings and writes the new ones; the KeySettings mutex
    // and the command queue's are taken inside it.
    std::mutex turns_;
};

}  // namespace plugin::actions

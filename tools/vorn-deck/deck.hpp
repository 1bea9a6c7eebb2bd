#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deck_store.hpp"
#include "dial_face.hpp"
#include "manifest.hpp"
#include "outbox.hpp"
#include "registration.hpp"

namespace vorn_deck {

// What the page needs to know beyond the deck itself: ports, addresses, the data folder.
struct PageConfig {
    boost::json::object values;
};

// The host side of the simulator: the device shown with its keys and dials and their stored
// settings (and the devices of the other models, kept), the plugin's global settings, the
// plugin connection and the one property inspector shown, and the pages that show the deck.
// It answers the plugin and the inspector as the Stream Deck application does, turns presses,
// turns, touches and edits from the page into host events, and tells every page what the keys
// and the touch strip look like. Single-threaded: every member is called on the simulator's
// I/O thread.
class Deck {
public:
    Deck(PluginManifest manifest, DeckStore store, DeckRecord record, PageConfig page_config);

    const DeckRecord& record() const { return record_; }
    const PluginManifest& manifest() const { return manifest_; }
    // The -info JSON text given to the plugin and the inspector.
    std::string info_json() const;
    // The device shown as the registration info and deviceDidConnect describe it: id, name,
    // size and type.
    boost::json::object device_info() const;
    // The host's language in that info; false (and no change) for a tag the host does not
    // speak (host_languages).
    bool set_language(std::string_view tag);
    const std::string& language() const { return language_; }

    // The registrations the host port accepts now.
    ExpectedRegistrations expected() const;

    // The plugin process about to start will register with `uuid`; earlier uuids no longer do.
    void plugin_starting(std::string uuid);
    // A connection registered as the plugin: it gets the device and every key.
    void plugin_registered(std::shared_ptr<Outbox> outbox);
    void plugin_frame(std::string_view frame);
    void plugin_closed(const std::shared_ptr<Outbox>& outbox);
    bool plugin_connected() const { return plugin_ != nullptr; }

    void inspector_registered(std::shared_ptr<Outbox> outbox);
    void inspector_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame);
    void inspector_closed(const std::shared_ptr<Outbox>& outbox);

    void page_joined(std::shared_ptr<Outbox> outbox);
    void page_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame);
    void page_left(const std::shared_ptr<Outbox>& outbox);

    // A line for the pages' log (and the last few hundred for pages that join later).
    void log(std::string_view source, std::string_view text);
    // The plugin process's state for the pages ({"status": ..., and details}).
    void plugin_status(boost::json::object status);
    // An address that something asked the host to open.
    void open_url(std::string_view url, std::string_view from);

    // Called when the page asks to restart the plugin.
    void on_restart_request(std::function<void()> handler) { restart_ = std::move(handler); }

    // The simulator is about to end: the plugin's end no longer takes its images off the keys,
    // so the pages keep showing them.
    void stopping() { stopping_ = true; }

private:
    struct KeyLook {
        std::optional<std::string> images[2];
        std::optional<std::string> titles[2];
        DialLook dial;
    };
    // A key or dial taken off its device, kept so that the page can put it back;
    // `replaced_by` is the context of the one placed where it was, if it was replaced.
    struct RemovedKey {
        KeyRecord key;
        std::string model;
        std::string replaced_by;
    };
    // The keys and dials a device had before its bundled profile was loaded.
    struct KeptDeck {
        int rows = 0;
        int columns = 0;
        std::vector<KeyRecord> keys;
    };
    struct Inspector {
        std::string uuid;
        std::string context;
        std::shared_ptr<Outbox> outbox;  // null until the page's inspector registers
        std::shared_ptr<Outbox> page;    // the page that shows it
    };

    DeviceRecord& device() { return record_.device(); }
    const DeviceRecord& device() const { return record_.device(); }
    // Whether the plugin sees this key or dial: a dial whose action has no Encoder block, or a
    // key whose action does not go on keys, lies idle.
    bool live(const KeyRecord& key) const;

    // Host events and answers.
    boost::json::object key_payload(const KeyRecord& key) const;
    // The payload of a dial's own events: its controller, coordinates and settings.
    boost::json::object dial_payload(const KeyRecord& dial) const;
    boost::json::object dial_event(std::string_view event, const KeyRecord& dial,
                                   boost::json::object payload) const;
    boost::json::object key_event(std::string_view event, const KeyRecord& key) const;
    boost::json::object key_envelope(std::string_view event, const KeyRecord& key) const;
    void to_plugin(const boost::json::value& frame);
    void to_inspector(const boost::json::value& frame);
    void appear(const KeyRecord& key);
    void disappear(const KeyRecord& key);

    void handle_plugin_command(const boost::json::object& command);
    void handle_inspector_command(const boost::json::object& command);
    void handle_page_command(const std::shared_ptr<Outbox>& page,
                             const boost::json::object& command);

    // A key or dial pushed down or let go by a page.
    void press(const std::shared_ptr<Outbox>& page, std::string_view context, bool down);
    // A dial turned by `ticks` (positive clockwise); pushed while it is held down by `page`.
    void rotate(const std::shared_ptr<Outbox>& page, std::string_view context, int ticks);
    // A touch of a dial's segment at (x, y) of its canvas; `hold` for a long touch.
    void touch(std::string_view context, int x, int y, bool hold);
    // Places a new key or dial of `action`; on a taken position only with `replace`, the one
    // there taken off as by `remove`.
    void place(std::string_view action, Controller controller, int row, int column, bool replace);
    void move(std::string_view context, int row, int column);
    void remove(std::string_view context);
    // Takes a key off the deck: the plugin sees it disappear and the pages hear of it. Kept for
    // `restore` unless `undoable` is false.
    void take_off(std::string_view context, bool undoable, std::string replaced_by = {});
    // Puts a removed key back where it was, with its context, settings and state, when that
    // place is free or holds only the key that replaced it; otherwise tells `page` why not.
    void restore(const std::shared_ptr<Outbox>& page, std::string_view context);
    void open_inspector(const std::shared_ptr<Outbox>& page, std::string_view context);
    void close_inspector();
    void change_language(std::string_view tag);
    // Shows the device of another model: the plugin sees the keys and dials of the one shown
    // disappear, that device go and the other come, with its keys and dials.
    void change_model(std::string_view model);
    void connect_device();
    void disconnect_device();
    // The bundled profile of the device shown, from the plugin folder: its keys and dials take
    // the place of the device's own, which `undo_bundled_deck` puts back. Asked by a page, or by
    // the plugin's switchToProfile (`command`), as the host switches to one of its profiles.
    void load_bundled_deck(const std::shared_ptr<Outbox>& page);
    void switch_to_profile(const boost::json::object& command);
    void undo_bundled_deck(const std::shared_ptr<Outbox>& page);
    // Shows `keys` on the device shown, of `rows` and `columns`: the keys and dials there go
    // (willDisappear; their device goes too when its size changes) and these come.
    void replace_keys(int rows, int columns, std::vector<KeyRecord> keys);
    // The news of a deck replaced or put back, with the note's text.
    void bundled_deck_news(std::string text, bool undo);
    // The plugin's commands for a dial: its layout, items, trigger descriptions, title and
    // image, and marks.
    void handle_dial_command(std::string_view event, KeyRecord& dial,
                             const boost::json::object* payload);

    void set_settings(KeyRecord& key, boost::json::object settings);
    void set_global_settings(boost::json::object settings);
    void save();

    // News for the pages.
    boost::json::object key_view(const KeyRecord& key) const;
    // What a dial's segment of the touch strip shows: its layout's items with what the plugin
    // set, its background and its trigger descriptions.
    void add_dial_view(boost::json::object& view, const KeyRecord& dial) const;
    // A layout by name, read once while the plugin runs (a layout file edited meanwhile is
    // read again when the plugin starts again).
    const DialLayout& dial_layout(const std::string& name) const;
    // Tells the faults of the layout a dial shows in the log, once per layout while the
    // plugin runs.
    void tell_layout_faults(const KeyRecord& dial);
    // The layout a dial shows: the one the plugin set, else its manifest's.
    const DialLayout& layout_of(const KeyRecord& dial) const;
    boost::json::object device_view() const;
    // The global settings as the pages see them: the pairing tokens' values left out.
    boost::json::object global_view() const;
    boost::json::object hello() const;
    void to_pages(const boost::json::value& news);
    void key_changed(const KeyRecord& key);
    boost::json::object status_view() const;
    void publish_status();

    PluginManifest manifest_;
    DeckStore store_;
    DeckRecord record_;
    PageConfig page_config_;

    std::string language_ = "en";
    std::string plugin_uuid_;
    std::shared_ptr<Outbox> plugin_;
    std::optional<Inspector> inspector_;
    std::map<std::string, KeyLook> looks_;
    mutable std::map<std::string, DialLayout, std::less<>> layouts_;
    std::set<std::string, std::less<>> told_layouts_;
    std::map<std::shared_ptr<Outbox>, std::set<std::string>> pages_;  // page -> keys held down
    std::deque<boost::json::object> recent_log_;
    std::deque<RemovedKey> removed_;                               // oldest first
    std::map<std::string, KeptDeck, std::less<>> before_profile_;  // by model
    boost::json::object status_{{"status", "starting"}};
    std::function<void()> restart_;
    bool stopping_ = false;
};

}  // namespace vorn_deck

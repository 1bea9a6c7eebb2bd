/*
 * Handles the browser pages that show the deck: joining and leaving, presses, and the edits that
 * place, move, remove and restore keys. A page's frame is parsed in page_frame and sent by its
 * type to one method in handle_page_command. pages_ holds, for each page, the contexts held down
 * on it, which is how press pairs releases with presses. Edits let a key disappear before it
 * changes and appear after, with a save in between. Removed keys wait in removed_ so that restore
 * can put them back.
 */
#include <algorithm>
#include <boost/json/serialize.hpp>

#include "deck.hpp"
#include "deck_frames.hpp"
#include "device_models.hpp"
#include "random_id.hpp"

namespace vorn_deck {
namespace json = boost::json;
using namespace frames;

namespace {
// How many removed keys can be put back, the latest first.
constexpr std::size_t kept_removed_keys = 16;
}  // namespace

void Deck::page_joined(std::shared_ptr<Outbox> outbox) {
    // The greeting is sent before the page is entered in pages_, so it comes ahead of anything
    // sent to the pages as a group.
    outbox->send(json::serialize(hello()));
    pages_.emplace(std::move(outbox), std::set<std::string>{});
}

void Deck::page_left(const std::shared_ptr<Outbox>& outbox) {
    auto it = pages_.find(outbox);
    if (it == pages_.end()) return;
    // Keys held on a page that goes away are let go, as a deck unplugged mid-press.
    const auto held = it->second;
    // The loop walks a copy because press erases each context from the page's own set.
    for (const auto& context : held) press(outbox, context, false);
    // Erased after the releases: press looks the page up with pages_[page], which would create the
    // entry again if it were already gone.
    pages_.erase(outbox);
    if (inspector_ && inspector_->page == outbox) close_inspector();
}

void Deck::page_frame(const std::shared_ptr<Outbox>& outbox, std::string_view frame) {
    boost::system::error_code ec;
    json::value value = json::parse(frame, ec);
    // The membership test matters as well as the parse: a command from a page that has left would
    // otherwise bring its entry in pages_ back through press.
    if (ec || !value.is_object() || !pages_.contains(outbox)) return;
    handle_page_command(outbox, value.get_object());
}

void Deck::handle_page_command(const std::shared_ptr<Outbox>& page, const json::object& command) {
    const std::string_view type = text_at(command, "type");
    const std::string_view context = text_at(command, "context");
    // place and move need both numbers. When either is missing or out of range the command matches
    // no branch and is ignored.
    const auto row = int_at(command, "row");
    const auto column = int_at(command, "column");
    const auto flag = [&](std::string_view member) {
        const json::value* value = command.if_contains(member);
        return value && value->is_bool() && value->get_bool();
    };
    if (type == "keyDown" || type == "keyUp" || type == "dialDown" || type == "dialUp") {
        // Key and dial types are treated alike here; press decides from the key it finds which
        // event the plugin gets.
        press(page, context, type == "keyDown" || type == "dialDown");
    } else if (type == "dialRotate") {
        if (const auto ticks = int_at(command, "ticks")) rotate(page, context, *ticks);
    } else if (type == "touchTap") {
        const auto x = int_at(command, "x");
        const auto y = int_at(command, "y");
        if (x && y) touch(context, *x, *y, flag("hold"));
    } else if (type == "place" && row && column) {
        const Controller controller =
            text_at(command, "controller") == "Encoder" ? Controller::encoder : Controller::keypad;
        place(text_at(command, "action"), controller, *row, *column, flag("replace"));
    } else if (type == "move" && row && column) {
        move(context, *row, *column);
    } else if (type == "remove") {
        remove(context);
    } else if (type == "restore") {
        restore(page, context);
    } else if (type == "openInspector") {
        open_inspector(page, context);
    } else if (type == "closeInspector") {
        // A close names its key, so one that arrives after another key's inspector has opened
        // leaves the new one open.
        if (inspector_ && inspector_->context == context) close_inspector();
    } else if (type == "restartPlugin") {
        if (restart_) restart_();
    } else if (type == "language") {
        change_language(text_at(command, "language"));
    } else if (type == "model") {
        change_model(text_at(command, "model"));
    } else if (type == "loadBundledDeck") {
        load_bundled_deck(page);
    } else if (type == "undoBundledDeck") {
        undo_bundled_deck(page);
    }
}

void Deck::change_language(std::string_view tag) {
    if (tag == language_ || !set_language(tag)) return;
    log("host", "the host's language is now " + language_ +
                    ": inspectors open in it, and the plugin gets it when it starts again");
    to_pages(json::object{{"type", "language"}, {"language", language_}});
    // The inspector shown opens again, in the new language.
    if (inspector_ && inspector_->page) {
        // Both are copied out because open_inspector takes them by reference and empties
        // inspector_ before it has finished with them.
        const auto page = inspector_->page;
        const std::string context = inspector_->context;
        open_inspector(page, context);
    }
}

// Records a press or release for one page and passes it to the plugin. Repeats are dropped by the
// held set: keyDown, keyDown, keyUp sends one keyDown and one keyUp, and a further keyUp sends
// nothing.
void Deck::press(const std::shared_ptr<Outbox>& page, std::string_view context, bool down) {
    KeyRecord* found = device().find(context);
    auto& held = pages_[page];
    if (!found || !live(*found)) {
        // A key that was removed or is no longer live loses its held mark without an event, so a
        // later press is not mistaken for a repeat.
        held.erase(std::string(context));
        return;
    }
    KeyRecord& key = *found;
    // A key already down is not pressed again (keyboard auto-repeat); a release needs a press.
    if (down ? !held.insert(key.context).second : held.erase(key.context) == 0) return;
    if (!plugin_) log("host", "no plugin connected: the press goes nowhere");
    if (key.dial()) {
        to_plugin(json::object{{"action", key.action},
                               {"event", down ? "dialDown" : "dialUp"},
                               {"context", key.context},
                               {"device", device().id},
                               {"payload", dial_payload(key)}});
        return;
    }
    // Sent before the automatic flip below, so the keyUp is built from the state the key had while
    // pressed. A key in state 0 then goes to 1, and one in state 1 back to 0.
    to_plugin(key_event(down ? "keyDown" : "keyUp", key));
    const ManifestAction* action = manifest_.find(key.action);
    if (!down && action && action->states.size() == 2 && !action->disable_automatic_states) {
        // The host flips a two-state key itself on every release unless the manifest says not.
        key.state = 1 - key.state;
        save();
        key_changed(key);
    }
}

void Deck::place(std::string_view action_uuid, Controller controller, int row, int column,
                 bool replace) {
    const ManifestAction* action = manifest_.find(action_uuid);
    // An action must support the controller asked for: an encoder part for a dial, on_keys for a
    // key.
    const bool fits = action && (controller == Controller::encoder ? action->encoder.has_value()
                                                                   : action->on_keys);
    if (!fits || !device().has_place(controller, row, column)) return;
    KeyRecord key;
    key.context = random_hex();
    key.action = std::string(action_uuid);
    key.controller = controller;
    key.row = row;
    key.column = column;
    if (const KeyRecord* there = device().at(controller, row, column)) {
        if (!replace) return;
        // The new key's context goes along as replaced_by, which later lets restore swap the old
        // key back over this one. The context is copied because take_off erases the record that
        // there points to.
        take_off(std::string(there->context), true, key.context);
    }
    device().keys.push_back(std::move(key));
    save();
    // Read back from the list, since key itself has been moved from.
    const KeyRecord& placed = device().keys.back();
    key_changed(placed);
    appear(placed);
}

// Moves a key to a free place or swaps it with the one already there: moving a key from row 0,
// column 0 onto one at row 0, column 1 sends the other to column 0.
void Deck::move(std::string_view context, int row, int column) {
    // A key moves among the keys, a dial among the dials.
    KeyRecord* key = device().find(context);
    if (!key || !device().has_place(key->controller, row, column)) return;
    if (key->row == row && key->column == column) return;
    KeyRecord* other = device().at(key->controller, row, column);
    // Both disappear before any coordinate changes, so the plugin is told of the places they
    // leave, and appear again once both have their new ones.
    disappear(*key);
    if (other) disappear(*other);
    if (other) {
        other->row = key->row;
        other->column = key->column;
    }
    key->row = row;
    key->column = column;
    save();
    key_changed(*key);
    appear(*key);
    if (other) {
        key_changed(*other);
        appear(*other);
    }
}

void Deck::remove(std::string_view context) {
    take_off(context, true);
}

// Takes a key off the deck for remove, for a replacing place and for restore. An undoable removal
// is kept in removed_, together with the device model and the key that took its place, if one did.
void Deck::take_off(std::string_view context, bool undoable, std::string replaced_by) {
    const KeyRecord* key = device().find(context);
    if (!key) return;
    // The inspector closes while the key is still on the device, because close_inspector looks it
    // up there to tell the plugin.
    if (inspector_ && inspector_->context == context) close_inspector();
    disappear(*key);
    // Copied because key points into the list that is about to be erased from, and the context is
    // needed until the end.
    const std::string removed = key->context;
    if (undoable) {
        removed_.push_back(RemovedKey{*key, device().model, std::move(replaced_by)});
        if (removed_.size() > kept_removed_keys) removed_.pop_front();
    }
    std::erase_if(device().keys, [&](const KeyRecord& k) { return k.context == removed; });
    looks_.erase(removed);
    save();
    to_pages(json::object{{"type", "removed"}, {"context", removed}, {"undo", undoable}});
}

void Deck::restore(const std::shared_ptr<Outbox>& page, std::string_view context) {
    const auto kept = std::find_if(removed_.rbegin(), removed_.rend(),
                                   [&](const RemovedKey& r) { return r.key.context == context; });
    if (kept == removed_.rend()) {
        page->send(json::serialize(
            json::object{{"type", "notice"},
                         {"text",
                          "That key can no longer be put back: it was put back already, "
                          "or the simulator has started again since."}}));
        return;
    }
    if (kept->model != device().model) {
        const DeviceModel* model = find_model(kept->model);
        page->send(json::serialize(json::object{
            {"type", "notice"},
            {"text", "That one was on the " + std::string(model ? model->name : kept->model) +
                         ": choose that device to put it back."}}));
        return;
    }
    const KeyRecord* there = device().at(kept->key.controller, kept->key.row, kept->key.column);
    // A taken place blocks the return unless its occupant is the very key that replaced this one.
    // If B was placed over A, restoring A takes B off; if C has since been moved there, the page
    // gets a notice instead.
    if (there && there->context != kept->replaced_by) {
        const ManifestAction* action = manifest_.find(kept->key.action);
        page->send(json::serialize(json::object{
            {"type", "notice"},
            {"text", "The " + (action ? action->name : kept->key.action) +
                         " key cannot go back: another key took its place. Move that one away "
                         "first."}}));
        return;
    }
    RemovedKey back = *kept;
    // erase needs a forward iterator, and the base of a reverse iterator lies one element further
    // on; stepping once first gives the same element. The entry was copied beforehand because this
    // ends its life.
    removed_.erase(std::next(kept).base());
    // The key that replaced it makes way; nothing of it is kept.
    if (there) take_off(std::string(there->context), false);
    device().keys.push_back(std::move(back.key));
    save();
    const KeyRecord& restored = device().keys.back();
    key_changed(restored);
    appear(restored);
    to_pages(json::object{{"type", "restored"}, {"context", restored.context}});
}

}  // namespace vorn_deck

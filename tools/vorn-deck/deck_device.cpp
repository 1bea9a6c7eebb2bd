/*
 * Tells the plugin which device and keys it has, and swaps one device model for another.
 * Connecting sends the device event before the keys appear, and disconnecting lets the keys
 * disappear before the device goes. change_model runs the two around the assignment to
 * record_.model.
 */
#include <boost/json/serialize.hpp>

#include "deck.hpp"
#include "device_models.hpp"

namespace vorn_deck {
namespace json = boost::json;

void Deck::connect_device() {
    const json::object info = device_info();
    to_plugin(json::object{{"event", "deviceDidConnect"},
                           {"device", device().id},
                           {"deviceInfo", json::object{{"name", info.at("name")},
                                                       {"size", info.at("size")},
                                                       {"type", info.at("type")}}}});
    for (const auto& key : device().keys) appear(key);
}

void Deck::disconnect_device() {
    for (const auto& key : device().keys) disappear(key);
    to_plugin(json::object{{"event", "deviceDidDisconnect"}, {"device", device().id}});
}

void Deck::change_model(std::string_view id) {
    const DeviceModel* model = find_model(id);
    if (!model || id == record_.model || !record_.device_of(id)) return;
    close_inspector();
    // What the pages hold down on the device that goes is let go first, as when it is
    // unplugged mid-press.
    for (auto& [page, held] : pages_) {
        // press erases from the held set it is given, so the loop walks a copy.
        const auto contexts = held;
        for (const auto& context : contexts) press(page, context, false);
    }
    // Runs while record_.model still names the old device, because this call and the clearing of
    // looks_ below both walk device().keys.
    disconnect_device();
    for (const auto& key : device().keys) looks_.erase(key.context);
    record_.model = std::string(id);
    log("host", "the deck is now the " + std::string(model->name) +
                    ": the plugin sees the device before go and this one come");
    connect_device();
    json::object news = device_view();
    news["type"] = "device";
    to_pages(news);
}

}  // namespace vorn_deck

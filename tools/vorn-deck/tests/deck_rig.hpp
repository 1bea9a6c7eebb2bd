#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "deck.hpp"
#include "temp_folder.hpp"

namespace vorn_deck::test {

namespace json = boost::json;

// A member's text, or the JSON of a member that is no text.
inline std::string text(const json::value& value) {
    return value.is_string() ? std::string(value.get_string()) : json::serialize(value);
}

// The host made from a manifest text and layouts, with its store in a folder of its own and
// the plugin's folder in `plugin_dir()` (empty); the tests play the plugin, the inspector and
// the pages with outboxes whose frames they read.
class DeckRig : public ::testing::Test {
protected:
    DeckRig(const char* manifest_text, const Layouts& layouts, std::string model = "xl")
        : deck_(in_folder(parse_manifest(manifest_text), plugin_dir()),
                DeckStore(folder_ / "deck.json"),
                shown(deck_from_layouts(layouts), std::move(model)), PageConfig{}) {
        deck_.plugin_starting("PLUGIN1");
    }

    std::filesystem::path plugin_dir() const { return folder_ / "plugin"; }

    std::shared_ptr<Outbox> outbox() { return std::make_shared<Outbox>(io_.get_executor()); }

    static std::vector<json::object> frames(Outbox& box) {
        std::vector<json::object> out;
        while (auto frame = box.try_next()) out.push_back(json::parse(*frame).as_object());
        return out;
    }
    static json::object only(Outbox& box) {
        auto all = frames(box);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? json::object{} : all.front();
    }
    // The plugin registered, its first frames read.
    std::shared_ptr<Outbox> registered_plugin() {
        auto plugin = outbox();
        deck_.plugin_registered(plugin);
        frames(*plugin);
        return plugin;
    }
    void from_plugin(const std::string& frame) { deck_.plugin_frame(frame); }
    json::object stored() const {
        return json::parse(read_file(folder_ / "deck.json")).as_object();
    }
    // The stored keys or dials ("keys", "dials") of the device shown.
    json::array stored_places(std::string_view member = "keys") const {
        const json::object store = stored();
        for (const auto& entry : store.at("devices").as_array()) {
            if (entry.at("model").as_string() == device().model) return entry.at(member).as_array();
        }
        return {};
    }
    // Page news of one type.
    static std::vector<json::object> news(Outbox& page, std::string_view type) {
        std::vector<json::object> out;
        for (auto& frame : frames(page)) {
            if (text(frame.at("type")) == type) out.push_back(std::move(frame));
        }
        return out;
    }
    const DeviceRecord& device() const { return deck_.record().device(); }

    TempFolder folder_;
    boost::asio::io_context io_;
    Deck deck_;

private:
    static PluginManifest in_folder(PluginManifest manifest, std::filesystem::path folder) {
        std::filesystem::create_directories(folder);
        manifest.folder = std::move(folder);
        return manifest;
    }
    static DeckRecord shown(DeckRecord record, std::string model) {
        record.model = std::move(model);
        return record;
    }
};

}  // namespace vorn_deck::test

/*
 * Collects dial trigger descriptions and state names from two JSON language files into maps by
 * UUID. parse_dial_texts() adds the given language first and English second, and add_texts()
 * leaves alone what is already held, so English fills the gaps. The lookups then read the finished
 * maps, while language_file() picks the file name for a language.
 */
#include "host/dial_texts.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

namespace plugin::host {
namespace json = boost::json;

namespace {

// The text of member `key` of `obj`, when it is one.
const json::string* text_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return v ? v->if_string() : nullptr;
}

const json::object* object_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return v ? v->if_object() : nullptr;
}

// Adds the texts of the language file `text` that `texts` does not hold yet.
void add_texts(DialTexts& texts, std::string_view text) {
    // With an error code, malformed text is reported instead of thrown, and such a file adds
    // nothing.
    boost::system::error_code ec;
    const json::value document = json::parse(text, ec);
    const json::object* file = ec ? nullptr : document.if_object();
    if (!file) return;
    for (const auto& member : *file) {
        const std::string_view uuid = member.key();
        const json::object* entry = member.value().if_object();
        if (!entry) continue;
        const json::object* encoder = object_member(*entry, "Encoder");
        const json::object* described =
            encoder ? object_member(*encoder, "TriggerDescription") : nullptr;
        // A gap is judged by UUID, not by member: a translation holding just Rotate keeps Push
        // empty even if English has one. Triggers and state names are judged separately.
        if (described && !texts.triggers.contains(uuid)) {
            TriggerDescription trigger;
            const std::pair<std::string_view, std::string*> members[] = {
                {"Rotate", &trigger.rotate},
                {"Push", &trigger.push},
                {"Touch", &trigger.touch},
                {"LongTouch", &trigger.long_touch}};
            for (const auto& [name, out] : members) {
                if (const json::string* s = text_member(*described, name)) out->assign(*s);
            }
            texts.triggers.emplace(std::string(uuid), std::move(trigger));
        }
        const json::value* states = entry->if_contains("States");
        if (states && states->is_array() && !texts.state_names.contains(uuid)) {
            std::vector<std::string> names;
            for (const json::value& state : states->get_array()) {
                const json::object* o = state.if_object();
                const json::string* name = o ? text_member(*o, "Name") : nullptr;
                // An unnamed state gets an empty name to keep positions aligned: of On, unnamed,
                // Off, state 2 is still Off.
                names.emplace_back(name ? std::string(*name) : std::string());
            }
            texts.state_names.emplace(std::string(uuid), std::move(names));
        }
    }
}

}  // namespace

// The pointer leads into the map and lasts as long as that entry does.
const TriggerDescription* DialTexts::trigger(std::string_view uuid) const {
    const auto it = triggers.find(uuid);
    return it == triggers.end() ? nullptr : &it->second;
}

std::string DialTexts::state_name(std::string_view uuid, std::size_t state) const {
    const auto it = state_names.find(uuid);
    if (it == state_names.end() || state >= it->second.size()) return {};
    return it->second[state];
}

std::string language_file(std::string_view language) {
    // The emptiness test comes first because front() and back() need at least one character. As
    // examples, zh_CN gives zh_CN.json, while en-GB, with its hyphen, falls back to en.json.
    bool plain = !language.empty() && language.size() <= 16 && language.front() != '_' &&
                 language.back() != '_';
    for (const char c : language) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) plain = false;
    }
    return (plain ? std::string(language) : std::string("en")) + ".json";
}

DialTexts parse_dial_texts(std::string_view language, std::string_view english) {
    DialTexts texts;
    add_texts(texts, language);
    add_texts(texts, english);
    return texts;
}

}  // namespace plugin::host

#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plugin::host {

// What a dial does when it is turned, pushed, touched and touched long, as the host shows it
// beside the dial; an empty text for what does nothing.
struct TriggerDescription {
    std::string rotate;
    std::string push;
    std::string touch;
    std::string long_touch;
    bool operator==(const TriggerDescription&) const = default;
};

// The texts the plugin sends for the keys on dials, in the host's language: each kind's trigger
// description and the names of its states (farming mode's "Off" and "On"), by action UUID. Read
// once at start from the language files the host reads for the action list; read only then, from
// any thread.
struct DialTexts {
    std::map<std::string, TriggerDescription, std::less<>> triggers;
    std::map<std::string, std::vector<std::string>, std::less<>> state_names;

    // The trigger description of the kind `uuid`; none when the files hold none.
    const TriggerDescription* trigger(std::string_view uuid) const;
    // The name of state `state` of the kind `uuid`; empty when the files hold none.
    std::string state_name(std::string_view uuid, std::size_t state) const;
};

// The language file of the host's `language` ("de", "zh_CN"): "LANGUAGE.json", or "en.json" for
// a language that is not a plain code (letters, an underscore and letters), so that no language
// names a file elsewhere.
std::string language_file(std::string_view language);

// The dial texts of a language file (`language`, its text), with those of the English one
// (`english`) for what it lacks; either may be empty or not JSON, which gives no texts of its
// own. A kind's texts are its entry's "Encoder": {"TriggerDescription": {"Rotate", "Push",
// "Touch", "LongTouch"}} and "States": [{"Name"}], as the manifest holds them.
DialTexts parse_dial_texts(std::string_view language, std::string_view english);

}  // namespace plugin::host

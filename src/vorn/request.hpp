#pragma once

#include <string>
#include <string_view>

// The request texts the plugin sends to the web app. They are composed as text, with fixed
// spacing, rather than serialized from a JSON value.
namespace plugin::vorn {

// `{"action": "<action>"` followed by `}` when `arguments` is empty, otherwise by `, ` and the
// compact JSON object text `arguments` without its opening brace. `action` goes in unescaped.
std::string build_request(std::string_view action, std::string_view arguments = {});

// The request as a client holding `token` receives it: the first `{` becomes
// `{"token": "$token", ` and then every `$token` in the text becomes the token, JSON-escaped so
// that no token can break the text or add members.
std::string insert_token(std::string_view request, std::string_view token);

// `text` as the contents of a JSON string (escaped, without the surrounding quotes).
std::string json_escape(std::string_view text);

}  // namespace plugin::vorn

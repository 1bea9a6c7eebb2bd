/*
 * Composes request texts by joining strings, so that spacing and member order stay fixed.
 * build_request makes the text without a token, and insert_token later adds the token member and
 * fills it in for one client, using json_escape for the value.
 */
#include "vorn/request.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>

namespace plugin::vorn {

namespace {

constexpr std::string_view placeholder = "$token";
constexpr std::string_view token_member = R"({"token": "$token", )";

}  // namespace

std::string build_request(std::string_view action, std::string_view arguments) {
    std::string out;
    // Both branches fill this exactly: 12 characters up to the action, its closing quote, then
    // either `}` or `, ` with the arguments one brace shorter.
    out.reserve(14 + action.size() + arguments.size());
    out += R"({"action": ")";
    out += action;
    out += '"';
    if (arguments.empty()) {
        out += '}';
    } else {
        out += ", ";
        out += arguments.substr(1);
    }
    return out;
}

std::string json_escape(std::string_view text) {
    std::string quoted = boost::json::serialize(boost::json::string_view(text.data(), text.size()));
    // The serialized string has a quote at each end, so even empty text gives two characters to
    // cut.
    return quoted.substr(1, quoted.size() - 2);
}

std::string insert_token(std::string_view request, std::string_view token) {
    std::string with_member;
    if (const auto brace = request.find('{'); brace != std::string_view::npos) {
        with_member.reserve(request.size() + token_member.size());
        with_member.append(request.substr(0, brace));
        with_member.append(token_member);
        with_member.append(request.substr(brace + 1));
    } else {
        with_member.assign(request);
    }

    const std::string escaped = json_escape(token);
    std::string out;
    out.reserve(with_member.size() + escaped.size());
    std::string_view rest = with_member;
    // The search resumes behind each replaced placeholder, so a token that itself contains
    // `$token` is not expanded again and the loop ends.
    for (auto at = rest.find(placeholder); at != std::string_view::npos;
         at = rest.find(placeholder)) {
        out.append(rest.substr(0, at));
        out.append(escaped);
        rest.remove_prefix(at + placeholder.size());
    }
    out.append(rest);
    return out;
}

}  // namespace plugin::vorn

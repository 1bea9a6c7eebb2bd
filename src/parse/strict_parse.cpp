/*
 * Parses one complete JSON text into a value, refusing repeated member names and numbers too large
 * for a double. `basic_parser` calls the handler for each piece of the text; the handler pushes
 * finished values on a stack, and the end of an object or array folds its last n entries into one.
 * A callback that sets `ec` and returns false stops the parse.
 */
#include "parse/strict_parse.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/value_stack.hpp>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace plugin::parse {
namespace json = boost::json;
using boost::system::error_code;

namespace {

// Builds the value as json::parser does, and keeps the member names of every open object to
// catch a name given twice.
struct StrictHandler {
    // `basic_parser` requires these four limits of its handler.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    json::value_stack st;
    // Indexed by nesting depth. In {"a":{"a":1},"a":2} the inner "a" goes into the second set and
    // is accepted, while the last one meets the first set again and is refused.
    std::vector<std::unordered_set<std::string>> names;  // one set per open object
    std::size_t depth = 0;
    std::string key;

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }

    bool on_object_begin(error_code&) {
        if (names.size() <= depth) names.emplace_back();
        // The set may still hold the names of an earlier object at this depth, so it is emptied
        // before reuse.
        names[depth++].clear();
        return true;
    }
    bool on_object_end(std::size_t n, error_code&) {
        --depth;
        st.push_object(n);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t n, error_code&) {
        st.push_array(n);
        return true;
    }
    // A long or escaped name can arrive in pieces, so they are gathered both here for the
    // duplicate check and on the stack for the value.
    bool on_key_part(json::string_view s, std::size_t, error_code&) {
        key.append(s.data(), s.size());
        st.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, error_code& ec) {
        key.append(s.data(), s.size());
        const bool fresh = names[depth - 1].insert(std::move(key)).second;
        // A moved-from string has no specified content; the next name must start from empty.
        key.clear();
        if (!fresh) {
            ec = json::error::syntax;
            return false;
        }
        st.push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code&) {
        st.push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, error_code&) {
        st.push_string(s);
        return true;
    }
    // Nothing to gather: the finished number comes to one of the three callbacks below.
    bool on_number_part(json::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t i, json::string_view, error_code&) {
        st.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, error_code&) {
        st.push_uint64(u);
        return true;
    }
    bool on_double(double d, json::string_view, error_code& ec) {
        // A number past the largest double reads as infinity, which has no JSON form to be
        // written back in.
        if (!std::isfinite(d)) {
            ec = json::error::exponent_overflow;
            return false;
        }
        st.push_double(d);
        return true;
    }
    bool on_bool(bool b, error_code&) {
        st.push_bool(b);
        return true;
    }
    bool on_null(error_code&) {
        st.push_null();
        return true;
    }
    // Not reached with the default options, which refuse comments, but `basic_parser` needs the
    // callbacks to compile.
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

}  // namespace

std::optional<json::value> parse_strict(std::string_view text) {
    json::basic_parser<StrictHandler> parser(json::parse_options{});
    // The stack must be reset before the first push.
    parser.handler().st.reset();
    error_code ec;
    // False says that no more text follows, so a text that ends early is an error and not a pause.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    // The parser stops after one document, so "{} x" leaves characters unused and is refused. Past
    // this check the stack holds exactly the one finished value that `release` needs.
    if (ec || used != text.size()) return std::nullopt;
    return parser.handler().st.release();
}

}  // namespace plugin::parse

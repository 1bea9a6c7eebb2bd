/*
 * Turns a dial movement into new settings: turn_choice finds the value the page shows, steps it
 * round the list and writes the result into a copy of the settings. None of these functions keeps
 * state or changes its input.
 */
#include "actions/dial_turn.hpp"

#include <algorithm>
#include <boost/json/object.hpp>

#include "parse/json_fields.hpp"

namespace plugin::actions {
namespace json = boost::json;

std::optional<std::string_view> shown_choice(const json::value& settings, std::string_view member,
                                             std::span<const std::string_view> values) {
    const json::object* o = parse::settings_object(settings);
    // The emptiness check also protects values.front() below.
    if (!o || values.empty()) return std::nullopt;
    const json::value* value = o->if_contains(member);
    const json::string* text = value ? value->if_string() : nullptr;
    if (text) {
        const auto it = std::find(values.begin(), values.end(), std::string_view(*text));
        // Returns the view from the list, not from the settings text, so the result does not
        // depend on the settings staying alive.
        if (it != values.end()) return *it;
    }
    return values.front();
}

// The list must not be empty, since its size is the divisor; turn_choice checks this first.
std::string_view step_choice(std::span<const std::string_view> steps, std::string_view from,
                             std::int32_t ticks) {
    const auto count = static_cast<std::int64_t>(steps.size());
    const auto it = std::find(steps.begin(), steps.end(), from);
    const std::int64_t index = it == steps.end() ? 0 : it - steps.begin();
    // The remainder of a negative number is negative in C++, hence the added count. With 4 steps,
    // index 1 and -3 ticks: -2 % 4 is -2, plus 4 gives 2, the third step.
    const std::int64_t to = ((index + ticks) % count + count) % count;
    return steps[static_cast<std::size_t>(to)];
}

json::value with_member(const json::value& settings, std::string_view member, json::value value) {
    const json::object* o = parse::settings_object(settings);
    json::object written = o ? *o : json::object{};
    written[member] = std::move(value);
    return written;
}

std::optional<json::value> turn_choice(const json::value& settings, std::string_view member,
                                       std::span<const std::string_view> values,
                                       std::span<const std::string_view> steps,
                                       std::int32_t ticks) {
    const auto shown = shown_choice(settings, member, values);
    if (!shown || steps.empty()) return std::nullopt;
    const std::string_view to = step_choice(steps, *shown, ticks);
    // A full lap, such as 3 ticks over 3 steps, ends on the same value, and DrawnKey::dial_rotate
    // then neither writes nor redraws.
    if (to == *shown) return std::nullopt;
    return with_member(settings, member, json::string(to));
}

}  // namespace plugin::actions

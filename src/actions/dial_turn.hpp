#pragma once

#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plugin::actions {

// The value of the choice `member` of `settings` (an object, or null read as empty) as its
// settings page shows it: the value when it is one of `values`, else the page's default, the
// first of them. None when the settings are not an object.
std::optional<std::string_view> shown_choice(const boost::json::value& settings,
                                             std::string_view member,
                                             std::span<const std::string_view> values);

// The value `ticks` steps on from `from` among `steps`, round: forwards for positive ticks,
// backwards for negative ones; a value that is not among them steps on from the first.
std::string_view step_choice(std::span<const std::string_view> steps, std::string_view from,
                             std::int32_t ticks);

// `settings` (an object, or null read as empty) with `member` set to `value`, the other members
// as they were: what a settings page writes when the player chooses `value`.
boost::json::value with_member(const boost::json::value& settings, std::string_view member,
                               boost::json::value value);

// The turn of a kind whose page has one choice, `member`, offering `values` (its default
// first), and whose dial steps through `steps`: the settings the page writes for the value the
// dial steps to from the one the page shows; none when the settings are not an object or the
// dial comes back to the value shown.
std::optional<boost::json::value> turn_choice(const boost::json::value& settings,
                                              std::string_view member,
                                              std::span<const std::string_view> values,
                                              std::span<const std::string_view> steps,
                                              std::int32_t ticks);

}  // namespace plugin::actions

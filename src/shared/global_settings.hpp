#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <map>
#include <optional>
#include <string>

namespace plugin::shared {

// The typed view of the global settings document that the companion server reads. Read it with
// HostLink::global_settings<GlobalSettings>(); a key that needs one member reads that member
// with HostLink::global_member.
struct GlobalSettings {
    // "tokens": client id -> pairing token. Unset, or not an object, reads as empty; entries
    // whose token is not a text are left out.
    std::map<std::string, std::string> tokens;
    // "grayscale"; unset when absent, null or not a boolean.
    std::optional<bool> grayscale;
};

// Reads the view leniently, member by member, so that one odd member never hides the pairing
// tokens. Fails only when `value` is not an object.
boost::system::result<GlobalSettings> tag_invoke(boost::json::try_value_to_tag<GlobalSettings>,
                                                 const boost::json::value& value);

}  // namespace plugin::shared

#pragma once

#include <boost/json/value.hpp>
#include <map>
#include <string>

namespace plugin::shared {

// The global settings' "tokens" member read as client id -> pairing token, leniently: a member
// that is not an object reads as empty, and entries whose token is not a text are left out, so
// that one odd entry never hides the others.
std::map<std::string, std::string> pairing_tokens(const boost::json::value& tokens);

}  // namespace plugin::shared

#pragma once

#include <cstdint>
#include <string>

namespace plugin::actions {

// Decimal text of `n` with a comma between groups of three digits: -1234567 gives "-1,234,567".
std::string group_thousands(std::int32_t n);

}  // namespace plugin::actions

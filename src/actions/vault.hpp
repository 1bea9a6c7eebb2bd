#pragma once

#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/result.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"

namespace plugin::actions {

// The vault counts of the inventory summary: the global settings entry "vault". Every field is
// required and a signed 32-bit integer.
struct Vault {
    std::int32_t vault = 0;
    std::int32_t glimmer = 0;
    std::int32_t shards = 0;
    std::int32_t bright_dust = 0;
};

// A vault key's settings: "item" names the count shown (none: the vault count).
struct VaultSettings {
    std::optional<std::string> item;
};

// The counts a vault key can show, in the order of the "item" values.
enum class VaultItem { vault, glimmer, dust, bright_dust, shards };

// Non-throwing conversions from JSON: a wrong JSON type, a missing field or a number that is not
// a signed 32-bit integer does not fit. Absent or null settings members are unset.
boost::system::result<Vault> tag_invoke(boost::json::try_value_to_tag<Vault>,
                                        const boost::json::value& value);
boost::system::result<VaultSettings> tag_invoke(boost::json::try_value_to_tag<VaultSettings>,
                                                const boost::json::value& value);

// The item named by an "item" value ("vault", "glimmer", "dust", "brightDust", "shards").
std::optional<VaultItem> vault_item(std::string_view name);

// The plugin file of an item's background. "dust" and "brightDust" have a picture each, under
// names that differ in more than letter case: a case-insensitive file system would make them one.
std::string vault_background(VaultItem item);

// The count an item shows; "dust" and "brightDust" both show the bright dust.
std::int32_t vault_count(const Vault& vault, VaultItem item);

// The key image of `item` (none: the vault count) over `vault`, with the away mark when `away`;
// none when the image cannot be encoded.
std::optional<std::string> vault_image(faces::DrawCaches& caches, const Vault& vault,
                                       VaultItem item, bool away);

// The strip of a vault dial: the picture of `item` (its key background, marked when `away`) and
// its count.
StripFace vault_strip(faces::DrawCaches& caches, const Vault& vault, VaultItem item, bool away);

// A vault key's draw: the count that the settings' "item" names, from the global "vault" entry,
// on the key or on its dial's strip; nothing without usable data, for settings that do not fit
// or an unknown item. A press does nothing, so the kind is a DrawnKey as it is.
std::unique_ptr<KeyDraw> begin_vault_draw(const DrawInput& in);

// A turn of a vault dial: the vault count and each currency in turn (vault, glimmer, bright dust,
// shards; "dust", which shows the bright dust too, stands where "brightDust" does), written into
// "item" as the settings page writes it.
std::optional<boost::json::value> turn_vault(const boost::json::value& settings,
                                             std::int32_t ticks);

}  // namespace plugin::actions

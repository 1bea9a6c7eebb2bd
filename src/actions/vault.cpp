/*
 * Reads the inventory counts and a key's chosen item, draws that count on a key or a dial's strip,
 * and steps the choice when the dial turns. For a draw, vault_item turns the stored name into the
 * enum value that selects both background and count. A turn works on the stored names instead and
 * returns new settings only when the choice changes.
 */
#include "actions/vault.hpp"

#include "actions/dial_turn.hpp"
#include "actions/group_thousands.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
#include "faces/strip_icon.hpp"
#include "parse/json_fields.hpp"
#include "text/text_line.hpp"

namespace plugin::actions {

namespace json = boost::json;

// read_optional accepts an absent or null field as unset, so the four tests at the end are what
// makes every field required.
boost::system::result<Vault> tag_invoke(json::try_value_to_tag<Vault>, const json::value& value) {
    const auto* o = value.if_object();
    if (!o) return parse::not_fitting();
    std::optional<std::int32_t> vault, glimmer, shards, dust;
    if (!parse::read_optional(*o, "vault", vault) ||
        !parse::read_optional(*o, "glimmer", glimmer) ||
        !parse::read_optional(*o, "shards", shards) ||
        !parse::read_optional(*o, "brightDust", dust) || !vault || !glimmer || !shards || !dust) {
        return parse::not_fitting();
    }
    // The values are matched by position and share one type, so this order must follow the fields
    // of Vault; a swap would still compile.
    return Vault{*vault, *glimmer, *shards, *dust};
}

boost::system::result<VaultSettings> tag_invoke(json::try_value_to_tag<VaultSettings>,
                                                const json::value& value) {
    const auto* o = parse::settings_object(value);
    VaultSettings settings;
    if (!o || !parse::read_optional(*o, "item", settings.item)) return parse::not_fitting();
    return settings;
}

// Names match exactly, letter case included. An unknown name gives none instead of falling back to
// the vault count.
std::optional<VaultItem> vault_item(std::string_view name) {
    if (name == "vault") return VaultItem::vault;
    if (name == "glimmer") return VaultItem::glimmer;
    if (name == "dust") return VaultItem::dust;
    if (name == "brightDust") return VaultItem::bright_dust;
    if (name == "shards") return VaultItem::shards;
    return std::nullopt;
}

std::string vault_background(VaultItem item) {
    switch (item) {
        case VaultItem::vault:
            return "./images/vault/Vault.png";
        case VaultItem::glimmer:
            return "./images/vault/Glimmer.png";
        case VaultItem::dust:
            return "./images/vault/Dust.png";
        case VaultItem::bright_dust:
            return "./images/vault/BrightDust.png";
        case VaultItem::shards:
            return "./images/vault/Shards.png";
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return {};
}

std::int32_t vault_count(const Vault& vault, VaultItem item) {
    switch (item) {
        case VaultItem::vault:
            return vault.vault;
        case VaultItem::glimmer:
            return vault.glimmer;
        case VaultItem::dust:
        case VaultItem::bright_dust:
            return vault.bright_dust;
        case VaultItem::shards:
            return vault.shards;
    }
    return 0;
}

std::optional<std::string> vault_image(faces::DrawCaches& caches, const Vault& vault,
                                       VaultItem item, bool away) {
    auto canvas = faces::new_canvas_from_file(caches, vault_background(item));
    // The line is laid out before it is drawn because its measured width is needed to centre it.
    const auto line =
        text::make_text(group_thousands(vault_count(vault, item)), canvas.typeface, 28);
    text::draw_text(canvas, line, faces::center_x(line.width), 124, canvas.paint);
    return faces::finish_face(caches, canvas, away);
}

StripFace vault_strip(faces::DrawCaches& caches, const Vault& vault, VaultItem item, bool away) {
    return figure_strip(faces::strip_icon(caches, vault_background(item), away),
                        group_thousands(vault_count(vault, item)), "");
}

std::unique_ptr<KeyDraw> begin_vault_draw(const DrawInput& in) {
    const auto read = parse::read_record<VaultSettings>(in.settings);
    if (!read) return nullptr;
    const auto vault = in.host.global().member_as<Vault>("vault");
    if (!vault) return nullptr;
    // An unset "item" means the vault count, but a name that is set and unknown leaves `item`
    // empty, and nothing is drawn.
    const auto item = read->item ? vault_item(*read->item) : VaultItem::vault;
    if (!item) return nullptr;
    // The counts and the item are copied into the lambda, so the draw keeps the values read here;
    // the drawing caches are borrowed and must outlive it.
    return draw_with([&caches = in.caches.drawing, vault = *vault, item = *item, dial = in.dial(),
                      away = in.away] {
        if (dial) return std::optional<KeyFace>(strip_face(vault_strip(caches, vault, item, away)));
        return image_face(vault_image(caches, vault, item, away));
    });
}

namespace {

// The page's choices, its default first, and the dial's steps through them.
constexpr std::string_view vault_values[] = {"vault", "glimmer", "dust", "brightDust", "shards"};
// Leaves out "dust", which shows the same count as "brightDust": a step between the two would not
// change the number.
constexpr std::string_view vault_steps[] = {"vault", "glimmer", "brightDust", "shards"};

}  // namespace

std::optional<json::value> turn_vault(const json::value& settings, std::int32_t ticks) {
    auto shown = shown_choice(settings, "item", vault_values);
    if (!shown) return std::nullopt;
    // Must come before the step, since "dust" is not among vault_steps.
    if (*shown == "dust") shown = "brightDust";
    const std::string_view to = step_choice(vault_steps, *shown, ticks);
    // Compared after the mapping above, so a stored "dust" whose turn ends on "brightDust" stays
    // as it is and nothing is written.
    if (to == *shown) return std::nullopt;
    return with_member(settings, "item", json::string(to));
}

}  // namespace plugin::actions

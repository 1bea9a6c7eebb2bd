"""The bundled profiles: a ready-made deck of Vorn keys for each kind of device, made from the
description in plugin/profiles.json (see plugin/profiles.cmake for its form).

Writes, each only when its bytes differ from what is there:
  --profiles-dir DIR  DIR/NAME.streamDeckProfile for each profile (other such files are removed)
  --manifest FILE     the entries of the manifest's "Profiles", laid out as manifest.json is
  --header FILE       the C++ header of the profiles' names by device type (actions/profiles.hpp)
and with --page-folder UUID prints the name of the folder of a profile page of that UUID.

A .streamDeckProfile is a zip holding one folder, PROFILE-UUID.sdProfile/, with the profile's
manifest.json and, under Profiles/, one folder a page named from the page's UUID (page_folder),
holding the page's manifest.json: for each controller ("Keypad", and "Encoder" on a device with
dials) the actions placed on it by "column,row". Every UUID is derived from the profile's name
(UUID version 5), and every entry is stored with a fixed time, so that a build makes the same
bytes every time and on every platform.
"""

import argparse
import io
import json
import os
import re
import sys
import uuid
import zipfile

PLUGIN_UUID = "com.vorn.streamdeck"
# The namespace of every UUID the profiles hold.
NAMESPACE = uuid.uuid5(uuid.NAMESPACE_DNS, PLUGIN_UUID)
# The digits of a page folder's name: 0-9, then A-T, V and W (no U).
FOLDER_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTVW"
# The earliest time a zip entry can hold.
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)
# The dials of a device with dials are its "Encoder" controller, one row.
DIAL_ROW = 0


class DescriptionError(Exception):
    pass


def page_folder(page_uuid):
    """The folder of the profile page `page_uuid`: its 128 bits read 5 at a time as digits of
    FOLDER_DIGITS (the last group of 3 bits padded with zeros on the right), then "Z"."""
    bits = uuid.UUID(page_uuid).int
    digits = []
    for i in range(26):
        shift = 128 - 5 * (i + 1)
        group = bits >> shift if shift >= 0 else bits << -shift
        digits.append(FOLDER_DIGITS[group & 31])
    return "".join(digits) + "Z"


def derived_uuid(*names):
    return str(uuid.uuid5(NAMESPACE, "/".join(names)))


def fail(where, message):
    raise DescriptionError(f"plugin/profiles.json, {where}: {message}")


def read_kinds(kinds):
    """The kinds of the table by their ID (the part of the UUID after the plugin's)."""
    prefix = PLUGIN_UUID + "."
    return {kind["UUID"][len(prefix):]: kind for kind in kinds}


def check_key(name, key, kinds):
    where = f'key "{name}"'
    if not isinstance(key, dict) or set(key) - {"kind", "settings"}:
        fail(where, 'holds members other than "kind" and "settings"')
    if key.get("kind") not in kinds:
        fail(where, f'"kind" {key.get("kind")!r} is not a kind of plugin/kinds.json')
    if not isinstance(key.get("settings", {}), dict):
        fail(where, '"settings" is not an object')


def check_profile(profile, keys, kinds):
    where = f'profile {profile.get("file")!r}'
    known = {"file", "device", "deviceType", "model", "keypad", "dials"}
    if set(profile) - known:
        fail(where, f"unknown members {sorted(set(profile) - known)}")
    if not re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", str(profile.get("file"))):
        fail(where, '"file" is not a name in lower case, digits and "-"')
    for member in ("device", "model"):
        if not isinstance(profile.get(member), str) or not profile[member]:
            fail(where, f'"{member}" is not a text')
    device_type = profile.get("deviceType")
    if not isinstance(device_type, int) or isinstance(device_type, bool) or device_type < 0:
        fail(where, '"deviceType" is not a whole number')
    rows = profile.get("keypad")
    if not isinstance(rows, list) or not rows or not all(isinstance(r, list) and r for r in rows):
        fail(where, '"keypad" is not a list of rows of keys')
    if len({len(row) for row in rows}) != 1:
        fail(where, "the rows of the keypad differ in length")
    dials = profile.get("dials", [])
    if not isinstance(dials, list):
        fail(where, '"dials" is not a list')
    for controller, cells in (("Keypad", [c for row in rows for c in row]), ("Encoder", dials)):
        for cell in cells:
            if cell is None:
                continue
            if cell not in keys:
                fail(where, f"{cell!r} is not one of the keys")
            kind = keys[cell]["kind"]
            if controller not in kinds[kind].get("Controllers", []):
                fail(where, f'{cell!r}: the kind {kind} is not offered on the {controller}')


def read_description(description, kinds_table):
    kinds = read_kinds(kinds_table)
    if not isinstance(description, dict) or set(description) != {"keys", "profiles"}:
        fail("the top", 'is not an object of "keys" and "profiles"')
    keys = description["keys"]
    for name, key in keys.items():
        check_key(name, key, kinds)
    profiles = description["profiles"]
    for profile in profiles:
        check_profile(profile, keys, kinds)
    for member in ("file", "deviceType"):
        values = [profile[member] for profile in profiles]
        if len(values) != len(set(values)):
            fail("the profiles", f'two profiles have the same "{member}"')
    return keys, profiles, kinds


def placed_action(profile, controller, position, key, kinds):
    kind = kinds[key["kind"]]
    return {
        "ActionID": derived_uuid("profile", profile["file"], "page", "1", controller, position),
        "LinkedTitle": True,
        "Name": kind["Name"],
        "Settings": key.get("settings", {}),
        "State": 0,
        "States": [{} for _ in kind["States"]],
        "UUID": kind["UUID"],
    }


def page_manifest(profile, keys, kinds):
    keypad = {}
    for row, cells in enumerate(profile["keypad"]):
        for column, cell in enumerate(cells):
            if cell is not None:
                position = f"{column},{row}"
                keypad[position] = placed_action(profile, "Keypad", position, keys[cell], kinds)
    controllers = [{"Actions": keypad, "Type": "Keypad"}]
    if "dials" in profile:
        encoder = {}
        for column, cell in enumerate(profile["dials"]):
            if cell is not None:
                position = f"{column},{DIAL_ROW}"
                encoder[position] = placed_action(profile, "Encoder", position, keys[cell], kinds)
        controllers.append({"Actions": encoder, "Type": "Encoder"})
    return {"Controllers": controllers}


def to_json(document):
    return (json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n").encode()


def profile_zip(profile, keys, kinds):
    """The bytes of the profile's .streamDeckProfile."""
    profile_uuid = derived_uuid("profile", profile["file"]).upper()
    page_uuid = derived_uuid("profile", profile["file"], "page", "1")
    top = f"{profile_uuid}.sdProfile/"
    manifest = {
        "Device": {"Model": profile["model"], "UUID": ""},
        "Name": "Vorn",
        "Pages": {"Current": page_uuid, "Default": page_uuid, "Pages": [page_uuid]},
        "Version": "2.0",
    }
    page = f"{top}Profiles/{page_folder(page_uuid)}/"
    entries = [
        (top, None),
        (f"{top}manifest.json", to_json(manifest)),
        (f"{top}Profiles/", None),
        (page, None),
        (f"{page}manifest.json", to_json(page_manifest(profile, keys, kinds))),
    ]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as archive:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, ENTRY_TIME)
            entry.create_system = 3
            if data is None:
                entry.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(entry, b"")
            else:
                entry.external_attr = 0o100644 << 16
                archive.writestr(entry, data)
    return out.getvalue()


def manifest_entries(profiles):
    entries = []
    for profile in profiles:
        members = [
            ("Name", f"profiles/{profile['file']}"),
            ("DeviceType", profile["deviceType"]),
            ("Readonly", False),
            ("DontAutoSwitchWhenInstalled", True),
            ("AutoInstall", False),
        ]
        lines = ",\n".join(f"      {json.dumps(k)}: {json.dumps(v)}" for k, v in members)
        entries.append("    {\n" + lines + "\n    }")
    return ",\n".join(entries)


def header(profiles):
    rows = "\n".join(f'    {{{p["deviceType"]}, "profiles/{p["file"]}"}},  // {p["device"]}'
                     for p in profiles)
    return f"""// The bundled profiles by device type, made by the build from plugin/profiles.json (see
// plugin/profiles.cmake): change the description, not this file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plugin::actions::profiles {{

// A profile of the plugin folder for the devices of one type (the host's device "type"): its
// name as the manifest's "Profiles" lists it and switchToProfile names it.
struct BundledProfile {{
    std::int64_t device_type;
    std::string_view name;
}};

inline constexpr std::array<BundledProfile, {len(profiles)}> bundled{{{{
{rows}
}}}};

}}  // namespace plugin::actions::profiles
""".encode()


def write_if_changed(path, data):
    try:
        with open(path, "rb") as present:
            if present.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--description")
    parser.add_argument("--kinds")
    parser.add_argument("--profiles-dir")
    parser.add_argument("--manifest")
    parser.add_argument("--header")
    parser.add_argument("--page-folder")
    args = parser.parse_args()
    if args.page_folder:
        print(page_folder(args.page_folder))
        return 0
    with open(args.description, encoding="utf-8") as d, open(args.kinds, encoding="utf-8") as k:
        try:
            keys, profiles, kinds = read_description(json.load(d), json.load(k))
        except DescriptionError as error:
            print(error, file=sys.stderr)
            return 1
    if args.profiles_dir:
        made = set()
        for profile in profiles:
            name = f"{profile['file']}.streamDeckProfile"
            write_if_changed(os.path.join(args.profiles_dir, name), profile_zip(profile, keys, kinds))
            made.add(name)
        for name in os.listdir(args.profiles_dir):
            if name.endswith(".streamDeckProfile") and name not in made:
                os.remove(os.path.join(args.profiles_dir, name))
    if args.manifest:
        write_if_changed(args.manifest, manifest_entries(profiles).encode())
    if args.header:
        write_if_changed(args.header, header(profiles))
    return 0


if __name__ == "__main__":
    sys.exit(main())

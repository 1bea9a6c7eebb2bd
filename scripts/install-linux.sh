#!/usr/bin/env bash
# Installs the plugin for a Linux host that runs Stream Deck plugins (OpenDeck): copies a plugin
# folder built on Linux into the host's plugin folder, replacing an older copy whole. Restart the
# host afterwards.
#
#   scripts/install-linux.sh [PLUGIN_FOLDER [PLUGINS_DIR]]
#
# PLUGIN_FOLDER defaults to the release build's folder (build it with scripts/run.sh), PLUGINS_DIR
# to ~/.config/opendeck/plugins (or $XDG_CONFIG_HOME/opendeck/plugins). A host installed another
# way (Flatpak, for one) keeps its plugins elsewhere: name that folder as PLUGINS_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=com.vorn.streamdeck.sdPlugin
folder=${1:-$root/build/release/$name}
plugins=${2:-${XDG_CONFIG_HOME:-$HOME/.config}/opendeck/plugins}

linux_manifest=$folder/manifest.linux.json
if [ ! -f "$folder/manifest.json" ] || [ ! -f "$linux_manifest" ]; then
  echo "install: $folder is not a plugin folder built on Linux (no manifest.linux.json)" >&2
  exit 1
fi
executable=$(sed -n 's/.*"CodePathLin": *"\([^"]*\)".*/\1/p' "$linux_manifest")
if [ -z "$executable" ] || [ ! -x "$folder/$executable" ]; then
  echo "install: the executable named by manifest.linux.json is missing from $folder" >&2
  exit 1
fi

# Copied beside the old copy first, so a failed copy leaves the old one working.
mkdir -p "$plugins"
fresh=$(mktemp -d "$plugins/.$name.XXXXXX")
trap 'rm -rf "$fresh"' EXIT
(cd "$folder" && tar --exclude=./cache --exclude=./logs -cf - .) | (cd "$fresh" && tar -xpf -)
chmod 755 "$fresh"
rm -rf "${plugins:?}/$name"
mv "$fresh" "$plugins/$name"
trap - EXIT
echo "install: $plugins/$name (restart the host to load it)"

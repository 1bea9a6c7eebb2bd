#!/usr/bin/env bash
# Makes, once per machine, a bare root of Debian's next release (debootstrap's minbase: the C
# library and the base tools, none of the libraries the plugin links) in the cache folder, and
# prints its path. The test command starts the Linux executable there, as on a system that has
# nothing installed for it. Needs root; the archive is the one the machine's own apt sources name.
#
#   scripts/bare-root.sh
set -euo pipefail
release=trixie
cache=${VORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorn-streamdeck}
root=$cache/bare-root-$release
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

# The address of the machine's main Debian archive: the first source whose suites name this
# machine's release without a suffix (not its security or updates archive).
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v want="$codename" '
        function flush() { if (types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" want "( |$)")) print uris; types = suites = uris = "" }
        /^[[:space:]]*$/ { flush(); next }
        tolower($1) == "types:" { $1 = ""; types = $0 }
        tolower($1) == "suites:" { $1 = ""; suites = $0 }
        tolower($1) == "uris:" { uris = $2 }
        END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -E 's/\[[^]]*\]//' "$f" | awk -v want="$codename" '$1 == "deb" && $3 == want { print $2 }'
    done
  } | head -1
)
if [ -z "$mirror" ]; then
  echo "bare-root: no $codename archive among the machine's apt sources" >&2
  exit 1
fi

rm -rf "$root.partial"
mkdir -p "$cache"
echo "bare-root: debootstrap --variant=minbase $release from $mirror" >&2
debootstrap --variant=minbase "$release" "$root.partial" "$mirror" >"$cache/bare-root.log" 2>&1 || {
  tail -20 "$cache/bare-root.log" >&2
  exit 1
}
# The plugin connects to "localhost"; a bare root has no hosts file of its own.
printf '127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n' >"$root.partial/etc/hosts"
rm -rf "$root"
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"

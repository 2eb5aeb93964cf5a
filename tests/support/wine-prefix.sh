#!/usr/bin/env bash
# Prefixes made by Wine itself, for the runs of SETUP.EXE and the Windows
# tests under Wine. Wine takes some 15 s and 600 MB to lay one out, so it is
# made once per template folder (again only when Wine's version changes) and
# every run gets a copy of its own: runs never share a prefix, and none of
# them touches ~/.wine or the home of whoever runs the tests.
#
#   wine-prefix.sh TEMPLATE DEST HOME
#
# lays out TEMPLATE when needed, copies its prefix to DEST (which must not
# exist) and points the copy's user folders (Desktop, Documents, ...) at HOME,
# which is made when missing. Sourced, it defines wine_prefix_template and
# wine_prefix_copy.

# TEMPLATE/prefix, made by wineboot with TEMPLATE/home as its home. The home
# has a Desktop folder, as a person's has: Wine links the prefix's Desktop to
# it, where it would otherwise link the home itself. Mono and Gecko are not
# asked for: a prefix without them is a whole prefix, and their installers
# would wait for a click. Made under a lock, so that runs started at once make
# it once; made again when Wine or this layout changes.
wine_prefix_template() {
  local template=$1 version
  version=$(wine --version) || { echo "wine-prefix.sh: wine is missing (scripts/install-deps.sh installs it)" >&2; return 1; }
  version="$version, home with a Desktop"
  mkdir -p "$template"
  (
    flock 9
    [ -f "$template/prefix/user.reg" ] && [ "$(cat "$template/version" 2>/dev/null)" = "$version" ] && exit 0
    rm -rf "$template/prefix" "$template/home" "$template/version"
    mkdir -p "$template/home/Desktop"
    if ! env HOME="$template/home" WINEPREFIX="$template/prefix" WINEARCH=win32 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" XDG_DATA_HOME="$template/home/.local/share" \
        XDG_CONFIG_HOME="$template/home/.config" XDG_CACHE_HOME="$template/home/.cache" \
        DISPLAY= wineboot --init >"$template/wineboot.log" 2>&1; then
      echo "wine-prefix.sh: wineboot failed to lay out $template/prefix; its output:" >&2
      cat "$template/wineboot.log" >&2
      exit 1
    fi
    # The prefix is whole once its server has written the registry out.
    env HOME="$template/home" WINEPREFIX="$template/prefix" wineserver --wait
    [ -f "$template/prefix/user.reg" ] || { echo "wine-prefix.sh: wineboot made no user.reg in $template/prefix" >&2; exit 1; }
    echo "$version" >"$template/version"
  ) 9>"$template/.lock"
}

# A copy of the template's prefix at DEST whose user folders point at HOME.
# Wine links them to the home that laid the prefix out; left so, a run would
# write through them into the template's home, shared by every copy.
wine_prefix_copy() {
  local template=$1 dest=$2 home=$3 link target
  [ -e "$dest" ] && { echo "wine-prefix.sh: $dest exists already" >&2; return 1; }
  mkdir -p "$(dirname "$dest")" && cp -a "$template/prefix" "$dest" || return 1
  mkdir -p "$home"
  for link in "$dest"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    target=$(readlink "$link")
    case $target in
      "$template/home") ln -sfn "$home" "$link" ;;
      "$template/home/"*) mkdir -p "$home/${target#"$template/home/"}" && ln -sfn "$home/${target#"$template/home/"}" "$link" ;;
    esac
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  [ $# -eq 3 ] || { echo "usage: wine-prefix.sh TEMPLATE DEST HOME" >&2; exit 2; }
  wine_prefix_template "$1"
  wine_prefix_copy "$1" "$2" "$3"
fi

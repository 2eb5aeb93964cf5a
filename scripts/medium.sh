#!/usr/bin/env bash
# Builds the distribution medium: dist/medium/ with the program's five files,
# a self-contained setup and SETUP.EXE, the same program for Windows;
# dist/kestu-medium.tar.gz of that folder, and dist/kestu-medium.zip for
# Windows users, the same folder without setup (an ELF program is of no use
# on Windows).
#
# setup carries FLTK and the C++ run-time, and is built in a minimal Debian 11
# root so that it needs no glibc newer than Debian 11's: a program built
# against a glibc runs with that glibc or any later one. The root is laid out
# once with debootstrap (root's work: sudo) and kept in $KESTU_MEDIUM_CACHE
# (default ~/.cache/kestu-medium) with the packages it downloaded; it gets
# only the packages `scripts/install-deps.sh --medium` names; SETUP.EXE is
# built there too, with Debian 11's mingw-w64. The project is
# mounted in it read-only, the build folder build-medium/ read-write, and the
# mounts are undone however the script ends.
#
# The script refuses a setup that needs a newer glibc symbol than Debian 11's
# or any library beyond the X11 client libraries every X desktop has
# (scripts/setup-needs.sh), a SETUP.EXE that asks more than a bare Windows 7
# SP1 has (scripts/setup-exe-needs.sh), and a tarball of 1.0 MB or more. It prints setup's size and the newest glibc
# symbol it needs, SETUP.EXE's size and the DLLs it imports, and the sizes of
# the tarball and the zip.
#
# The same tree gives the same bytes. With --check-reproducible the script
# proves it: it builds setup and the medium's files a second time in a new
# build folder in the same root, assembles the medium again, and fails
# unless the two tarballs and the two zips are identical.
set -euo pipefail
cd "$(dirname "$0")/.."
check_reproducible=no
case "${1:-}" in
  "") ;;
  --check-reproducible) check_reproducible=yes ;;
  *) echo "usage: scripts/medium.sh [--check-reproducible]" >&2; exit 2 ;;
esac
project=$(pwd)

suite=bullseye  # Debian 11, the oldest desktop the medium is made for
largest_tarball=1000000

cache=${KESTU_MEDIUM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestu-medium}
root=$cache/$suite
archives=$cache/archives  # downloaded packages, kept for the next root
build=$project/build-medium

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
in_root() { as_root chroot "$root" env LC_ALL=C "$@"; }
# The same, as the user running this script, so that build-medium/ stays theirs.
as_user_in_root() { as_root chroot --userspec="$(id -u):$(id -g)" "$root" env HOME=/tmp LC_ALL=C "$@"; }

# Every mount in the root (or in a root half laid out), innermost first; none
# may outlive the script.
unmount_all() {
  local mounts
  mounts=$(awk -v r="$root" 'index($2, r "/") == 1 || index($2, r ".part/") == 1 {print $2}' /proc/self/mounts |
    sort -r)
  [ -z "$mounts" ] || printf '%s\n' "$mounts" | while read -r m; do as_root umount -l "$m" || true; done
}
# 1234567 -> 1,234,567
thousands() { sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$1"; }

lay_out_root() {
  [ -f "$root/.kestu-medium-root" ] && return 0
  as_root sh -c 'command -v debootstrap' >/dev/null || scripts/install-deps.sh
  unmount_all
  local mirror
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "medium: laying out a minimal Debian 11 root to build in ($root; once, a few minutes)"
  mkdir -p "$cache"
  as_root mkdir -p "$archives/partial"
  as_root rm -rf "$root.part"
  if ! as_root debootstrap --variant=minbase --cache-dir="$archives" "$suite" "$root.part" "$mirror" \
    >"$cache/debootstrap.log" 2>&1; then
    echo "medium: debootstrap of a minimal Debian 11 failed; the end of its log ($cache/debootstrap.log):" >&2
    tail -n 15 "$cache/debootstrap.log" >&2
    exit 1
  fi
  # apt empties its archive after installing unless told to keep the packages.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' |
    as_root tee "$root.part/etc/apt/apt.conf.d/90keep-packages" >/dev/null
  # A root that is laid out again when lost needs no fsync after every file dpkg writes.
  echo force-unsafe-io | as_root tee "$root.part/etc/dpkg/dpkg.cfg.d/unsafe-io" >/dev/null
  as_root mkdir -p "$root.part/src" "$root.part/build"
  as_root touch "$root.part/.kestu-medium-root"
  as_root mv "$root.part" "$root"
}

lay_out_root
trap unmount_all EXIT
trap 'exit 1' INT TERM HUP
unmount_all

# Builds setup, SETUP.EXE (in windows/) and the medium's files in the root, in
# the host's build folder $1 mounted at /build: the same path in the root for
# every build, so that no folder's name gets into the programs. Sets needs:
# what setup asks of the machine (scripts/setup-needs.sh), and exe_needs:
# what SETUP.EXE asks of Windows (scripts/setup-exe-needs.sh).
build_in_root() {
  local folder=$1
  # A build folder made elsewhere (the host's own compiler, another path) is no use here.
  mkdir -p "$folder"
  if [ -f "$folder/CMakeCache.txt" ] && ! grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=/src' "$folder/CMakeCache.txt"; then
    rm -rf "$folder" && mkdir -p "$folder"
  fi
  as_root mount -t proc proc "$root/proc"
  as_root mount --bind "$project" "$root/src"
  as_root mount -o remount,bind,ro "$root/src"
  as_root mount --bind "$folder" "$root/build"
  as_root mount --bind "$archives" "$root/var/cache/apt/archives"

  if ! in_root /src/scripts/install-deps.sh --medium >"$cache/install.log" 2>&1; then
    echo "medium: the build packages did not install in $root; the end of the log ($cache/install.log):" >&2
    tail -n 15 "$cache/install.log" >&2
    exit 1
  fi
  as_user_in_root cmake -G Ninja -S /src -B /build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_GUI=ON \
    -DKESTU_STATIC_FLTK=ON -DBUILD_TESTING=OFF >/dev/null
  as_user_in_root ninja -C /build -j"$(nproc)" setup medium
  as_user_in_root strip -o /build/setup.stripped /build/installer/setup
  # SETUP.EXE optimised as setup is; the link strips it (installer/CMakeLists.txt).
  as_user_in_root cmake -G Ninja -S /src -B /build/windows -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=/src/cmake/toolchain-i686-w64-mingw32.cmake -DBUILD_TESTING=OFF >/dev/null
  as_user_in_root ninja -C /build/windows -j"$(nproc)" setup_exe

  # What the program asks of the machine it runs on, read with the root's own binutils.
  needs=$(in_root /src/scripts/setup-needs.sh /build/setup.stripped) || {
    echo "medium: refused: setup asks more than a desktop since Debian 11 has" >&2
    exit 1
  }
  exe_needs=$(in_root /src/scripts/setup-exe-needs.sh /build/windows/installer/SETUP.EXE) || {
    echo "medium: refused: SETUP.EXE asks more than a bare Windows 7 SP1 has" >&2
    exit 1
  }
  unmount_all
}

# The medium from build folder $1 in folder $2: $2/medium/ with the program's
# files, setup and SETUP.EXE, $2/kestu-medium.tar.gz of that folder and
# $2/kestu-medium.zip of it without setup.
assemble() {
  local folder=$1 dist=$2
  rm -rf "$dist/medium" "$dist/kestu-medium.tar.gz" "$dist/kestu-medium.zip"
  mkdir -p "$dist/medium"
  cp "$folder"/medium/* "$dist/medium/"
  cp "$folder/setup.stripped" "$dist/medium/setup"
  cp "$folder/windows/installer/SETUP.EXE" "$dist/medium/SETUP.EXE"
  # The licence of the faces both programs carry goes with them.
  cp platform/vcl/fltk/faces/fonts-license.txt "$dist/medium/"
  # The same bytes from the same tree: no owner, time, order, permission mask
  # or archive format of this machine in the archive, no name or time in the
  # gzip header.
  tar --format=gnu --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 --mode=u=rwX,go=rX \
    -C "$dist" -cf - medium | gzip -9n >"$dist/kestu-medium.tar.gz"
  # The same for the zip, written by Python's zipfile, which takes every
  # field from us (zip(1) takes times in the local zone, modes from the disk
  # and adds extra fields of the machine's): the entries in name order, each
  # dated 1980-01-01 (the earliest date a zip can hold), a plain file
  # readable by all, no extra fields.
  (cd "$dist" && find medium -type f ! -name setup | LC_ALL=C sort | python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "x") as archive:
    for name in sys.stdin.read().split("\n")[:-1]:
        entry = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        entry.create_system = 3
        entry.external_attr = 0o100644 << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(name, "rb") as file:
            archive.writestr(entry, file.read(), compresslevel=9)
' kestu-medium.zip)
}

build_in_root "$build"
assemble "$build" dist

setup_bytes=$(stat -c %s dist/medium/setup)
tarball_bytes=$(stat -c %s dist/kestu-medium.tar.gz)
echo "medium: dist/medium/setup $(thousands "$setup_bytes") bytes; $needs"
echo "medium: dist/medium/SETUP.EXE $(thousands "$(stat -c %s dist/medium/SETUP.EXE)") bytes; $exe_needs"
echo "medium: dist/kestu-medium.tar.gz $(thousands "$tarball_bytes") bytes"
echo "medium: dist/kestu-medium.zip $(thousands "$(stat -c %s dist/kestu-medium.zip)") bytes"
if [ "$tarball_bytes" -ge "$largest_tarball" ]; then
  echo "medium: the tarball is $tarball_bytes bytes, not under $largest_tarball" >&2
  exit 1
fi

# The check: setup and the medium's files built once more in a new build
# folder, at another time, and the medium assembled from them, byte for byte
# the same tarball.
if [ "$check_reproducible" = yes ]; then
  started=$SECONDS
  again=$project/build-medium-again
  rm -rf "$again"
  build_in_root "$again"
  assemble "$again" "$again/dist"
  for archive in kestu-medium.tar.gz kestu-medium.zip; do
    if ! cmp -s "dist/$archive" "$again/dist/$archive"; then
      echo "medium: not reproducible: a second build of this tree gives another $archive" \
        "($(thousands "$(stat -c %s "$again/dist/$archive")") bytes); the files that differ:" >&2
      diff -rq dist/medium "$again/dist/medium" >&2
      exit 1
    fi
  done
  rm -rf "$again"
  echo "medium: reproducible: a second build in a new folder gave the same bytes ($((SECONDS - started)) s)"
fi

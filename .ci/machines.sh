# Fresh Debian machines for the CI checks, each a minimal root of a Debian
# release (named by its suite: bullseye, bookworm or trixie; bookworm unless
# named) in a folder (debootstrap --variant=minbase, plus sudo, git and
# ca-certificates) entered with chroot, with the release's own package
# sources and a user "newcomer" who may use sudo. Sourced by fresh-machine.sh
# and stock-desktop.sh; needs root.
#
# Each release's minimal root is made once and kept as a tarball in
# $MACHINES_CACHE (default /tmp/fresh-machine-cache, shared with
# ../shared/fresh-machine.sh); downloaded packages are kept there too, so
# that a second run installs the same packages without fetching them again.
# Nothing else carries over from one machine to the next.

MACHINES_CACHE=${MACHINES_CACHE:-${FRESH_MACHINE_CACHE:-/tmp/fresh-machine-cache}}
machine_roots=()
machine_mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
machine_mirror=${machine_mirror:-http://deb.debian.org/debian}
machine_tarball() { echo "$MACHINES_CACHE/$1-minbase.tar"; }

# The mounts in folder $1, innermost first.
machine_mounts() { awk -v r="$1/" 'index($2, r) == 1 {print $2}' /proc/self/mounts | sort -r; }
# Undoes every mount in folder $1, also those a program run there made and
# left; fails if one stays.
machine_unmount() {
  local m
  machine_mounts "$1" | while read -r m; do umount -l "$m" 2>/dev/null; done
  [ -z "$(machine_mounts "$1")" ]
}
machine_cleanup() {
  local root
  for root in "${machine_roots[@]}"; do machine_unmount "$root"; done
  return 0
}
trap machine_cleanup EXIT

# The minimal root of release $1, laid out once.
machine_base() {
  local suite=$1 tarball work=$MACHINES_CACHE/build-root-$1
  tarball=$(machine_tarball "$suite")
  [ -f "$tarball" ] && return 0
  mkdir -p "$MACHINES_CACHE"
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  machine_unmount "$work" || return 1
  rm -rf "$work"
  if ! debootstrap --variant=minbase --include=sudo,git,ca-certificates "$suite" \
    "$work" "$machine_mirror" >"$MACHINES_CACHE/debootstrap-$suite.log" 2>&1; then
    echo "machines: debootstrap of a minimal $suite failed; the end of its log:" >&2
    tail -n 15 "$MACHINES_CACHE/debootstrap-$suite.log" >&2
    return 1
  fi
  (cd "$work" && tar -cf "$tarball.part" .) && mv "$tarball.part" "$tarball"
  rm -rf "$work"
}

# The package sources of release $1: the release, its updates and its security fixes.
machine_sources() {
  local security
  security=$(awk '/^URIs:.*security/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n%s\n\n' \
    "$machine_mirror" "$1" "$1" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  printf 'Types: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n%s\n' \
    "${security:-http://deb.debian.org/debian-security}" "$1" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
}

# A fresh machine of release $2 (default bookworm) in folder $1: the minimal
# root, the host's network settings, the release's package sources, /proc,
# /sys and /dev, and the user newcomer.
machine_new() {
  local root=$1 suite=${2:-bookworm}
  machine_base "$suite" || return 1
  machine_roots+=("$root")
  if ! machine_unmount "$root"; then
    echo "machines: $root still has mounts; it is left as it is" >&2
    return 1
  fi
  rm -rf "$root" && mkdir -p "$root" && tar -xf "$(machine_tarball "$suite")" -C "$root" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"  # sudo looks the host's name up
  rm -f "$root/etc/apt/sources.list"
  machine_sources "$suite" >"$root/etc/apt/sources.list.d/debian.sources"
  mkdir -p "$MACHINES_CACHE/apt-archives/partial"
  mkdir -p "$root/var/cache/apt/archives"
  mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
    mount --bind "$MACHINES_CACHE/apt-archives" "$root/var/cache/apt/archives" || return 1
  # apt empties its archive after installing unless told to keep the packages.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/90keep-packages"
  chroot "$root" bash -c 'useradd -m -s /bin/bash newcomer &&
    echo "newcomer ALL=(ALL) NOPASSWD:ALL" >/etc/sudoers.d/newcomer'
}

# Installs Debian packages on machine $1 as its administrator would.
machine_install() {
  local root=$1
  shift
  chroot "$root" bash -c "apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $*" \
    >"$root.install.log" 2>&1 && return 0
  echo "machines: installing $* on $root failed; the end of the log:" >&2
  tail -n 15 "$root.install.log" >&2
  return 1
}

# Runs a command as newcomer in its home folder on machine $1, its output in
# log $2; fails with a message naming the command and the end of its log.
machine_run() {
  local root=$1 log=$2 command=$3 rc=0
  chroot "$root" su - newcomer -c "$command" >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "machines: '$command' failed on $root with exit code $rc; the end of its log ($log):" >&2
    tail -n 40 "$log" >&2
  fi
  return "$rc"
}

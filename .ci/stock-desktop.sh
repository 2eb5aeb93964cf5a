#!/usr/bin/env bash
# The distribution medium on stock desktops of Debian 11, 12 and 13: each a
# fresh minimal root of that release (see machines.sh) with only the X11
# client libraries a desktop has, fontconfig with one font package (a
# different one on each), an X server (Xvfb) and xdotool; no compiler and no
# FLTK. The same tarball is unpacked in the user's home on each, setup is
# started from the unpacked folder with a new prefix (~/.wine), and an
# installation is completed through the window (install-check.sh, copied
# there and run as the user, by the keyboard): Install, OK to the new
# directory, Yes to the desktop icon, OK. Then the files on that machine are
# checked from here: the program files (media/medium-files.txt) against the
# tarball's own, the four shortcuts (read back by lnkinfo), Merge.bat, and
# the desktop entries published for the shortcuts (read by
# desktop-file-validate).
#   .ci/stock-desktop.sh MEDIUM_TARBALL [SUITE...]
# SUITE: bullseye, bookworm or trixie (default: all three, one after the
# other, in $STOCK_DESKTOP_ROOT-SUITE). Needs root. Prints
# 'stock desktop SUITE: rc=N' for each and 'stock desktop: rc=N' last.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/machines.sh"
tarball=${1:?the medium tarball}
shift
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bullseye bookworm trixie)
base=${STOCK_DESKTOP_ROOT:-/tmp/stock-desktop}

desktop_packages=(libx11-6 libxft2 libfontconfig1 fontconfig libxinerama1 libxcursor1 libxfixes3
  libxrender1 libxext6 xvfb xdotool)
# One font package per desktop: the default of minimal desktops, metric
# stand-ins for the layout's faces, and the faces of newer desktops.
desktop_fonts() {
  case $1 in
    bullseye) echo fonts-dejavu-core ;;
    bookworm) echo fonts-liberation ;;
    trixie) echo fonts-noto-core ;;
    *) return 1 ;;
  esac
}
for suite in "${suites[@]}"; do
  desktop_fonts "$suite" >/dev/null || { echo "stock desktop: no desktop of release '$suite' is known here" >&2; exit 2; }
done

# The medium's own files, to compare what was installed against.
medium=$(mktemp -d /tmp/stock-desktop-medium-XXXXXX)
trap 'machine_cleanup; rm -rf "$medium"' EXIT
tar -xzf "$tarball" -C "$medium" || { echo "stock desktop: the tarball $tarball does not unpack"; exit 1; }

# One release's desktop in folder $1 ($2: its suite); says what failed.
desktop_check() {
  local root=$1 suite=$2
  fail() { echo "stock desktop $suite: $*" >&2; return 1; }
  machine_new "$root" "$suite" || { fail "no fresh machine"; return 1; }
  machine_install "$root" "${desktop_packages[@]}" "$(desktop_fonts "$suite")" ||
    { fail "the desktop's packages did not install"; return 1; }
  # A stock desktop: none of what building the program takes.
  local tool
  for tool in cc gcc g++ c++ clang; do
    chroot "$root" sh -c "command -v $tool" >/dev/null && { fail "the machine has a compiler ($tool)"; return 1; }
  done
  chroot "$root" sh -c 'ls /usr/lib/*/libfltk* 2>/dev/null' | grep -q . && { fail "the machine has FLTK"; return 1; }
  echo "stock desktop $suite: $(chroot "$root" ldd --version | head -n 1); $(desktop_fonts "$suite"):" \
    "Times New Roman is $(chroot "$root" fc-match -f '%{family[0]}' 'Times New Roman')," \
    "Arial $(chroot "$root" fc-match -f '%{family[0]}' Arial)"

  tar -xzf "$tarball" -C "$root/home/newcomer" || { fail "the tarball $tarball does not unpack"; return 1; }
  chroot "$root" chown -R newcomer: /home/newcomer

  cp "$here/install-check.sh" "$here/../tests/support/window-texts.sh" "$root/home/newcomer/" &&
    chroot "$root" chown newcomer: /home/newcomer/install-check.sh /home/newcomer/window-texts.sh ||
    { fail "install-check.sh could not be copied into the machine"; return 1; }
  machine_run "$root" "$root.log" 'bash install-check.sh' ||
    { fail "the installation through the window did not complete"; return 1; }
  cat "$root.log"

  # What the installation left on that machine, read from here.
  local c="$root/home/newcomer/.wine/drive_c" file link target group
  for file in $(grep -v '^#' "$here/../media/medium-files.txt"); do
    [ -f "$medium/medium/$file" ] || { fail "the medium has no $file"; return 1; }
    cmp -s "$medium/medium/$file" "$c/Kestu/$file" || { fail "$file was not installed as the medium holds it"; return 1; }
  done
  [ -d "$c/Kestu/merge" ] || { fail "no merge folder"; return 1; }
  printf 'xcopy /y/I a:\\*.dat C:\\Kestu\\merge\r\n' | cmp -s - "$c/Kestu/Merge.bat" ||
    { fail "Merge.bat does not hold its line"; return 1; }
  group="$c/windows/Start Menu/Programs/Kestu Graphics"
  for link in "$group/Read_me.lnk:C:\\Kestu\\Read_me.txt" "$group/PrintCal.lnk:C:\\Kestu\\PrintCal.txt" \
              "$group/Calendar.lnk:C:\\Kestu\\Calendar.exe" "$c/windows/desktop/Calendar.lnk:C:\\Kestu\\Calendar.exe"; do
    file=${link%%:C:*}
    target=${link#"$file:"}
    [ -f "$file" ] || { fail "no shortcut $file"; return 1; }
    [ "$(lnkinfo "$file" 2>/dev/null | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p')" = "$target" ] ||
      { fail "the shortcut $file does not point at $target"; return 1; }
  done
  # The shortcuts published to that user's desktop, read by desktop-file-validate
  # from here; and nothing of FLTK's in the home.
  local home="$root/home/newcomer" entry complaints
  for entry in "$home/.local/share/applications/wine/Programs/Kestu Graphics/"{Read_me,PrintCal,Calendar}.desktop \
               "$home/.local/share/desktop-directories/"{wine-wine,wine-Programs,"wine-Programs-Kestu Graphics"}.directory \
               "$home/Desktop/Calendar.desktop"; do
    [ -f "$entry" ] || { fail "no desktop entry $entry"; return 1; }
    complaints=$(desktop-file-validate "$entry" 2>&1) && [ -z "$complaints" ] ||
      { fail "desktop-file-validate on $entry: $complaints"; return 1; }
  done
  [ -e "$home/.fltk" ] && { fail "the run left FLTK's preferences in $home/.fltk"; return 1; }
  echo "stock desktop $suite: the program files, four shortcuts, Merge.bat and the desktop entries in place"
}

rc=0
for suite in "${suites[@]}"; do
  started=$SECONDS
  suite_rc=0
  desktop_check "$base-$suite" "$suite" || suite_rc=1
  echo "stock desktop $suite: rc=$suite_rc ($((SECONDS - started)) s)"
  [ "$suite_rc" -eq 0 ] || rc=1
done
echo "stock desktop: rc=$rc"
exit "$rc"

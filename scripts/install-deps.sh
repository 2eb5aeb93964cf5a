#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and making the
# medium need (with --medium: only what building the medium's setup and
# SETUP.EXE needs);
# quick when they are all there already. Nothing is taken from a package's
# recommendations (--no-install-recommends): every package used is named here.
set -euo pipefail

# Building the medium's setup and SETUP.EXE: all scripts/medium.sh installs in
# the Debian 11 root it builds in (`scripts/install-deps.sh --medium`).
medium_packages=(
  # The build: the compiler (binutils: strip and objdump), CMake with Ninja.
  g++ binutils cmake ninja-build
  # The real window: FLTK's headers and libraries (libfltk.a for the medium),
  # and the X11 client libraries' headers that linking FLTK statically needs.
  libfltk1.3-dev libx11-dev libxext-dev libxfixes-dev libxrender-dev libxcursor-dev
  libxinerama-dev libxft-dev libfontconfig-dev
  # The screen readers' bridge: ATK's and GLib's headers only, for the class
  # structures the window's accessible objects fill in. Nothing of them is
  # linked: the bridge's libraries are opened at run time where installed.
  libatk1.0-dev libglib2.0-dev
  # The faces the window carries: Liberation Serif and Sans (SIL Open Font
  # License), and fontTools' subsetter (pyftsubset), which cuts them to code
  # page 1252 at build time. Its python3 also writes the medium's zip.
  fonts-liberation2 python3-fonttools
  # The Windows build (cmake/toolchain-i686-w64-mingw32.cmake): the class
  # library and the program compiled for 32-bit Windows against the system's own
  # API, with windres and objdump for that target. The win32 thread model, so
  # that a program needs no winpthread DLL.
  g++-mingw-w64-i686-win32
)

packages=(
  "${medium_packages[@]}"
  # scripts/medium.sh lays out the root it builds the medium in; CI its machines.
  debootstrap
  # The hive reader's fuzzer: libFuzzer comes with clang and its run-time libraries.
  clang libclang-rt-dev
  # Wine runs SETUP.EXE and the Windows tests. They are 32-bit programs, and
  # Wine runs one only with its 32-bit loader, wine32 of the i386 architecture
  # (with libwine:i386, a dependency): Debian's wine64 alone cannot. None of
  # Wine's recommendations is needed: its fonts draw only Wine's own dialogs,
  # and the program draws with the faces it carries.
  wine wine32:i386
  # GoogleTest; its CMake package also names GoogleMock's libraries, which must exist.
  libgtest-dev libgmock-dev
  # The locale definitions (tr_TR) from which a test builds a Turkish locale of its own with localedef.
  locales
  # Independent readers of the .lnk files the tests check.
  liblnk-utils libimage-exiftool-perl
  # Independent readers of the desktop entries the shell publishes: the
  # validator of desktop-file-utils, and python3-xdg's freedesktop menu parser.
  desktop-file-utils python3-xdg
  # An independent check of the PNG icons we write: chunk CRCs, zlib stream, Adler-32.
  pngcheck
  # wrestool and icotool: independent readers of the icon resources of the programs we write.
  icoutils
  # file (libmagic): an independent look at what kind of program the sample calendar.exe is.
  file
  # End-to-end tests and the demo without a display:
  xvfb xauth          # a private X server; xauth gives xvfb-run's server its cookie
  xdotool             # keys and clicks as a person's
  x11-utils           # xprop, xwininfo, xdpyinfo: window properties and geometry
  x11-xserver-utils   # xrdb, to set the desktop's Xft.dpi
  imagemagick         # screenshots (import) and their crops
  tesseract-ocr tesseract-ocr-eng  # OCR of the window's texts, in English
  openbox             # a window manager, for frames, close boxes and the focus
  fluxbox             # a window manager that honours the dialog frame's Motif hints
  fonts-dejavu-core   # the only fonts of the end-to-end cases' DejaVu-only desktop
  # The screen reader's end of the end-to-end case: the accessibility bus
  # (at-spi-bus-launcher, at-spi2-registryd), the bridge the window loads, a
  # private session bus, and AT-SPI's client library for python3-gi.
  at-spi2-core libatk-bridge2.0-0 dbus-daemon gir1.2-atspi-2.0 python3-gi
  # Orca, the screen reader the Orca cases hear the window through (its
  # python modules, pyatspi among them, come as its dependencies), and
  # xkbcomp (x11-xkb-utils), with which it makes Insert its modifier key.
  orca x11-xkb-utils
  # The speech Orca sends its text to: speech-dispatcher, its espeak-ng
  # module and the synthesizer (espeak-ng, with its voices), its ALSA output
  # plugin, and ALSA's configuration, which defines the null device the
  # cases speak into on a machine without sound.
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng speech-dispatcher-audio-plugins libasound2-data
)
case "${1:-}" in
  --medium) packages=("${medium_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/install-deps.sh [--medium]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# A package of another architecture (wine32:i386) comes only from a machine
# that takes that architecture's packages; apt reads their lists after this.
for package in "${missing[@]}"; do
  architecture=${package#*:}
  [ "$architecture" != "$package" ] && [ "$architecture" != "$(dpkg --print-architecture)" ] || continue
  dpkg --print-foreign-architectures | grep -qx "$architecture" || $sudo dpkg --add-architecture "$architecture"
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

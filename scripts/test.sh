#!/usr/bin/env bash
# Builds everything and runs the whole test suite (unit, headless and
# end-to-end tests under Xvfb), and builds what the Windows build has (the
# class library, the program and SETUP.EXE, whose imports it checks, in
# build-windows/) and runs its tests under Wine. With --sanitize, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own, and
# leaves the Windows build out.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
# The end-to-end cases of SETUP.EXE under Wine find it here (built below,
# before the tests run); without the Windows build they skip.
flags=(-DKESTU_SETUP_EXE="$PWD/build-windows/installer/SETUP.EXE")
windows=yes
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DKESTU_SANITIZE=ON -DKESTU_SETUP_EXE=)
  windows=no
fi

scripts/install-deps.sh
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTU_GUI=ON "${flags[@]}" >/dev/null
ninja -C "$build" -j"$(nproc)"
if [ "$windows" = yes ]; then
  # The same sources for 32-bit Windows: a change that compiles only over our layer fails here.
  cmake -G Ninja -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake >/dev/null
  ninja -C build-windows -j"$(nproc)"
  # SETUP.EXE imports only what a bare Windows 7 SP1 has, and asks for no administrator.
  # The test programs beside it are not shipped: their imports are not checked.
  scripts/setup-exe-needs.sh build-windows/installer/SETUP.EXE
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
if [ "$windows" = yes ]; then
  # The class library's and the installer's headless tests over the real API, under Wine.
  ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
fi

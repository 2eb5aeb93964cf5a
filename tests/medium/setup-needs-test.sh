#!/usr/bin/env bash
# scripts/setup-needs.sh on a table of programs described by what objdump
# would print of them, then on this build's own setup.
#   setup-needs-test.sh SETUP_NEEDS SETUP
set -uo pipefail
check=${1:?scripts/setup-needs.sh}
setup=${2:?a setup built here}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# An objdump that prints a case's headers (-p) and dynamic symbols (-T).
cat >"$work/objdump" <<'EOS'
#!/bin/sh
case $1 in
  -p) for l in $CASE_NEEDED; do printf '  NEEDED               %s\n' "$l"; done ;;
  -T) for s in $CASE_SYMBOLS; do
        printf '0000000000000000      DF *UND*\t0000000000000000 (%s) %s\n' "${s%%:*}" "${s#*:}"
      done ;;
esac
EOS
chmod +x "$work/objdump"

x11='libX11.so.6 libXft.so.2 libfontconfig.so.1 libXinerama.so.1 libXcursor.so.1 libXfixes.so.3 libXrender.so.1 libXext.so.6'
glibc='libpthread.so.0 libdl.so.2 libm.so.6 libc.so.6 ld-linux-x86-64.so.2'
old='GLIBC_2.2.5:memcpy GLIBC_2.29:pow GLIBC_2.3.4:__memcpy_chk GLIBC_2.4:__stack_chk_fail'

# name | libraries | symbols (VERSION:NAME) | exit code | what it says (a fixed string)
cases=(
  "built on Debian 11|$x11 $glibc|$old GLIBC_PRIVATE:_dl_x|0|newest glibc symbol GLIBC_2.29 (pow); needs: libX11.so.6"
  "2.4 is older than 2.29|$x11 $glibc|GLIBC_2.4:__stack_chk_fail GLIBC_2.29:pow GLIBC_2.3.4:__memcpy_chk|0|GLIBC_2.29 (pow)"
  "Debian 11's own newest|$x11 $glibc|$old GLIBC_2.31:__xstat|0|GLIBC_2.31 (__xstat)"
  "one symbol past the floor|$x11 $glibc|$old GLIBC_2.32:pthread_sigmask|1|setup needs glibc 2.32 (pthread_sigmask), newer than Debian 11's 2.31"
  "arc4random|$x11 $glibc|$old GLIBC_2.36:arc4random GLIBC_2.35:_dl_find_object|1|setup needs glibc 2.36 (arc4random)"
  "shared FLTK and C++ run-time|libfltk.so.1.3 libstdc++.so.6 libgcc_s.so.1 $x11 $glibc|$old|1|setup needs libraries a desktop may not have: libfltk.so.1.3 libstdc++.so.6 libgcc_s.so.1"
  "a library no desktop promises|libXpm.so.4 $x11 $glibc|$old|1|libraries a desktop may not have: libXpm.so.4"
  "no glibc symbols at all|$x11|GLIBC_PRIVATE:_dl_x|1|names no glibc symbol"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name needed symbols want_rc want_text <<<"$row"
  out=$(CASE_NEEDED=$needed CASE_SYMBOLS=$symbols OBJDUMP="$work/objdump" bash "$check" program 2>&1)
  rc=$?
  if [ "$rc" -ne "$want_rc" ] || ! grep -qF -- "$want_text" <<<"$out"; then
    echo "FAIL [$name]: exit $rc (want $want_rc), said: $out (want: $want_text)"
    failures=$((failures + 1))
  fi
done
# Both wants are named, not only the first.
out=$(CASE_NEEDED="libfltk.so.1.3 libc.so.6" CASE_SYMBOLS="GLIBC_2.34:__libc_start_main" OBJDUMP="$work/objdump" \
  bash "$check" program 2>&1)
grep -qF "libfltk.so.1.3" <<<"$out" && grep -qF "glibc 2.34" <<<"$out" ||
  { echo "FAIL [both wants named]: said: $out"; failures=$((failures + 1)); }

# This build's setup links FLTK and the C++ run-time as shared libraries and
# was built against this machine's glibc: never a medium's program.
out=$(bash "$check" "$setup" 2>&1)
rc=$?
if [ "$rc" -ne 1 ] || ! grep -qF "libfltk" <<<"$out"; then
  echo "FAIL [this build's setup]: exit $rc, said: $out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "setup-needs: every case as expected"
[ "$failures" -eq 0 ]

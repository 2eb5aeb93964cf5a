#!/usr/bin/env bash
# What a setup program asks of the machine it runs on, as scripts/medium.sh
# allows it: no glibc symbol newer than Debian 11's (GLIBC_2.31), and no
# library beyond glibc's own and the X11 client libraries every X desktop has.
#   scripts/setup-needs.sh FILE
# Prints 'newest glibc symbol GLIBC_V (NAME); needs: LIBRARIES' and exits 0,
# or names every want a desktop may not meet on standard error and exits 1.
# $OBJDUMP names the objdump to read FILE with (default objdump).
set -euo pipefail
file=${1:?the program to read}
objdump=${OBJDUMP:-objdump}

glibc_floor=2.31
allowed='linux-vdso|ld-linux|libc\.so|libm\.so|libdl\.so|libpthread\.so|libX11|libXft|libfontconfig|libXinerama|libXcursor|libXfixes|libXrender|libXext'

headers=$("$objdump" -p "$file")
symbols=$("$objdump" -T "$file")
needed=$(awk '$1 == "NEEDED" {print $2}' <<<"$headers")
# The newest versioned glibc symbol, as "VERSION NAME"; versions compare part by part (2.4 < 2.29).
newest=$(awk 'match($0, /GLIBC_[0-9.]+/) {print substr($0, RSTART + 6, RLENGTH - 6), $NF}' <<<"$symbols" |
  sort -V | tail -n 1)
glibc=${newest%% *}

wants=0
unexpected=$(grep -vE "^($allowed)" <<<"$needed" || true)
if [ -n "$unexpected" ]; then
  echo "setup needs libraries a desktop may not have: $(echo $unexpected)" >&2
  wants=1
fi
if [ -z "$newest" ]; then
  echo "setup names no glibc symbol: $file is no program linked with glibc" >&2
  wants=1
elif [ "$(printf '%s\n%s\n' "$glibc" "$glibc_floor" | sort -V | tail -n 1)" != "$glibc_floor" ]; then
  echo "setup needs glibc $glibc (${newest#* }), newer than Debian 11's $glibc_floor" >&2
  wants=1
fi
[ "$wants" -eq 0 ] || exit 1
echo "newest glibc symbol GLIBC_$glibc (${newest#* }); needs: $(echo $needed)"

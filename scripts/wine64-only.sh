#!/bin/sh
# Wine's 32-bit loader runs only where the kernel runs 32-bit programs (IA32
# emulation). Where it cannot, Debian's `wine` fails for 64-bit programs too, since it
# always starts that loader. This makes, in FOLDER, `wine` and `wineboot` that go
# through wine64 alone, and prints FOLDER: put it first on PATH. Where the 32-bit
# loader runs it makes nothing and prints nothing.
# Usage: scripts/wine64-only.sh FOLDER
set -eu
shims=$1
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  exit 0
fi
mkdir -p "$shims"
printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' >"$shims/wine"
printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 wineboot "$@"\n' >"$shims/wineboot"
chmod +x "$shims/wine" "$shims/wineboot"
echo "$shims"

#!/usr/bin/env bash
# Builds the Windows programs and both installers signed, with a throw-away
# self-signed code-signing certificate made here, and checks every signature with
# osslsigncode against that certificate: the programs as installed, the NSIS
# installer and the MSI package. A byte changed in a signed program must make the
# verification fail, and the unsigned build (the one running this test) must have
# signed nothing.
#   signing_test.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE OSSLSIGNCODE UNSIGNED_FILE...
# BUILD_DIR is the signed build's folder; it is kept between runs, so that a second
# run rebuilds only what changed.
set -euo pipefail
source_dir=$1 build=$2 toolchain=$3 osslsigncode=$4
shift 4

certs=$(mktemp -d)
trap 'rm -rf "$certs"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# A certificate for code signing, valid for two days, and its key, neither ever
# stored in the tree.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/key.pem" -out "$certs/cert.pem" -days 2 \
  -subj "/CN=Talvenor Test Signing" -addext extendedKeyUsage=codeSigning >"$certs/openssl.log" 2>&1 || {
  cat "$certs/openssl.log"
  echo "FAIL: openssl could not make the certificate"
  exit 1
}

launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVENOR_BUILD_TESTS=OFF -DTALVENOR_BUILD_PAGE=OFF "${launchers[@]}" \
  -DTALVENOR_SIGN_CERT="$certs/cert.pem" -DTALVENOR_SIGN_KEY="$certs/key.pem" >"$certs/configure.log" 2>&1 || {
  cat "$certs/configure.log"
  echo "FAIL: configuring the signed build"
  exit 1
}
cmake --build "$build" --target talvenor_msi -j 2 >"$certs/build.log" 2>&1 || {
  tail -n 40 "$certs/build.log"
  echo "FAIL: building the signed programs and the MSI"
  exit 1
}
(cd "$build" && cpack -G NSIS >"$certs/cpack.log" 2>&1) || {
  cat "$certs/cpack.log"
  echo "FAIL: making the signed NSIS installer"
  exit 1
}

shopt -s nullglob
# The build's width names the folders and packages: win64 or win32.
signed=("$build"/packaging/msi/stage/*.exe "$build"/_CPack_Packages/win*/NSIS/*/*.exe
        "$build"/talvenor-*-win[36][24].exe "$build"/talvenor-*-win[36][24].msi)
programs=("$build"/packaging/msi/stage/*.exe)
[ ${#programs[@]} -ge 2 ] || fail "fewer than two programs installed for the MSI: ${programs[*]}"
[ -f "${signed[-1]}" ] && [[ ${signed[-1]} == *.msi ]] || fail "no MSI package made"

for file in "${signed[@]}"; do
  case $file in */Uninstall.exe) continue ;; esac  # written by makensis itself
  if "$osslsigncode" verify -CAfile "$certs/cert.pem" -in "$file" >"$certs/verify.log" 2>&1 &&
     grep -q '^Signature verification: ok' "$certs/verify.log"; then
    for attribute in 'Text description: Talvenor$' 'URL description: https://talvenor.invalid/$' \
                     'Message digest algorithm *: SHA256'; do
      grep -Eq "$attribute" "$certs/verify.log" || fail "${file#"$build"/}: the signature lacks $attribute"
    done
    echo "signed and verified: ${file#"$build"/}"
  else
    cat "$certs/verify.log"
    fail "${file#"$build"/}: the signature does not verify"
  fi
done

# One byte changed in the middle of a signed program: the digest no longer matches.
tampered=$certs/tampered.exe
cp "${programs[0]}" "$tampered"
size=$(stat -c %s "$tampered")
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$tampered" | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$tampered" bs=1 seek="$offset" conv=notrunc status=none
cmp -s "${programs[0]}" "$tampered" && fail "the byte at $offset was not changed"
if "$osslsigncode" verify -CAfile "$certs/cert.pem" -in "$tampered" >"$certs/tampered.log" 2>&1 &&
   grep -q '^Signature verification: ok' "$certs/tampered.log"; then
  fail "a program with a changed byte still verifies"
else
  echo "a changed byte at offset $offset fails the verification, as it must"
fi

# The build without a certificate signs nothing.
for file in "$@"; do
  "$osslsigncode" verify -CAfile "$certs/cert.pem" -in "$file" >"$certs/unsigned.log" 2>&1 || true
  if grep -q '^Signature verification: ok' "$certs/unsigned.log" || ! grep -qi 'no signature' "$certs/unsigned.log"; then
    cat "$certs/unsigned.log"
    fail "$file of the unsigned build carries a signature"
  fi
done
exit $status

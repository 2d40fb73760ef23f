#!/bin/sh
# Fails when a Windows program lacks the hardening the build asks for: the PE
# header's DllCharacteristics with DYNAMIC_BASE and NX_COMPAT (and HIGH_ENTROPY_VA
# in a 64-bit program), the relocations that let it load elsewhere, and the stack
# protector's check (__stack_chk_fail, read with the nm beside OBJDUMP from the
# unstripped build).
# Usage: check_hardening.sh OBJDUMP BITS PROGRAM...
set -eu
objdump=$1 bits=$2
nm=${objdump%objdump}nm
shift 2
fail=0
for program in "$@"; do
  name=$(basename "$program")
  header=$("$objdump" -p "$program") || { echo "$program: not readable" >&2; exit 1; }
  value=$(echo "$header" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
  [ -n "$value" ] || { echo "$name: no DllCharacteristics in its header" >&2; fail=1; continue; }
  flags=$((0x$value))
  wanted="DYNAMIC_BASE:0x40 NX_COMPAT:0x100"
  [ "$bits" = 64 ] && wanted="$wanted HIGH_ENTROPY_VA:0x20"
  for pair in $wanted; do
    if [ $((flags & ${pair#*:})) -eq 0 ]; then
      echo "$name: DllCharacteristics 0x$value lacks ${pair%%:*}" >&2
      fail=1
    fi
  done
  echo "$header" | grep -q 'Base Relocation Directory' && \
    [ "$(echo "$header" | sed -n 's/^Entry 5 \([0-9a-fA-F]*\) \([0-9a-fA-F]*\) Base Relocation Directory.*/\2/p')" != 00000000 ] || {
    echo "$name: no base relocations, so it cannot be loaded at another address" >&2
    fail=1
  }
  "$nm" "$program" | grep -q ' T _*__stack_chk_fail$' || { echo "$name: no stack protector (__stack_chk_fail)" >&2; fail=1; }
  echo "$name: DllCharacteristics 0x$value"
done
exit $fail

#!/usr/bin/env bash
# Demonstrates zpack on sample files: digests, compression round trips, a damaged buffer refused.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh linux
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target zpack
zpack=$PWD/build/linux/bin/zpack

demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
cd "$demo"
# Sample files: text, a block of zeros and random bytes of awkward lengths.
python3 - <<'PY'
import os
open("readme.txt", "w").write("A sample text for the pack tool.\n" * 200)
open("zeros.bin", "wb").write(bytes(65536 * 3))
open("random.bin", "wb").write(os.urandom(100003))
PY
echo "== sample files"; ls -l
echo; echo "== zpack digest (the system's chunked digest) and zpack md5 (standard MD5)"
"$zpack" digest readme.txt zeros.bin random.bin
"$zpack" md5 readme.txt zeros.bin random.bin
echo; echo "== md5sum, for comparison"
md5sum readme.txt zeros.bin random.bin
for f in readme.txt zeros.bin random.bin; do
  "$zpack" compress "$f" "$f.zlib"
  "$zpack" compress --lzma "$f" "$f.lzma"
  "$zpack" expand "$f.zlib" "$f.from-zlib"
  "$zpack" expand "$f.lzma" "$f.from-lzma"
  cmp -s "$f" "$f.from-zlib" && cmp -s "$f" "$f.from-lzma" && ok=round-trip-ok || ok=MISMATCH
  printf '%-12s %8d bytes  zlib %8d  lzma %8d  %s\n' "$f" "$(stat -c%s "$f")" \
    "$(stat -c%s "$f.zlib")" "$(stat -c%s "$f.lzma")" "$ok"
done
echo; echo "== a damaged buffer is refused"
head -c 40 random.bin.zlib > damaged.zlib
"$zpack" expand damaged.zlib out.bin || echo "(exit code $?; out.bin left behind: $([[ -e out.bin ]] && echo yes || echo no))"

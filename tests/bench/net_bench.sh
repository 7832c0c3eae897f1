#!/bin/sh
# Transfer benchmarks on loopback, both sides in one run (runs alternate between the two sides),
# median of several runs:
#   1. zpack fetch of a large file vs curl of the same URL, both into /dev/null (the headline
#      ratio), then both into a file on disk
#   2. zpack download of a pack (a few thousand resources of mixed sizes) with 1, 2 and 4
#      connections vs aria2c fetching the same pack file with as many connections, plus the
#      peak memory of zpack download
# aria2c comes from Debian's aria2 package, installed here when missing.
# usage: tests/bench/net_bench.sh ZPACK [FETCH_MIB] [PACK_MIB] [RUNS]
set -eu
ZPACK=${1:?usage: net_bench.sh ZPACK [FETCH_MIB] [PACK_MIB] [RUNS]}
FETCH_MIB=${2:-512}
PACK_MIB=${3:-256}
RUNS=${4:-5}
if ! command -v aria2c >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends aria2 >/dev/null
fi
NGINX=/usr/sbin/nginx
[ -x "$NGINX" ] || { echo "nginx is not installed"; exit 1; }
T=$(mktemp -d)
trap 'kill $(cat "$T/nginx.pid" 2>/dev/null) 2>/dev/null; rm -rf "$T"' EXIT
mkdir -p "$T/www" "$T/temp"
chmod 755 "$T"   # nginx workers run as another user and must read www/
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$T/nginx.conf" <<CONF
daemon on; master_process on; worker_processes 2;
pid $T/nginx.pid; error_log $T/error.log;
events { worker_connections 256; }
http { access_log off; sendfile on; keepalive_requests 1000000;
  client_body_temp_path $T/temp/b; proxy_temp_path $T/temp/p; fastcgi_temp_path $T/temp/f;
  uwsgi_temp_path $T/temp/u; scgi_temp_path $T/temp/s;
  server { listen 127.0.0.1:$PORT; root $T/www; } }
CONF
"$NGINX" -p "$T" -e "$T/error.log" -c "$T/nginx.conf"
sleep 0.5
URL=http://127.0.0.1:$PORT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Appends "<seconds> <peak KiB>" of the command to the file FILE. A command that fails ends the
# benchmark: a broken run must never count as a fast one (no pipe here, which would hide its
# status).
seconds() {
  out=$1; shift
  if ! /usr/bin/time -o "$T/time" -f '%e %M' "$@" >/dev/null 2>"$T/stderr"; then
    echo "failed: $*" >&2; cat "$T/stderr" >&2; exit 1
  fi
  cat "$T/time" >> "$out"
}
# The file must hold exactly the served bytes; it is removed afterwards.
same() {
  cmp -s "$1" "$2" || { echo "$3 fetched different bytes ($1)" >&2; exit 1; }
  rm -f "$1"
}

ratio() { echo "$1 $2" | awk '{printf "%.2f", $1/$2}'; }

head -c $((FETCH_MIB * 1048576)) /dev/urandom > "$T/www/big.bin"
: > "$T/f.ours"; : > "$T/f.theirs"; : > "$T/d.ours"; : > "$T/d.theirs"
for i in $(seq "$RUNS"); do
  # To /dev/null only the status speaks (curl -f: an error status fails it, as it does zpack).
  seconds "$T/f.ours" "$ZPACK" fetch "$URL/big.bin" /dev/null
  seconds "$T/f.theirs" curl -fs -o /dev/null "$URL/big.bin"
  seconds "$T/d.ours" "$ZPACK" fetch "$URL/big.bin" "$T/out.bin"
  same "$T/out.bin" "$T/www/big.bin" zpack
  seconds "$T/d.theirs" curl -fs -o "$T/curl.bin" "$URL/big.bin"
  same "$T/curl.bin" "$T/www/big.bin" curl
done
ours=$(cut -d' ' -f1 "$T/f.ours" | median); theirs=$(cut -d' ' -f1 "$T/f.theirs" | median)
echo "fetch ${FETCH_MIB} MiB to /dev/null: zpack ${ours} s, curl ${theirs} s, ratio (curl time / zpack time) $(ratio "$theirs" "$ours")"
ours=$(cut -d' ' -f1 "$T/d.ours" | median); theirs=$(cut -d' ' -f1 "$T/d.theirs" | median)
echo "fetch ${FETCH_MIB} MiB to a file:    zpack ${ours} s, curl ${theirs} s, ratio $(ratio "$theirs" "$ours")"
rm -f "$T/www/big.bin"

# The pack: resources of mixed sizes (mostly small, some large) laid end to end, and its
# manifest in the text form. Sizes avoid 0 and 56 modulo 64, where the stored digest is not plain
# MD5, so that Python's MD5 serves.
python3 - "$T" "$PACK_MIB" <<'PY'
import hashlib, os, random, sys
root, mib = sys.argv[1], int(sys.argv[2])
random.seed(7)
total, offset, count, largest = mib * 1048576, 0, 0, 0
with open(os.path.join(root, "www", "pack.zod"), "wb") as pack, open(os.path.join(root, "pack.txt"), "w") as text:
    text.write("res|[]\r\n")
    while offset < total:
        size = random.choice([random.randint(1, 8192)] * 6 + [random.randint(8192, 262144)] * 3 + [random.randint(262144, 4194304)])
        size = min(size, total - offset)
        if size % 64 in (0, 56): size += 1
        data = os.urandom(size)
        pack.write(data)
        d = hashlib.md5(data).digest()
        key = "".join("%08x" % int.from_bytes(d[4 * w:4 * w + 4], "little") for w in (3, 2, 1, 0))
        text.write(f"{count:05d}.bin|{key}|#{offset}|{size}|all\r\n")
        offset += size; count += 1; largest = max(largest, size)
open(os.path.join(root, "largest"), "w").write(str(largest))
open(os.path.join(root, "count"), "w").write(str(count))
print(f"pack: {count} resources, {offset / 1048576:.1f} MiB")
PY
largest=$(cat "$T/largest")
count=$(cat "$T/count")
echo "largest resource: $((largest / 1024)) KiB"
for n in 1 2 4; do
  : > "$T/ours"; : > "$T/theirs"
  for i in $(seq "$RUNS"); do
    rm -rf "$T/into"
    seconds "$T/ours" "$ZPACK" download --manifest "$T/pack.txt" --pack "$URL/pack.zod" --into "$T/into" --connections $n
    # The resources lie end to end in name order: together they are the pack, byte for byte.
    find "$T/into" -type f | wc -l | grep -qx "$count" || { echo "zpack stored $(find "$T/into" -type f | wc -l) of $count resources" >&2; exit 1; }
    cat "$T"/into/res/*.bin > "$T/joined"
    same "$T/joined" "$T/www/pack.zod" "zpack download"
    rm -f "$T/a.zod"
    # No pre-allocation: it would write the file twice, which zpack does not do either.
    seconds "$T/theirs" aria2c -q -x $n -s $n -k 1M --file-allocation=none --allow-overwrite=true -d "$T" -o a.zod "$URL/pack.zod"
    same "$T/a.zod" "$T/www/pack.zod" aria2c
  done
  ours=$(cut -d' ' -f1 "$T/ours" | median)
  peak=$(cut -d' ' -f2 "$T/ours" | sort -n | tail -1)
  theirs=$(cut -d' ' -f1 "$T/theirs" | median)
  echo "download ${PACK_MIB} MiB, $n connection(s): zpack ${ours} s, aria2c ${theirs} s, ratio (aria2c time / zpack time) $(ratio "$theirs" "$ours"); zpack peak $((peak / 1024)) MiB ($(((peak - largest / 1024) / 1024)) MiB above the largest resource)"
done

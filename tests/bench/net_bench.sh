#!/bin/sh
# Transfer benchmarks on loopback, both sides in one run, median of several runs:
#   1. zpack fetch of a large file vs curl -s -o /dev/null of the same URL
#   2. zpack download of a pack (a few thousand resources of mixed sizes) with 1, 2 and 4
#      connections vs aria2c fetching the same pack file with as many connections (when
#      aria2c is installed), plus the peak memory of zpack download.
# usage: tests/bench/net_bench.sh ZPACK [FETCH_MIB] [PACK_MIB] [RUNS]
set -eu
ZPACK=${1:?usage: net_bench.sh ZPACK [FETCH_MIB] [PACK_MIB] [RUNS]}
FETCH_MIB=${2:-512}
PACK_MIB=${3:-256}
RUNS=${4:-3}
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
seconds() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }

head -c $((FETCH_MIB * 1048576)) /dev/urandom > "$T/www/big.bin"
ours=$(for i in $(seq "$RUNS"); do seconds "$ZPACK" fetch "$URL/big.bin" "$T/out.bin" | cut -d' ' -f1; rm -f "$T/out.bin"; done | median)
theirs=$(for i in $(seq "$RUNS"); do seconds curl -s -o /dev/null "$URL/big.bin" | cut -d' ' -f1; done | median)
echo "fetch ${FETCH_MIB} MiB: zpack ${ours} s, curl ${theirs} s, ratio (curl time / zpack time) $(echo "$theirs $ours" | awk '{printf "%.2f", $1/$2}')"
rm -f "$T/www/big.bin"

# The pack: resources of mixed sizes (mostly small, some large) laid end to end, and its
# manifest in the text form. Sizes avoid 0 and 56 modulo 64, where the stored digest is not plain
# MD5, so that Python's MD5 serves.
python3 - "$T" "$PACK_MIB" <<'PY'
import hashlib, os, random, sys
root, mib = sys.argv[1], int(sys.argv[2])
random.seed(7)
total, offset, count = mib * 1048576, 0, 0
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
        offset += size; count += 1
print(f"pack: {count} resources, {offset / 1048576:.1f} MiB")
PY
for n in 1 2 4; do
  runs=""
  for i in $(seq "$RUNS"); do
    rm -rf "$T/into"
    runs="$runs$(seconds "$ZPACK" download --manifest "$T/pack.txt" --pack "$URL/pack.zod" --into "$T/into" --connections $n)
"
  done
  ours=$(printf '%s' "$runs" | cut -d' ' -f1 | median)
  peak=$(printf '%s' "$runs" | cut -d' ' -f2 | sort -n | tail -1)
  if command -v aria2c >/dev/null; then
    theirs=$(for i in $(seq "$RUNS"); do rm -f "$T/a.zod"; seconds aria2c -q -x $n -s $n -k 1M -d "$T" -o a.zod "$URL/pack.zod" | cut -d' ' -f1; done | median)
    ratio=$(echo "$theirs $ours" | awk '{printf "%.2f", $1/$2}')
    echo "download ${PACK_MIB} MiB, $n connection(s): zpack ${ours} s (peak ${peak} KiB), aria2c ${theirs} s, ratio $ratio"
  else
    echo "download ${PACK_MIB} MiB, $n connection(s): zpack ${ours} s (peak ${peak} KiB); aria2c not installed"
  fi
done

#!/usr/bin/env bash
# Cross-builds the Windows third-party libraries from Debian's source packages into a cache
# outside the repository, once per machine:
#   ${ZOLVA_THIRDPARTY:-$HOME/.cache/zolva-thirdparty}/<triplet>/{include,lib,json-include}
# for i686-w64-mingw32 and x86_64-w64-mingw32: static liblzma (xz-utils), libcurl (Schannel,
# HTTP/HTTPS only, zlib) and libluajit-5.1 (luajit); nlohmann/json is linked in from Debian's
# header package and zlib comes from libz-mingw-w64-dev.
#
# A library is rebuilt only when its stamp is missing: the stamp names the Debian source version
# and a hash of the recipe below, so a Debian update or an edited recipe triggers a rebuild.
# Both triplets build side by side (configure steps are single-threaded; two cores stay busy).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${ZOLVA_THIRDPARTY:-$HOME/.cache/zolva-thirdparty}
triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
sources=(luajit xz-utils curl)
jobs=$(nproc)
start=$SECONDS

say() { printf '[thirdparty %3ds] %s\n' $((SECONDS - start)) "$*"; }
die() { printf '[thirdparty] error: %s\n' "$*" >&2; exit 1; }

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

# Host compilers on some machines carry LIBRARY_PATH entries (e.g. CUDA stubs) that only add
# "skipping incompatible" noise to the cross links.
unset LIBRARY_PATH

# ---------------------------------------------------------------------------------------------
# Preconditions that a recipe cannot repair: point at scripts/deps.sh.
check_tools() {
  local t missing=()
  for t in make cmake ninja dpkg-source apt-get qemu-i386-static flock; do
    command -v "$t" >/dev/null || missing+=("$t")
  done
  for t in "${triplets[@]}"; do
    command -v "$t-gcc-posix" >/dev/null || missing+=("$t-gcc-posix")
    [[ -f /usr/$t/lib/libz.a ]] || missing+=("/usr/$t/lib/libz.a (libz-mingw-w64-dev)")
  done
  [[ -f /usr/include/nlohmann/json.hpp ]] || missing+=("/usr/include/nlohmann/json.hpp (nlohmann-json3-dev)")
  echo 'int main(void){return 0;}' | gcc -m32 -static -x c -o /dev/null - 2>/dev/null ||
    missing+=("gcc -m32 -static (gcc-multilib)")
  ((${#missing[@]} == 0)) || die "missing: ${missing[*]}; run scripts/deps.sh"
}

# ---------------------------------------------------------------------------------------------
# Debian source packages.

deb_src_file=/etc/apt/sources.list.d/zolva-deb-src.sources

# Writes deb-src twins of the machine's Debian archive entries (deb822 and one-line formats);
# other archives are left out because they may publish no sources at all.
write_deb_src() {
  local tmp
  tmp=$(mktemp)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$deb_src_file" ]] || continue
    awk -v RS= -v ORS='\n\n' '
      /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && !/(^|\n)Types:[^\n]*deb-src/ &&
      /(^|\n)URIs:[^\n]*\/debian(-security)?\/?([ \t]|\n|$)/ && !/(^|\n)Enabled:[ \t]*no/ {
        sub(/(^|\n)Types:[^\n]*/, (substr($0, 1, 6) == "Types:" ? "" : "\n") "Types: deb-src")
        print
      }' "$f" >>"$tmp"
  done
  # One-line entries are converted to deb822 stanzas so that a single file serves both cases.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    awk '
      $1 == "deb" {
        i = 2; opts = ""
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
        uri = $i; suite = $(i + 1); comps = ""
        for (j = i + 2; j <= NF; j++) comps = comps " " $j
        if (uri !~ /\/debian(-security)?\/?$/) next
        print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite; print "Components:" comps
        if (opts ~ /signed-by=/) { s = opts; sub(/.*signed-by=/, "", s); sub(/[] ].*/, "", s); print "Signed-By: " s }
        print ""
      }' "$f" >>"$tmp"
  done
  [[ -s $tmp ]] || { rm -f "$tmp"; die "no Debian archive entry found in /etc/apt to add deb-src for"; }
  if ! cmp -s "$tmp" "$deb_src_file" 2>/dev/null; then
    say "adding deb-src entries: $deb_src_file"
    as_root install -m 0644 "$tmp" "$deb_src_file"
  fi
  rm -f "$tmp"
}

apt_updated=0
apt_update() {
  ((apt_updated)) && return 0
  say "apt-get update (source indexes)"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  apt_updated=1
}

# Newest version of a source package that apt knows about (empty if none).
source_version() {
  local v best=""
  while read -r v; do
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
  printf '%s' "$best"
}

declare -A version srcdir

lookup_versions() {
  local p missing=0
  for p in "${sources[@]}"; do
    version[$p]=$(source_version "$p")
    [[ -n ${version[$p]} ]] || missing=1
  done
  if ((missing)); then
    write_deb_src
    apt_update
    for p in "${sources[@]}"; do
      version[$p]=$(source_version "$p")
      [[ -n ${version[$p]} ]] || die "apt knows no source package '$p' even with deb-src entries"
    done
  fi
}

# Unpacks (once) the Debian source tree of package $1 at version ${version[$1]}, patches applied.
fetch_source() {
  local p=$1 v=${version[$1]}
  local dir="$root/src/${p}_$v"
  if [[ ! -f $dir/.unpacked ]]; then
    say "$p $v: apt-get source"
    rm -rf "$dir"
    mkdir -p "$dir"
    local apt_opts=(-qq)
    # As root, apt drops to the _apt user for downloads, which cannot enter a private $HOME.
    [[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)
    if ! (cd "$dir" && apt-get source "${apt_opts[@]}" "$p=$v" >"$dir.log" 2>&1); then
      # Stale indexes name files the archive no longer has: refresh once and retry.
      apt_update
      version[$p]=$(source_version "$p")
      v=${version[$p]}
      rm -rf "$dir"
      dir="$root/src/${p}_$v"
      mkdir -p "$dir"
      (cd "$dir" && apt-get source "${apt_opts[@]}" "$p=$v" >"$dir.log" 2>&1) ||
        { tail -n 20 "$dir.log" >&2; die "apt-get source $p=$v failed"; }
    fi
    touch "$dir/.unpacked"
  fi
  local tree
  tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [[ -n $tree ]] || die "no source tree in $dir"
  srcdir[$p]=$tree
}

# ---------------------------------------------------------------------------------------------
# Recipes: each runs inside its own empty build directory and installs into $prefix.

# Runs a command with its output in $log; on failure shows the end of the log.
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    # One write, so that the two triplets' reports do not interleave.
    printf '[thirdparty] %s: failed: %s\n---- last lines of %s\n%s\n----\n' \
      "$triplet" "$*" "$log" "$(tail -n 40 "$log")" >&2
    return 1
  fi
}

# Size over speed for the C libraries: the client ships as one static program that must stay
# small. On i686 (DWARF unwinding, where the linker keeps every function that has an unwind
# record) the C libraries that never have a C++ exception pass through them (callbacks catch
# their own) carry no unwind tables, so the program's --gc-sections drops what nobody calls.
c_size_flags() {
  local flags=-Os
  [[ $triplet == i686-* ]] && flags+=" -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections"
  printf '%s' "$flags"
}

build_luajit() {
  local src=${srcdir[luajit]}
  cp -a "$src/." .
  # LuaJIT's own size setting; its unwind tables stay (errors unwind through its C frames).
  local args=(-C src -j"$jobs" libluajit.a TARGET_SYS=Windows BUILDMODE=static
    CROSS="$triplet-" CC=gcc-posix CCDEBUG= "CCOPT=-Os -fomit-frame-pointer" Q=@ E=@:)
  if [[ $triplet == i686-* ]]; then
    # buildvm and minilua must match the 32-bit target; they are linked statically and run
    # through qemu-i386-static because this kernel cannot execute 32-bit ELF by itself.
    args+=(HOST_CC="gcc -m32" HOST_LDFLAGS=-static
      MINILUA_X="qemu-i386-static host/minilua" BUILDVM_X="qemu-i386-static host/buildvm")
  else
    args+=(HOST_CC=gcc)
  fi
  quiet make "${args[@]}"
  install -d "$prefix/include/luajit-2.1" "$prefix/lib"
  install -m 0644 src/lua.h src/lualib.h src/lauxlib.h src/luaconf.h src/lua.hpp src/luajit.h \
    "$prefix/include/luajit-2.1/"
  install -m 0644 src/libluajit.a "$prefix/lib/libluajit-5.1.a"
}

build_xz() {
  local src=${srcdir[xz-utils]}
  quiet "$src/configure" --host="$triplet" --prefix="$prefix" CC="$triplet-gcc-posix" CFLAGS="$(c_size_flags)" \
    --disable-shared --enable-static --disable-dependency-tracking --disable-nls --disable-doc \
    --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
    --disable-scripts
  quiet make -C src/liblzma -j"$jobs"
  quiet make -C src/liblzma install
  rm -f "$prefix/lib/liblzma.la"
}

build_curl() {
  local src=${srcdir[curl]} arch=${triplet%%-*}
  # Only HTTP and HTTPS over Schannel; every optional dependency except zlib is off, and so are
  # the features the client never asks for (MIME posts, DNS-over-HTTPS, alt-svc and HSTS caches,
  # .netrc, option introspection, Digest/NTLM authentication: no request sets CURLOPT_HTTPAUTH or
  # CURLOPT_PROXYAUTH) and the CURLOPT_VERBOSE texts (never switched on; failures are reported
  # from result codes). Cookies stay: requests set a Cookie header through them.
  quiet cmake -S "$src" -B . -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$(c_size_flags) -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DPICKY_COMPILER=OFF \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DUSE_WIN32_LDAP=OFF \
    -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_NGTCP2=OFF -DUSE_QUICHE=OFF -DUSE_MSH3=OFF -DENABLE_ARES=OFF \
    -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_GETOPTIONS=ON -DCURL_DISABLE_CRYPTO_AUTH=ON \
    -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_VERBOSE_STRINGS=ON \
    -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="/usr/$triplet/include" -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a"
  quiet cmake --build . -j "$jobs"
  quiet cmake --install .
}

declare -A recipe=([luajit]=build_luajit [xz-utils]=build_xz [curl]=build_curl)
declare -A product=([luajit]=lib/libluajit-5.1.a [xz-utils]=lib/liblzma.a [curl]=lib/libcurl.a)

# Stamp name: package, Debian version and a hash of the recipe, so edits to a recipe rebuild.
stamp_for() {
  local p=$1 hash
  hash=$(declare -f "${recipe[$p]}" c_size_flags | md5sum | cut -c1-8)
  printf '%s/%s/.stamps/%s_%s_%s' "$root" "$triplet" "$p" "${version[$p]}" "$hash"
}

needs_build() {
  local p=$1
  [[ ! -f $(stamp_for "$p") || ! -f $root/$triplet/${product[$p]} ]]
}

build_triplet() {
  local triplet=$1
  local prefix="$root/$triplet" p
  mkdir -p "$prefix/.stamps" "$root/logs"
  for p in "${sources[@]}"; do
    needs_build "$p" || continue
    local log="$root/logs/$triplet-$p.log" bdir="$root/build/$triplet/$p" t0=$SECONDS
    : >"$log"
    say "$triplet: $p ${version[$p]}: building (log: $log)"
    rm -rf "$bdir"
    mkdir -p "$bdir"
    # A plain statement, so that errexit holds inside the recipe and a failed step stops it.
    (cd "$bdir"; "${recipe[$p]}")
    rm -rf "$bdir"
    rm -f "$prefix/.stamps/${p}_"*
    touch "$(stamp_for "$p")"
    say "$triplet: $p done in $((SECONDS - t0))s"
  done
  # Cross builds see nlohmann/json only, not the host's whole /usr/include.
  mkdir -p "$prefix/json-include"
  ln -sfn /usr/include/nlohmann "$prefix/json-include/nlohmann"
}

# ---------------------------------------------------------------------------------------------

mkdir -p "$root"
exec 9>"$root/.lock"
flock 9

lookup_versions

todo=()
for triplet in "${triplets[@]}"; do
  for p in "${sources[@]}"; do
    if needs_build "$p"; then todo+=("$p"); fi
  done
done

if ((${#todo[@]})); then
  check_tools
  for p in $(printf '%s\n' "${todo[@]}" | sort -u); do fetch_source "$p"; done
  pids=()
  for triplet in "${triplets[@]}"; do
    build_triplet "$triplet" &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  ((failed == 0)) || die "third-party build failed (logs in $root/logs)"
  # The installed prefixes are all that is needed from now on.
  rm -rf "$root/src" "$root/build"
  say "all libraries built in $root"
else
  for triplet in "${triplets[@]}"; do build_triplet "$triplet"; done
  say "up to date: $root (luajit ${version[luajit]}, xz-utils ${version[xz-utils]}, curl ${version[curl]})"
fi

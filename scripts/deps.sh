#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is already there.
#   deps.sh        everything scripts/test.sh needs
#   deps.sh linux  only what the native Linux build needs
#   deps.sh run    the Linux build and what scripts/run.sh uses to show the client (demo site, Xvfb)
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates python3
  googletest libgtest-dev libgmock-dev
  zlib1g-dev liblzma-dev libcurl4-openssl-dev libluajit-5.1-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev fonts-wqy-microhei libgtk-3-dev libwebkit2gtk-4.1-dev
  libayatana-appindicator3-dev
)
if [[ ${1:-all} == run ]]; then
  packages+=(xvfb xauth nginx-light xdotool x11-apps x11-utils imagemagick)
elif [[ ${1:-all} != linux ]]; then
  packages+=(
    clang libclang-rt-14-dev libbenchmark-dev libssl-dev libsqlite3-dev
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    qemu-user-static gcc-multilib dpkg-dev desktop-file-utils ccache
    wine64 fonts-wine xvfb xauth nginx-light xdotool x11-apps x11-utils imagemagick
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# The everyday loop: build the Linux preset and run its tests. Nothing else (no package
# installs, no Wine, no sanitizers, no fuzzing): scripts/test.sh is the full CI command.
#
#   scripts/check.sh [ctest arguments...]     e.g. scripts/check.sh -R HashArchive
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"
ctest --preset linux -j "$(nproc)" "$@"

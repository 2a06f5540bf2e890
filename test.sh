#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test with CTest. Where Wine and the cached Qt
# for Windows are present, the Windows build is checked under Wine as well (its quick form;
# .ci/run runs the whole Windows check).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
velthorn_install "${VELTHORN_RUN_PACKAGES[@]}" "${VELTHORN_TEST_PACKAGES[@]}"
velthorn_build -DVELTHORN_TESTS=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@")
if [ "${VELTHORN_SKIP_WINDOWS:-0}" != 1 ] && [ -x /usr/lib/wine/wine64 ] &&
    scripts/windows-qt.sh --cached >/dev/null 2>&1; then
    scripts/windows-build.sh
    VELTHORN_WINDOWS_QUICK=1 scripts/windows-check.sh
fi

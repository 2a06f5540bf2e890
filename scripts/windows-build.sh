#!/usr/bin/env bash
# Cross-builds the programs for 64-bit Windows (velthorn.exe and each other brand's program,
# velthorn-demo.exe) and gathers a folder a shop can copy and run, build-windows/Velthorn/, a zip
# of it and its installer, build-windows/Velthorn-<version>-windows-x64.msi (packaging/make-msi.sh,
# with Debian's wixl).
#
#   scripts/windows-build.sh            # the programs and the test suites (run under Wine)
#   VELTHORN_WINDOWS_TESTS=OFF scripts/windows-build.sh    # the programs alone
#
# Qt 6.4.2 for Windows is cross-built once from Debian's qt6-base source by scripts/windows-qt.sh
# into a cache outside the work tree (about 30 to 45 minutes on two cores; then it is reused).
# SQLite for the program's own SQLite calls (the online backup) is made from Debian's sqlite3
# source the same way and cached beside it, and so is a static libxlsxwriter, for the workbooks
# the tool writes (scripts/windows-xlsxwriter.sh). Nothing is downloaded but Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

VELTHORN_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                           binutils-mingw-w64-x86-64 ninja-build cmake googletest zip
                           libz-mingw-w64-dev dpkg-dev tcl make gcc wine64 wixl)
velthorn_install "${VELTHORN_WINDOWS_PACKAGES[@]}"

cache="${VELTHORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velthorn}"
qt="$(scripts/windows-qt.sh | tail -n 1)"

# --- SQLite, the single-file way, from Debian's source -----------------------------------------
sqlite_version=3.40.1
sqlite="$cache/sqlite-$sqlite_version"
make_sqlite() (
    set -euo pipefail
    work="$(mktemp -d "$cache/sqlite-work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    cd "$work"
    apt-get source sqlite3
    src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "sqlite3-$sqlite_version*" | head -n 1)"
    [ -n "$src" ] || { echo "apt-get source gave no sqlite3 $sqlite_version"; exit 1; }
    mkdir build && cd build
    "$src/configure" --disable-shared --disable-readline
    make sqlite3.c
    mkdir -p "$sqlite.part"
    cp sqlite3.c sqlite3.h "$sqlite.part/"
    rm -rf "$sqlite" && mv "$sqlite.part" "$sqlite"
)
if [ ! -f "$sqlite/sqlite3.c" ]; then
    echo "Making SQLite $sqlite_version for Windows from Debian's source" >&2
    mkdir -p "$cache"
    velthorn_logged "$VELTHORN_LOG_DIR/windows-sqlite.log" make_sqlite
fi

# --- libxlsxwriter, static, from Debian's source (the same 1.1.4 as on Linux) -------------------
# Made once into $cache/libxlsxwriter-1.1.4-mingw (include/, lib/libxlsxwriter.a); it needs
# zlib at link time and no DLL of its own.
xlsxwriter="$(scripts/windows-xlsxwriter.sh | tail -n 1)"

# --- the programs -------------------------------------------------------------------------------
tests="${VELTHORN_WINDOWS_TESTS:-ON}"
echo "Cross-building velthorn.exe for Windows (details: $VELTHORN_LOG_DIR/windows-build.log)" >&2
velthorn_logged "$VELTHORN_LOG_DIR/windows-build.log.configure" \
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DVELTHORN_QT_MINGW="$qt" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DVELTHORN_SQLITE_SOURCE="$sqlite" -DVELTHORN_XLSXWRITER_PREFIX="$xlsxwriter" \
    -DVELTHORN_TESTS="$tests"
velthorn_logged "$VELTHORN_LOG_DIR/windows-build.log" cmake --build build-windows -j "$(nproc)"

# --- the folder a shop copies -------------------------------------------------------------------
folder=build-windows/Velthorn
rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/sqldrivers" "$folder/styles"
# Every brand's program (bin/brands.tsv names them) and the demo writer.
cut -f 2 build-windows/bin/brands.tsv | while read -r program; do
    cp "build-windows/bin/$program" "$folder/"
done
cp build-windows/bin/velthorn-demo.exe "$folder/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Sql libgcc_s_seh-1 libstdc++-6 libwinpthread-1; do
    cp "$qt/bin/$dll.dll" "$folder/"
done
# zlib, for suppliers' workbooks and the ones the tool writes (Debian's libz-mingw-w64).
cp /usr/x86_64-w64-mingw32/lib/zlib1.dll "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/sqldrivers/qsqlite.dll" "$qt/plugins/sqldrivers/qsqlodbc.dll" "$folder/sqldrivers/"
if [ -f "$qt/plugins/styles/qwindowsvistastyle.dll" ]; then
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
else
    rmdir "$folder/styles"
fi
x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
version="$(sed -nE 's/^project\(Velthorn VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
zip_file="build-windows/Velthorn-$version-windows-x64.zip"
rm -f "$zip_file"
(cd build-windows && zip -qr "$(basename "$zip_file")" Velthorn)
# The installer: the same folder under Program Files, a Start-menu shortcut per brand.
msi_file="build-windows/Velthorn-$version-windows-x64.msi"
velthorn_logged "$VELTHORN_LOG_DIR/windows-msi.log" \
    packaging/make-msi.sh build-windows "$folder" "$version" "$msi_file"
echo "Windows build: $folder ($(du -sh "$folder" | cut -f1)), $zip_file ($(du -h "$zip_file" | cut -f1))," \
    "$msi_file ($(du -h "$msi_file" | cut -f1))" >&2

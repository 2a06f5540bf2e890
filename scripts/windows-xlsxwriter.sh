#!/usr/bin/env bash
# Makes sure a static libxlsxwriter for 64-bit Windows (MinGW-w64) exists in the cache and prints
# its prefix on the last line of stdout. It is cross-built from Debian's own libxlsxwriter source,
# the same 1.1.4 the Linux build links, so that both builds write the same workbooks.
#
#   scripts/windows-xlsxwriter.sh     # build once (well under a minute), then reuse
#
# Cache: ${VELTHORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velthorn}/libxlsxwriter-1.1.4-mingw,
# with include/ and lib/libxlsxwriter.a. A program links it with zlib (-lz, Debian's
# libz-mingw-w64) and needs no defines of its own. The build runs in a temporary folder beside
# it and the prefix appears only when the install is complete, so an interrupted build is never
# taken for a complete one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

xlsxwriter_version=1.1.4
cache="${VELTHORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velthorn}"
prefix="$cache/libxlsxwriter-$xlsxwriter_version-mingw"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"

complete() {
    [ -f "$prefix/lib/libxlsxwriter.a" ] && [ -f "$prefix/include/xlsxwriter.h" ]
}

# The build proper. It runs in a bash of its own (--make below), so that set -e holds in it:
# under velthorn_logged it would run as a tested command, where set -e does not reach.
make_xlsxwriter() (
    work="$(mktemp -d "$cache/libxlsxwriter-work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    cd "$work"
    # apt-get source applies Debian's patches when it unpacks.
    apt-get source libxlsxwriter
    src="$(find "$work" -mindepth 1 -maxdepth 1 -type d \
        -name "libxlsxwriter-$xlsxwriter_version*" | head -n 1)"
    [ -n "$src" ] || { echo "apt-get source gave no libxlsxwriter $xlsxwriter_version"; exit 1; }
    # The tool hands libxlsxwriter UTF-8 file names, as on Linux. Built with MinGW, libxlsxwriter
    # would pass them to the narrow fopen() (the ANSI code page), which garbles or refuses Thai
    # folder and file names; let it use the UTF-16 calls its MSVC build uses instead: minizip's
    # iowin32 for the workbook, _wfopen for images.
    sed -i '/^#ifdef __MINGW32__$/{N;N;/\n#undef _WIN32\n#endif$/d}' \
        "$src/src/packager.c" "$src/src/utility.c"
    perl -0pi -e 's{if\(MSVC\)(\s+list\(APPEND LXW_SOURCES \S+/iowin32\.c)}{if(WIN32)$1}' \
        "$src/CMakeLists.txt"
    if grep -n '__MINGW32__' "$src/src/packager.c" "$src/src/utility.c" ||
        ! grep -q '^    if(WIN32)$' "$src/CMakeLists.txt"; then
        echo "the MinGW file name change no longer fits this source"
        exit 1
    fi
    # Unlike Debian's own build: static; the bundled minizip, MD5 and tmpfileplus (Windows has
    # no system minizip or OpenSSL, and its tmpfile() writes to the root of the drive, which a
    # shop's user may not). tmpfileplus takes TMP or TEMP, as Windows programs do.
    cmake -S "$src" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF \
        -DUSE_STANDARD_TMPFILE=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
    grep -E '^ZLIB_(INCLUDE_DIR|LIBRARY_RELEASE):' build/CMakeCache.txt
    grep -q '^ZLIB_INCLUDE_DIR:PATH=/usr/x86_64-w64-mingw32/include$' build/CMakeCache.txt ||
        { echo "zlib was not taken from /usr/x86_64-w64-mingw32"; exit 1; }
    ninja -C build -j "$(nproc)"
    # Every header the compiler read must be the source's own or MinGW's, never the host's.
    ninja -C build -t deps | sed -n 's/^ \{4\}//p' | sort -u >headers.txt
    mingw="/usr/x86_64-w64-mingw32/|/usr/lib/gcc/x86_64-w64-mingw32/|/usr/share/mingw-w64/"
    if grep -vE "^($src/|$mingw)" headers.txt; then
        echo "the headers above are not MinGW's"
        exit 1
    fi
    grep -c . headers.txt
    DESTDIR="$work/stage" cmake --install build
    staged="$work/stage$prefix"
    x86_64-w64-mingw32-nm -g --defined-only "$staged/lib/libxlsxwriter.a" >symbols.txt
    for symbol in workbook_new_opt zipOpen2_64 fill_win32_filefunc64W tmpfileplus lxw_fopen; do
        grep -q " T $symbol\$" symbols.txt || { echo "libxlsxwriter.a lacks $symbol"; exit 1; }
    done
    rm -rf "$prefix"
    mv "$staged" "$prefix"
)

if [ "${1:-}" = --make ]; then
    make_xlsxwriter
    exit 0
fi

if ! complete; then
    velthorn_install gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
        cmake ninja-build dpkg-dev
    echo "Making libxlsxwriter $xlsxwriter_version for Windows from Debian's source" \
        "(details: $VELTHORN_LOG_DIR/windows-xlsxwriter.log)" >&2
    mkdir -p "$cache"
    velthorn_logged "$VELTHORN_LOG_DIR/windows-xlsxwriter.log" \
        bash "$PWD/scripts/windows-xlsxwriter.sh" --make
    complete || { echo "windows-xlsxwriter: $prefix is not complete after the build" >&2; exit 1; }
fi
echo "$prefix"

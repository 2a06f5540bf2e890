#!/usr/bin/env bash
# Makes sure a Qt 6.4.2 for 64-bit Windows (MinGW-w64, shared, release) exists in the cache and
# prints its prefix on the last line of stdout. The Qt is cross-built from Debian's own qt6-base
# source, with Debian's patches, so that the Windows build of the tool uses the same Qt as the
# Linux one. Progress goes to stderr, one line per phase; the full output goes to a log.
#
#   scripts/windows-qt.sh                 # build once (about half an hour on two cores), then reuse
#   . scripts/windows-qt.sh               # same, and exports VELTHORN_QT_MINGW=<prefix>
#   scripts/windows-qt.sh --cached        # the prefix when the cache holds it, else exit 1
#
# Cache: ${VELTHORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velthorn}/qt-6.4.2-mingw
# The prefix holds a stamp file once it is complete; while the stamp is there nothing is rebuilt.
# A build runs in qt-6.4.2-mingw.work/ beside it and the prefix appears only when the install
# has finished, so an interrupted build is never taken for a complete one. Running the script
# again after an interruption picks up the build where ninja left it.
#
# VELTHORN_QT_KEEP_WORK=1 keeps the sources and build tree after a successful build (otherwise
# only the log stays in the work folder).

velthorn_windows_qt() (
    set -euo pipefail

    local qt_version=6.4.2
    local sqlite_version=3.40.1
    local here
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    local toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
    toolchain="$(cd "$(dirname "$toolchain")" && pwd)/$(basename "$toolchain")"

    local cache="${VELTHORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velthorn}"
    local prefix="$cache/qt-$qt_version-mingw"
    local stamp="$prefix/.velthorn-complete"
    local work="$cache/qt-$qt_version-mingw.work"
    local log="$work/build.log"

    if [ -f "$stamp" ]; then
        echo "$prefix"
        return 0
    fi
    # --cached: only say whether the cache holds a complete Qt; never build.
    [ "${1:-}" = --cached ] && return 1

    mkdir -p "$work"
    # One build at a time: a second caller waits for the first and then reuses its result.
    exec 9>"$work/.lock"
    if ! flock -n 9; then
        echo "windows-qt: another build of Qt is running, waiting for it" >&2
        flock 9
    fi
    if [ -f "$stamp" ]; then
        echo "$prefix"
        return 0
    fi

    : >>"$log"
    echo "windows-qt: building Qt $qt_version for Windows in $work (log: $log)" >&2
    {
        echo
        echo "=== $(date -Is) windows-qt.sh: building Qt $qt_version for Windows"
    } >>"$log"

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)

    # Runs one phase with all its output in the log; on failure shows the log's end and stops.
    # (set -e does not reach into a command tested this way, so the phase functions below
    # check each step themselves.)
    phase() {
        local name="$1"
        shift
        echo "windows-qt: $name" >&2
        echo "=== $(date -Is) $name: $*" >>"$log"
        if ! "$@" >>"$log" 2>&1; then
            echo "windows-qt: $name failed; last lines of $log:" >&2
            tail -n 60 "$log" >&2
            exit 1
        fi
    }

    duration() {
        printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
    }

    # --- Debian packages --------------------------------------------------------------------
    local packages=(
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
        ninja-build cmake dpkg-dev xz-utils patch
        qt6-base-dev qt6-base-dev-tools perl python3
        tcl make gcc libc6-dev
    )
    local missing=() package
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        phase "apt-get update" "${sudo[@]}" apt-get update
        phase "installing ${missing[*]}" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends "${missing[@]}"
    fi

    # --- deb-src entries, for apt-get source --------------------------------------------------
    has_deb_src() {
        grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list &&
            return 0
        local file
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk 'BEGIN { RS = ""; IGNORECASE = 1; found = 0 }
                 /(^|\n)Types:[^\n]*deb-src/ && !/(^|\n)Enabled:[[:space:]]*no/ { found = 1 }
                 END { exit !found }' "$file" && return 0
        done
        return 1
    }

    # The deb stanzas of Debian's own archive (debian, debian-security), as deb-src stanzas.
    deb_src_stanzas() {
        local file
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk 'BEGIN { RS = ""; ORS = "" }
                 {
                     n = split($0, lines, "\n")
                     types = ""; uris = ""; enabled = 1; out = ""; field = ""
                     for (i = 1; i <= n; i++) {
                         line = lines[i]
                         if (line ~ /^#/) continue
                         if (line ~ /^[ \t]/) {            # continuation (an inline key)
                             if (field != "") out = out line "\n"
                             continue
                         }
                         field = ""
                         split(line, kv, ":")
                         key = tolower(kv[1])
                         if (key == "types") types = line
                         else if (key == "enabled" && line ~ /[Nn]o/) enabled = 0
                         else if (key == "uris" || key == "suites" || key == "components" ||
                                  key == "signed-by" || key == "architectures") {
                             if (key == "uris") uris = line
                             field = key
                             out = out line "\n"
                         }
                     }
                     if (enabled && types ~ /[[:space:]]deb([[:space:]]|$)/ &&
                         uris ~ /\/debian(-security)?\/?([[:space:]]|$)/)
                         print "Types: deb-src\n" out "\n"
                 }' "$file"
        done
    }

    add_deb_src() {
        local target=/etc/apt/sources.list.d/velthorn-deb-src.sources
        local stanzas
        stanzas="$(deb_src_stanzas)"
        if [ -z "$stanzas" ] && [ -f /etc/apt/sources.list ]; then
            # One-line style sources: the same lines with deb-src.
            stanzas="$(sed -nE 's/^[[:space:]]*deb[[:space:]]+(.*\/debian(-security)?\/?[[:space:]].*)$/deb-src \1/p' \
                /etc/apt/sources.list)"
            target=/etc/apt/sources.list.d/velthorn-deb-src.list
        fi
        if [ -z "$stanzas" ]; then
            local codename
            codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
            stanzas="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"
        fi
        printf '# Source packages for scripts/windows-qt.sh (apt-get source qt6-base sqlite3).\n%s\n' \
            "$stanzas" | "${sudo[@]}" tee "$target" >/dev/null || return 1
        echo "wrote $target:"
        cat "$target"
    }

    if ! has_deb_src; then
        phase "adding deb-src entries" add_deb_src
        phase "apt-get update" "${sudo[@]}" apt-get update
    fi

    # --- sources ------------------------------------------------------------------------------
    local src="$work/src"
    if [ ! -f "$src/.fetched" ]; then
        rm -rf "$src"
        mkdir -p "$src"
        # apt-get source applies Debian's patches when it unpacks.
        phase "apt-get source qt6-base sqlite3" \
            bash -c 'cd "$1" && apt-get source qt6-base sqlite3' _ "$src"
        touch "$src/.fetched"
    fi
    local qtbase sqlite_src
    qtbase="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -n 1)"
    sqlite_src="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "sqlite3-$sqlite_version*" | head -n 1)"
    if [ -z "$qtbase" ] || [ -z "$sqlite_src" ]; then
        echo "windows-qt: apt-get source did not give qt6-base $qt_version and sqlite3 $sqlite_version:" >&2
        ls "$src" >&2
        rm -f "$src/.fetched"
        exit 1
    fi

    # --- SQLite amalgamation ------------------------------------------------------------------
    # Debian's repacked qt6-base has no src/3rdparty/sqlite (Debian links the system SQLite).
    # Windows has no system SQLite, so the single-file SQLite is made from Debian's sqlite3
    # source and put where Qt's bundled copy lives (-qt-sqlite).
    local qt_sqlite="$qtbase/src/3rdparty/sqlite"
    if [ ! -f "$qt_sqlite/sqlite3.c" ]; then
        # Qt's sqlite driver compiles sqlite3.c and includes sqlite3.h; sqlite3ext.h completes
        # the set that Qt's own 3rdparty/sqlite carries.
        make_amalgamation() (
            rm -rf "$work/sqlite-build" &&
                mkdir -p "$work/sqlite-build" &&
                cd "$work/sqlite-build" &&
                "$sqlite_src/configure" --disable-shared --disable-readline &&
                nice -n 10 make sqlite3.c &&
                mkdir -p "$qt_sqlite" &&
                cp sqlite3.c sqlite3.h "$qt_sqlite/" &&
                cp "$sqlite_src/src/sqlite3ext.h" "$qt_sqlite/" &&
                grep -m1 '#define SQLITE_VERSION ' "$qt_sqlite/sqlite3.h"
        )
        phase "SQLite $sqlite_version amalgamation from Debian's sqlite3 source" make_amalgamation
        rm -rf "$work/sqlite-build"
    fi

    # --- source fixes -------------------------------------------------------------------------
    # Without Direct2D (no use for it here, and one plug-in less to build) Qt Gui leaves out the
    # DirectWrite font database, but the Windows platform plug-in still refers to it under
    # QT_CONFIG(directwrite3) alone and fails to link (QWindowsDirectWriteFontDatabase). Guard
    # those two places with QT_CONFIG(direct2d) as well, as Gui's own sources do. The default
    # GDI font database is unaffected.
    local integration="$qtbase/src/plugins/platforms/windows/qwindowsintegration.cpp"
    guard_directwrite() {
        sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$integration"
        grep -n 'QT_CONFIG(directwrite3)' "$integration"
        [ "$(grep -c '^#if QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)$' "$integration")" -eq 2 ]
    }
    if ! grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$integration"; then
        phase "guarding the DirectWrite font database with QT_CONFIG(direct2d)" guard_directwrite
    fi

    # --- configure ----------------------------------------------------------------------------
    local build="$work/build"
    local configure_args=(
        -prefix "$prefix" -release -shared -xplatform win32-g++ -qt-host-path /usr
        -nomake examples -nomake tests
        -no-opengl -no-dbus -no-icu -no-glib -no-fontconfig -no-openssl -no-zstd
        -sql-sqlite -sql-odbc -qt-sqlite
        -no-sql-psql -no-sql-mysql -no-sql-ibase -no-sql-oci -no-sql-db2
        -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion
        -no-feature-network -no-feature-printsupport -no-feature-testlib -no-feature-xml
        -no-feature-concurrent -no-feature-tabletevent -no-feature-vulkan
        -no-feature-androiddeployqt -no-feature-direct2d
        --
        -G Ninja
        "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    )
    local configure_seconds=0 build_seconds=0 install_seconds=0 start
    if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.velthorn-configure-args" 2>/dev/null)" != "${configure_args[*]}" ]; then
        rm -rf "$build"
        mkdir -p "$build"
        start=$SECONDS
        phase "configure" bash -c 'cd "$1" && shift && nice -n 10 "$@"' _ "$build" "$qtbase/configure" "${configure_args[@]}"
        configure_seconds=$((SECONDS - start))
        printf '%s' "${configure_args[*]}" >"$build/.velthorn-configure-args"
        echo "$configure_seconds" >"$build/.velthorn-configure-seconds"
    else
        # Resuming an interrupted build: report the time the configure took back then.
        configure_seconds="$(cat "$build/.velthorn-configure-seconds" 2>/dev/null || echo 0)"
    fi

    # The parts that are asked for must really be on: XML stream reading stays in Qt Core, and
    # Qt Gui keeps its own PNG support.
    check_features() {
        local headers=("$build"/src/corelib/qtcore-config*.h "$build"/src/gui/qtgui-config*.h
                       "$build"/src/plugins/sqldrivers/qtsqldrivers-config*.h)
        grep -E '^#define QT_FEATURE_(xmlstream|xmlstreamreader|png|sql_sqlite|sql_odbc|system_sqlite|direct2d|directwrite3) ' \
            "${headers[@]}"
        local feature
        for feature in xmlstreamreader png sql_sqlite sql_odbc; do
            grep -q "^#define QT_FEATURE_$feature 1" "${headers[@]}" || { echo "QT_FEATURE_$feature is off"; return 1; }
        done
    }
    phase "checking configured features" check_features

    # --- build --------------------------------------------------------------------------------
    start=$SECONDS
    phase "build (ninja -j2, under nice)" nice -n 10 ninja -C "$build" -j 2
    build_seconds=$((SECONDS - start))
    local peak
    peak="$(du -sh "$work" | cut -f1)"

    # --- install ------------------------------------------------------------------------------
    # Into a staging folder first; the prefix is moved into place only when all of it is there.
    local stage="$work/stage"
    rm -rf "$stage"
    start=$SECONDS
    phase "install" env DESTDIR="$stage" nice -n 10 cmake --install "$build"
    install_seconds=$((SECONDS - start))
    local staged="$stage$prefix"
    local peak_with_install
    peak_with_install="$(du -sh "$work" | cut -f1)"

    # What gathering the Windows build of the tool needs, next to the Qt DLLs: the MinGW runtime.
    copy_runtime() {
        local dll found
        for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
            found="$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")"
            [ -f "$found" ] || found="$(find /usr/lib/gcc/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32/lib \
                -name "$dll" -path '*posix*' 2>/dev/null | head -n 1)"
            [ -f "$found" ] || found="$(find /usr/x86_64-w64-mingw32/lib -name "$dll" | head -n 1)"
            [ -f "$found" ] || { echo "no $dll" >&2; return 1; }
            cp -v "$found" "$staged/bin/" || return 1
        done
    }
    phase "copying the MinGW runtime DLLs into bin/" copy_runtime

    check_install() {
        local file
        for file in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Sql.dll \
            bin/libgcc_s_seh-1.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll \
            plugins/platforms/qwindows.dll plugins/sqldrivers/qsqlite.dll \
            plugins/sqldrivers/qsqlodbc.dll lib/cmake/Qt6/Qt6Config.cmake; do
            [ -f "$staged/$file" ] || { echo "missing: $file"; return 1; }
            echo "ok: $file"
        done
        grep -q '^#define QT_FEATURE_xmlstreamreader 1' "$staged/include/QtCore/qtcore-config.h" ||
            { echo "QXmlStreamReader is not in the installed Qt Core"; return 1; }
        echo "ok: QT_FEATURE_xmlstreamreader 1"
    }
    phase "checking the installed files" check_install

    rm -rf "$prefix"
    mv "$staged" "$prefix"
    rm -rf "$stage"
    {
        echo "Qt $qt_version for x86_64-w64-mingw32, built $(date -Is) from Debian's qt6-base"
        echo "configure: ${configure_args[*]}"
        echo "configure ${configure_seconds}s, build ${build_seconds}s, install ${install_seconds}s"
    } >"$stamp.tmp"
    mv "$stamp.tmp" "$stamp"

    local size
    size="$(du -sh "$prefix" | cut -f1)"
    {
        echo "windows-qt: done: configure $(duration "$configure_seconds"), build $(duration "$build_seconds"), install $(duration "$install_seconds")"
        echo "windows-qt: installed size $size; work folder at its largest $peak (+ staged install: $peak_with_install)"
    } | tee -a "$log" >&2

    if [ "${VELTHORN_QT_KEEP_WORK:-0}" != 1 ]; then
        rm -rf "$src" "$build"
    fi
    echo "$prefix"
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    velthorn_windows_qt "$@"
else
    # Sourced: build if needed and hand the prefix to the caller. The work runs in a bash of its
    # own, so that its set -e holds even when the caller sources this file inside a condition.
    if VELTHORN_QT_MINGW="$(bash "${BASH_SOURCE[0]}" "$@")" && VELTHORN_QT_MINGW="${VELTHORN_QT_MINGW##*$'\n'}" &&
        [ -n "$VELTHORN_QT_MINGW" ]; then
        export VELTHORN_QT_MINGW
        echo "$VELTHORN_QT_MINGW"
    else
        unset VELTHORN_QT_MINGW
        return 1
    fi
fi

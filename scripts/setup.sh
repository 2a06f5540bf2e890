# Shared by run.sh and test.sh: installs the Debian packages that are missing, then configures
# and builds. Sourced, not run. Each step says in one line what it does; its details go to a log
# file under build/ and are shown only when the step fails.

# Packages to build and run the tool (Qt 6 with its SQLite and ODBC drivers, Thai fonts; zlib
# for suppliers' workbooks, freexl for Excel 97-2003 files, libxlsxwriter for the workbooks the
# tool writes, libcrypto for the SHA-256 of the lists the journal records).
VELTHORN_RUN_PACKAGES=(g++ cmake ninja-build qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc
                       unixodbc unixodbc-dev libsqlite3-dev fonts-thai-tlwg pkg-config
                       mdbtools-dev zlib1g-dev libfreexl-dev libxlsxwriter-dev libssl-dev)
# Packages the tests add: GoogleTest; a PostgreSQL server, its ODBC driver and the SQLite ODBC
# driver, to prove the server path with real drivers; openpyxl and xlwt, to write suppliers'
# workbooks as those libraries write them; LibreOffice Calc and Gnumeric, real spreadsheet
# programs that write suppliers' files and must open the workbooks the tool writes.
VELTHORN_TEST_PACKAGES=(googletest libgtest-dev postgresql odbc-postgresql libsqliteodbc
                        python3-openpyxl python3-xlwt libreoffice-calc-nogui gnumeric)

VELTHORN_LOG_DIR=${VELTHORN_LOG_DIR:-build/logs}

# Runs a command with its output in the named log; on failure shows the log's end and fails.
velthorn_logged() {
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if ! "$@" >"$log" 2>&1; then
        echo "failed: $* (the last lines of $log follow)" >&2
        tail -n 60 "$log" >&2
        return 1
    fi
}

velthorn_install() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local log=$VELTHORN_LOG_DIR/install.log
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (details: $log)" >&2
    velthorn_logged "$log.update" "${sudo[@]}" apt-get update
    velthorn_logged "$log" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

velthorn_build() {
    local log=$VELTHORN_LOG_DIR/build.log
    echo "Building (details: $log)" >&2
    velthorn_logged "$log.configure" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    velthorn_logged "$log" cmake --build build -j "$(nproc)"
}

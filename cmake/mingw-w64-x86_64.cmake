# Toolchain for cross-building to 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix: the posix-threads flavour, which std::thread and Qt need).
#
#   cmake -S . -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELTHORN_QT_MINGW=$(scripts/windows-qt.sh | tail -n 1) \
#         -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
#
# VELTHORN_QT_MINGW (a -D or the environment) is the prefix of the Qt built for Windows by
# scripts/windows-qt.sh; it is added to the find root so that find_package(Qt6) looks there and
# nowhere on the host. QT_HOST_PATH points Qt at the host's moc, rcc and uic (Debian's
# qt6-base-dev-tools, the same 6.4.2).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTHORN_MINGW_TRIPLET x86_64-w64-mingw32)
set(VELTHORN_MINGW_ROOT /usr/${VELTHORN_MINGW_TRIPLET})

set(CMAKE_C_COMPILER ${VELTHORN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTHORN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTHORN_MINGW_TRIPLET}-windres)
find_program(VELTHORN_MINGW_AR NAMES ${VELTHORN_MINGW_TRIPLET}-gcc-ar-posix ${VELTHORN_MINGW_TRIPLET}-ar)
find_program(VELTHORN_MINGW_RANLIB NAMES ${VELTHORN_MINGW_TRIPLET}-gcc-ranlib-posix ${VELTHORN_MINGW_TRIPLET}-ranlib)
if(VELTHORN_MINGW_AR)
    set(CMAKE_AR ${VELTHORN_MINGW_AR} CACHE FILEPATH "Archiver")
endif()
if(VELTHORN_MINGW_RANLIB)
    set(CMAKE_RANLIB ${VELTHORN_MINGW_RANLIB} CACHE FILEPATH "Ranlib")
endif()

# The toolchain file is read again for every try_compile; pass the Qt prefix on to those.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTHORN_QT_MINGW)
if(NOT VELTHORN_QT_MINGW AND DEFINED ENV{VELTHORN_QT_MINGW})
    set(VELTHORN_QT_MINGW "$ENV{VELTHORN_QT_MINGW}")
endif()

set(CMAKE_FIND_ROOT_PATH ${VELTHORN_MINGW_ROOT})
if(VELTHORN_QT_MINGW)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VELTHORN_QT_MINGW}")
endif()
# A Windows Qt given the usual way, through CMAKE_PREFIX_PATH, is a root of its own as well:
# with the package mode below, a prefix path alone would only be looked for under the roots.
foreach(velthorn_prefix IN LISTS CMAKE_PREFIX_PATH)
    if(EXISTS "${velthorn_prefix}/lib/cmake/Qt6/Qt6Config.cmake"
       AND EXISTS "${velthorn_prefix}/bin/Qt6Core.dll")
        list(APPEND CMAKE_FIND_ROOT_PATH "${velthorn_prefix}")
    endif()
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# Programs (moc, rcc, uic, code generators) come from the host; headers, libraries and CMake
# packages only from the Windows roots above, never from /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config likewise: only .pc files of the MinGW root, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VELTHORN_MINGW_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test executables (and anything else CMake runs for the target) go through Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VELTHORN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(VELTHORN_WINE64)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTHORN_WINE64})
    endif()
endif()

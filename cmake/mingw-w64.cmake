# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads flavour), against the
# libraries that scripts/windows-deps builds into its prefix (ORLO_WINDOWS_PREFIX, its last line).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ORLO_WINDOWS_PREFIX AND DEFINED ENV{ORLO_WINDOWS_PREFIX})
  set(ORLO_WINDOWS_PREFIX "$ENV{ORLO_WINDOWS_PREFIX}")
endif()
set(ORLO_WINDOWS_PREFIX "${ORLO_WINDOWS_PREFIX}" CACHE PATH "Prefix of the cross-built libraries (scripts/windows-deps)")
if(NOT IS_DIRECTORY "${ORLO_WINDOWS_PREFIX}/lib/cmake/Qt6")
  message(FATAL_ERROR "ORLO_WINDOWS_PREFIX (\"${ORLO_WINDOWS_PREFIX}\") holds no Windows libraries: run "
    "scripts/windows-deps and pass the folder it prints, e.g. "
    "cmake --preset windows -DORLO_WINDOWS_PREFIX=$(scripts/windows-deps)")
endif()
# The try_compile projects of CMake's checks see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORLO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${ORLO_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the prefix and the mingw sysroot only, never for the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${ORLO_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The cross-built Qt runs its code generators (moc, rcc) from the host's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The program and its libraries share the mingw runtime DLLs that the Qt libraries link against.
# GCC 12's libstdc++ for mingw defines std::type_info::operator== out of line while C++23 mode also
# emits it inline (GCC bug 110572); both copies are the same function, so let the linker keep one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--allow-multiple-definition")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--allow-multiple-definition")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run --dlls ${ORLO_WINDOWS_PREFIX}/bin)

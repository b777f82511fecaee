# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (POSIX
# thread model, which std::thread and std::mutex need), against the libraries
# that scripts/build-windows-deps installs into one prefix:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQV_WINDOWS_PREFIX=$(scripts/build-windows-deps --prefix)
#
# pkg-config looks only into that prefix, so the project's pkg_check_modules
# calls find the Windows libraries unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QV_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QV_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT QV_WINDOWS_PREFIX AND DEFINED ENV{QV_WINDOWS_PREFIX})
  set(QV_WINDOWS_PREFIX $ENV{QV_WINDOWS_PREFIX})
endif()
if(NOT QV_WINDOWS_PREFIX)
  message(FATAL_ERROR "QV_WINDOWS_PREFIX is not set: pass -DQV_WINDOWS_PREFIX=$(scripts/build-windows-deps --prefix)")
endif()
# try_compile projects load this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE} ${QV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR} "${QV_WINDOWS_PREFIX}/lib/pkgconfig:${QV_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs carry the C and C++ run-times and the thread library inside them, so
# they need no DLL of the compiler beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc")

find_program(QV_WINE NAMES wine wine64)
if(QV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_WINE})
endif()

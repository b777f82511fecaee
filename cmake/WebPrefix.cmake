# The web build's libraries: static WebAssembly builds of Debian's sources in the
# prefix of scripts/build-web-deps, found through their pkg-config files only
# (emscripten's own ports would download their sources).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QV_WEB needs emscripten's toolchain: configure with `emcmake cmake -DQV_WEB=ON ...`")
endif()
if(NOT QV_WEB_PREFIX)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web-deps --prefix
                  OUTPUT_VARIABLE QV_WEB_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(QV_WEB_PREFIX "${QV_WEB_PREFIX}" CACHE PATH "Prefix of the web build's libraries (scripts/build-web-deps --prefix)")
if(NOT EXISTS "${QV_WEB_PREFIX}/lib/pkgconfig")
  message(FATAL_ERROR "QV_WEB_PREFIX (${QV_WEB_PREFIX}) holds no libraries: run scripts/build-web-deps first")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${QV_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# emscripten's toolchain searches its sysroot only; the prefix is searched too.
list(APPEND CMAKE_FIND_ROOT_PATH "${QV_WEB_PREFIX}")
# C++ exceptions are part of the show's error handling (the readers throw).
add_compile_options(-fexceptions)
# 128-bit SIMD for Float4: the particle update is about three times faster than
# with four plain floats, with the same bits (every browser with WebGL 2 has it).
add_compile_options(-msimd128)
# What emscripten's C++ library lacks of C++20, ahead of every C++ source.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/platform/core/LibraryGaps.hpp>")
add_link_options(-fexceptions)

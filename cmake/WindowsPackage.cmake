# The Windows package build (QV_WINDOWS_PACKAGE=ON, with the MinGW toolchain
# file). The media tools must run on the build machine, so the media records,
# the logo bitmap among them, come from a native build of the same tree; this
# build cross-compiles the show's programs and packs them with media.asdb into
# quorvane-windows.zip (target windows-zip).
set(QV_NATIVE_BUILD "" CACHE PATH "Native build folder whose media records this build takes")
if(NOT EXISTS "${QV_NATIVE_BUILD}/bin/media.asdb" OR NOT EXISTS "${QV_NATIVE_BUILD}/media-records")
  message(FATAL_ERROR "QV_NATIVE_BUILD (${QV_NATIVE_BUILD}) has no media: build its `media` target first")
endif()
set(QV_MEDIA_STAGE ${QV_NATIVE_BUILD}/media-records)

# The DLLs of the prefix go beside the programs too, so that they run in place.
file(GLOB QV_PREFIX_DLLS ${QV_WINDOWS_PREFIX}/bin/*.dll)
add_custom_target(media ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QV_NATIVE_BUILD}/bin/media.asdb ${QV_PREFIX_DLLS}
          ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMENT "Taking media.asdb from ${QV_NATIVE_BUILD}"
  VERBATIM)

set(QV_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/quorvane-windows.zip)
find_program(QV_MINGW_OBJDUMP NAMES ${QV_MINGW_TRIPLE}-objdump REQUIRED)
find_program(QV_MINGW_STRIP NAMES ${QV_MINGW_TRIPLE}-strip REQUIRED)
# Programs of the show that exist in this tree, separated by "|" (a list would
# be split into several arguments); the zip takes each one built.
set(QV_WINDOWS_PROGRAMS "")
foreach(program quorvane quorvane-record)
  string(APPEND QV_WINDOWS_PROGRAMS "$<$<TARGET_EXISTS:${program}>:$<TARGET_FILE:${program}>>|")
endforeach()
add_custom_target(windows-zip
  COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${QV_WINDOWS_PROGRAMS}"
          -DMEDIA=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/media.asdb
          -DPREFIX=${QV_WINDOWS_PREFIX} -DSYSTEM_LIBS=/usr/${QV_MINGW_TRIPLE}/lib
          -DOBJDUMP=${QV_MINGW_OBJDUMP} -DSTRIP=${QV_MINGW_STRIP}
          -DSTAGE=${CMAKE_BINARY_DIR}/package -DZIP=${QV_WINDOWS_ZIP}
          -DREADME=${CMAKE_SOURCE_DIR}/cmake/windows-readme.txt
          -DRUNTIME_LICENCE=/usr/share/doc/mingw-w64-x86-64-dev/copyright
          -P ${CMAKE_SOURCE_DIR}/cmake/PackWindows.cmake
  DEPENDS media
  COMMENT "Packing ${QV_WINDOWS_ZIP}"
  VERBATIM)

# The programs are defined after this file is read. The show is a windowed
# program (no console opens beside it); the recorder stays a console program.
function(qv_windows_programs)
  foreach(program quorvane quorvane-record)
    if(TARGET ${program})
      add_dependencies(windows-zip ${program})
    endif()
  endforeach()
  set_target_properties(quorvane PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
cmake_language(DEFER CALL qv_windows_programs)

# A stand-in for ffmpeg that takes no frame, for the Wine test of the recorder's
# Ctrl-C (tests/windows); built beside the programs, not packed into the zip.
add_executable(stalled-encoder ${CMAKE_SOURCE_DIR}/tests/windows/encoder/StalledEncoder.cpp)
target_link_options(stalled-encoder PRIVATE -static)

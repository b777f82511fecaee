# The Windows package build (QV_WINDOWS_PACKAGE=ON, with the MinGW toolchain
# file). The media records come from a native build of the same tree
# (cmake/NativeMedia.cmake); this build cross-compiles the show's programs and
# packs them with media.asdb into quorvane-windows.zip (target windows-zip).
include(${CMAKE_SOURCE_DIR}/cmake/NativeMedia.cmake)
# The DLLs of the prefix go beside the programs too, so that they run in place.
file(GLOB QV_PREFIX_DLLS ${QV_WINDOWS_PREFIX}/bin/*.dll)
qv_media_from_native_build(${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${QV_PREFIX_DLLS})

# quorvane-greeting.exe finds the greeting's faces in faces/ beside itself
# (Windows has neither DejaVu nor Noto): the files of Debian's packages that the
# native build's greeting_faces lists, with the packages' licences.
qv_native_tool(QV_FACES_TOOL greeting_faces)
set(QV_FACE_LICENCES ${CMAKE_BINARY_DIR}/face-licences)
add_custom_target(greeting-faces ALL
  COMMAND ${CMAKE_COMMAND} -DTOOL=${QV_FACES_TOOL} -DFACES=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/faces
          -DLICENCES=${QV_FACE_LICENCES} -P ${CMAKE_SOURCE_DIR}/cmake/scripts/CopyFaces.cmake
  COMMENT "Taking the greeting's faces from Debian's font folders"
  VERBATIM)

set(QV_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/quorvane-windows.zip)
find_program(QV_MINGW_OBJDUMP NAMES ${QV_MINGW_TRIPLE}-objdump REQUIRED)
find_program(QV_MINGW_STRIP NAMES ${QV_MINGW_TRIPLE}-strip REQUIRED)
# The show's programs, separated by "|" (a list would be split into several arguments).
set(QV_WINDOWS_PROGRAMS "$<TARGET_FILE:quorvane>|$<TARGET_FILE:quorvane-record>|$<TARGET_FILE:quorvane-greeting>")
add_custom_target(windows-zip
  COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=${QV_WINDOWS_PROGRAMS}"
          -DMEDIA=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/media.asdb
          -DFACES=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/faces -DFACE_LICENCES=${QV_FACE_LICENCES}
          -DPREFIX=${QV_WINDOWS_PREFIX} -DSYSTEM_LIBS=/usr/${QV_MINGW_TRIPLE}/lib
          -DOBJDUMP=${QV_MINGW_OBJDUMP} -DSTRIP=${QV_MINGW_STRIP}
          -DSTAGE=${CMAKE_BINARY_DIR}/package -DZIP=${QV_WINDOWS_ZIP}
          -DREADME=${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt
          -DRUNTIME_LICENCE=/usr/share/doc/mingw-w64-x86-64-dev/copyright
          -P ${CMAKE_SOURCE_DIR}/cmake/scripts/PackWindows.cmake
  DEPENDS media greeting-faces
  COMMENT "Packing ${QV_WINDOWS_ZIP}"
  VERBATIM)

# The programs' icon, a resource compiled by the MinGW toolchain's windres from
# the icon file the native build's make_icon draws.
enable_language(RC)
set(QV_WINDOWS_ICON ${QV_MEDIA_STAGE}/quorvane.ico)
if(NOT EXISTS ${QV_WINDOWS_ICON})
  message(FATAL_ERROR "${QV_NATIVE_BUILD} has no quorvane.ico: build its `media` target again")
endif()
set(QV_ICON_RESOURCE ${CMAKE_BINARY_DIR}/quorvane-icon.rc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/quorvane.rc.in ${QV_ICON_RESOURCE} @ONLY)

# The programs are defined after this file is read. The show is a windowed
# program (no console opens beside it); the recorder and the greeting maker stay
# console programs.
function(qv_windows_programs)
  add_dependencies(windows-zip quorvane quorvane-record quorvane-greeting)
  set_target_properties(quorvane PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(quorvane PRIVATE ${QV_ICON_RESOURCE})
  target_sources(quorvane-record PRIVATE ${QV_ICON_RESOURCE})
  target_sources(quorvane-greeting PRIVATE ${QV_ICON_RESOURCE})
  # windres reads the icon file; a new drawing compiles the resource again.
  set_source_files_properties(${QV_ICON_RESOURCE}
                              DIRECTORY ${CMAKE_SOURCE_DIR}/show ${CMAKE_SOURCE_DIR}/record ${CMAKE_SOURCE_DIR}/greeting
                              PROPERTIES OBJECT_DEPENDS ${QV_WINDOWS_ICON})
endfunction()
cmake_language(DEFER CALL qv_windows_programs)

# A stand-in for ffmpeg that takes no frame, for the Wine test of the recorder's
# Ctrl-C (tests/windows); built beside the programs, not packed into the zip.
add_executable(stalled-encoder ${CMAKE_SOURCE_DIR}/tests/windows/encoder/StalledEncoder.cpp)
target_link_options(stalled-encoder PRIVATE -static)

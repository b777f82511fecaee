# Cross builds (Windows, web) cannot run the media tools, so they take the media
# records, the logo bitmap among them, from a native build of the same tree:
# QV_NATIVE_BUILD names it. qv_media_from_native_build(<folder> [files...])
# defines the `media` target, which copies media.asdb and the given files into
# <folder>, and sets QV_MEDIA_STAGE for the show's logo bitmap;
# qv_native_tool(<variable> <program>) gives the path of another of its programs.
include_guard(GLOBAL)
set(QV_NATIVE_BUILD "" CACHE PATH "Native build folder whose media records this build takes")
if(NOT EXISTS "${QV_NATIVE_BUILD}/bin/media.asdb" OR NOT EXISTS "${QV_NATIVE_BUILD}/media-records")
  message(FATAL_ERROR "QV_NATIVE_BUILD (${QV_NATIVE_BUILD}) has no media: build its `media` target first")
endif()
set(QV_MEDIA_STAGE ${QV_NATIVE_BUILD}/media-records)

function(qv_media_from_native_build folder)
  add_custom_target(media ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QV_NATIVE_BUILD}/bin/media.asdb ${ARGN} ${folder}
    COMMENT "Taking media.asdb from ${QV_NATIVE_BUILD}"
    VERBATIM)
endfunction()

# A program of the native build that this build runs (the build machine's): its
# path in `variable`; the native build must have made it first.
function(qv_native_tool variable name)
  set(path ${QV_NATIVE_BUILD}/bin/${name}${CMAKE_HOST_EXECUTABLE_SUFFIX})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "QV_NATIVE_BUILD (${QV_NATIVE_BUILD}) has no ${name}: build its `${name}` target first")
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()

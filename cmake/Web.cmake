# The web page build (QV_WEB=ON, configured with emcmake): the show compiled to
# WebAssembly as quorvane.js + quorvane.wasm, drawing with WebGL 2 and playing
# through the browser's audio. The page (web/) loads media.asdb from beside
# itself. Target web-zip stages the page in quorvane-web/ and packs
# quorvane-web.zip; the page folder is what a static web server publishes.
include(${CMAKE_SOURCE_DIR}/cmake/NativeMedia.cmake)

set(QV_WEB_STAGE ${CMAKE_BINARY_DIR}/quorvane-web)
set(QV_WEB_ZIP ${CMAKE_BINARY_DIR}/quorvane-web.zip)
set(QV_WEB_SOURCE ${CMAKE_SOURCE_DIR}/web)
# The page's own files beside the program.
set(QV_WEB_PAGE_FILES ${QV_WEB_SOURCE}/index.html ${QV_WEB_SOURCE}/page.css ${QV_WEB_SOURCE}/page.js)
qv_media_from_native_build(${QV_WEB_STAGE})

# WebGL 2 only (the device's shaders are GLSL ES 3.00). SDL 2.26's audio calls
# autoResumeAudioContext and dynCall, which this emscripten lacks: the first is
# defined in the pre-js, the second is linked in on request. The pre-js also
# fetches media.asdb into the file system before main runs. No threads: the page
# needs no SharedArrayBuffer and so no special server headers.
# The JavaScript functions to link in are named in a file: their names begin
# with "$", which no shell or make leaves alone.
set(QV_WEB_PRE_JS ${QV_WEB_SOURCE}/pre.js)
set(QV_WEB_LIBRARY_FUNCTIONS ${QV_WEB_SOURCE}/library-functions.txt)
target_link_options(quorvane PRIVATE
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${QV_WEB_LIBRARY_FUNCTIONS} -sDYNCALLS=1
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  "SHELL:--pre-js ${QV_WEB_PRE_JS}")
set_target_properties(quorvane PROPERTIES SUFFIX ".js" LINK_DEPENDS "${QV_WEB_PRE_JS};${QV_WEB_LIBRARY_FUNCTIONS}")

add_custom_target(web-page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quorvane>
          $<TARGET_FILE_DIR:quorvane>/quorvane.wasm ${QV_WEB_PAGE_FILES} ${QV_WEB_STAGE}
  DEPENDS quorvane media ${QV_WEB_PAGE_FILES}
  COMMENT "Staging the page in ${QV_WEB_STAGE}"
  VERBATIM)
add_custom_target(web-zip
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QV_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QV_WEB_ZIP} --format=zip quorvane-web
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS web-page
  COMMENT "Packing ${QV_WEB_ZIP}"
  VERBATIM)

include(${CMAKE_SOURCE_DIR}/cmake/WebTests.cmake)

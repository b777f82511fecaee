# The web page build (QV_WEB=ON, configured with emcmake): the show compiled to
# WebAssembly as quorvane.js + quorvane.wasm, drawing with WebGL 2 and playing
# through the browser's audio. The page (web/) loads the program and media.asdb
# from beside itself; preview.png beside it is its link preview's picture.
# make.html makes links that carry a greeting (and shows them as QR codes),
# which the page's greeting renderer (greeting-render.js + .wasm) makes into the
# archive from the slices of the greeting's faces in faces/: both fetched only
# for such a link. one-file.html is the template of a greeting saved as one
# file. Target web-zip stages the page in quorvane-web/ and packs
# quorvane-web.zip; the page folder is what a static web server publishes.
include(${CMAKE_SOURCE_DIR}/cmake/NativeMedia.cmake)

set(QV_WEB_STAGE ${CMAKE_BINARY_DIR}/quorvane-web)
set(QV_WEB_ZIP ${CMAKE_BINARY_DIR}/quorvane-web.zip)
set(QV_WEB_SOURCE ${CMAKE_SOURCE_DIR}/web)
# The page's own files beside the program (index.html is made from its template).
set(QV_WEB_PAGE_FILES ${QV_WEB_SOURCE}/page.css ${QV_WEB_SOURCE}/page.js ${QV_WEB_SOURCE}/make.html
    ${QV_WEB_SOURCE}/make.css ${QV_WEB_SOURCE}/make.js)
qv_media_from_native_build(${QV_WEB_STAGE})

# What the pages know of a greeting (its limits and defaults, the link's format,
# the one-file template's name), written as greeting-facts.js by the native build's
# greeting_facts from the program's own, so that no page repeats them.
qv_native_tool(QV_GREETING_FACTS greeting_facts)
add_custom_command(OUTPUT ${QV_WEB_STAGE}/greeting-facts.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${QV_GREETING_FACTS} ${QV_WEB_STAGE}/greeting-facts.js
  DEPENDS ${QV_GREETING_FACTS}
  COMMENT "Writing the greeting's facts for the pages"
  VERBATIM)

# make.html draws the link as a QR code with qrcode-generator (npm, MIT): the
# version web/package-lock.json pins is installed into the build folder, and
# the stage takes its one browser script, which needs nothing else.
find_program(QV_NPM npm REQUIRED)
set(QV_PAGE_LIBRARIES ${CMAKE_BINARY_DIR}/page-libraries)
# npm runs in it, so it exists before any command does.
file(MAKE_DIRECTORY ${QV_PAGE_LIBRARIES})
add_custom_command(OUTPUT ${QV_WEB_STAGE}/qrcode.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QV_WEB_SOURCE}/package.json ${QV_WEB_SOURCE}/package-lock.json
          ${QV_PAGE_LIBRARIES}
  COMMAND ${QV_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_PAGE_LIBRARIES}/node_modules/qrcode-generator/dist/qrcode.js
          ${QV_WEB_STAGE}/qrcode.js
  WORKING_DIRECTORY ${QV_PAGE_LIBRARIES}
  DEPENDS ${QV_WEB_SOURCE}/package.json ${QV_WEB_SOURCE}/package-lock.json
  COMMENT "Taking make.html's QR code library (qrcode-generator)"
  VERBATIM)

# The page's head: its title and the link preview that chat apps and social
# sites show for a link to it, filled in by the native build's page_head (the
# filler quorvane-greeting uses for a greeting's page) with the caption of the
# archive's greeting.xml. Previews need absolute addresses, so QV_WEB_URL is the
# address the page will be published at (make web WEB_URL=...).
set(QV_WEB_URL "" CACHE STRING "The address the page will be published at (https://example.org/greeting/); empty: relative addresses")
qv_native_tool(QV_PAGE_HEAD page_head)
# The address reaches the command through a file, so that a changed one remakes the page.
file(WRITE ${CMAKE_BINARY_DIR}/web-url.txt.new "${QV_WEB_URL}")
configure_file(${CMAKE_BINARY_DIR}/web-url.txt.new ${CMAKE_BINARY_DIR}/web-url.txt COPYONLY)

# The preview's still: one frame of the main phase (a rocket, the model and the
# greeting under way), drawn by the native build's recorder, the show's own size.
set(QV_WEB_PREVIEW_TICK 1500)
qv_native_tool(QV_RECORDER quorvane-record)
string(LENGTH "${QV_WEB_PREVIEW_TICK}" digits)
math(EXPR zeros "6 - ${digits}")
string(REPEAT "0" ${zeros} padding)
set(QV_WEB_PREVIEW ${CMAKE_BINARY_DIR}/preview.png)
add_custom_command(OUTPUT ${QV_WEB_PREVIEW}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/preview-frames
  COMMAND ${QV_RECORDER} --start ${QV_WEB_PREVIEW_TICK} --seconds 0.02 --frames ${CMAKE_BINARY_DIR}/preview-frames
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/preview-frames/frame-${padding}${QV_WEB_PREVIEW_TICK}.png
          ${QV_WEB_PREVIEW}
  DEPENDS ${QV_RECORDER} ${QV_NATIVE_BUILD}/bin/media.asdb
  COMMENT "Recording the link preview's still (tick ${QV_WEB_PREVIEW_TICK})"
  VERBATIM)
set(url_argument)
if(QV_WEB_URL)
  set(url_argument ${QV_WEB_URL})
endif()
add_custom_command(OUTPUT ${QV_WEB_STAGE}/index.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${QV_PAGE_HEAD} ${QV_WEB_SOURCE}/index.html ${QV_NATIVE_BUILD}/bin/media.asdb ${QV_WEB_PREVIEW}
          ${QV_WEB_STAGE}/index.html ${url_argument}
  DEPENDS ${QV_WEB_SOURCE}/index.html ${QV_PAGE_HEAD} ${QV_NATIVE_BUILD}/bin/media.asdb ${CMAKE_BINARY_DIR}/web-url.txt
          ${QV_WEB_PREVIEW}
  COMMENT "Writing the page's index.html"
  VERBATIM)

# WebGL 2 only (the device's shaders are GLSL ES 3.00). SDL 2.26's audio calls
# autoResumeAudioContext and dynCall, which this emscripten lacks: the first is
# defined in the pre-js, the second is linked in on request. The pre-js also
# writes media.asdb (and a link's greeting with its face) into the file system
# before main runs. No threads: the page needs no SharedArrayBuffer and so no
# special server headers.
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

# The greeting renderer: a program of its own, fetched only for a link, which
# makes the link's greeting into the archive before the show starts (web/page.js
# calls it; greeting/PageRenderer.cpp). A factory function, so that it does not
# take the show's Module.
add_executable(greeting-render ${CMAKE_SOURCE_DIR}/greeting/PageRenderer.cpp)
target_link_libraries(greeting-render PRIVATE qv_greeting_render)
target_link_options(greeting-render PRIVATE --no-entry -sMODULARIZE=1 -sEXPORT_NAME=QuorvaneGreetingRenderer
  -sEXPORTED_FUNCTIONS=_qv_render_link -sEXPORTED_RUNTIME_METHODS=FS,ccall -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web)
set_target_properties(greeting-render PROPERTIES SUFFIX ".js")

# The greeting's faces in slices, cut by the native build's face_slices from
# Debian's faces: what a link's greeting fetches (greeting/FaceSlices.hpp).
qv_native_tool(QV_FACE_SLICER face_slices)
set(QV_WEB_SLICES_STAMP ${CMAKE_BINARY_DIR}/face-slices.stamp)
add_custom_command(OUTPUT ${QV_WEB_SLICES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QV_WEB_STAGE}/faces
  COMMAND ${QV_FACE_SLICER} ${QV_WEB_STAGE}/faces
  COMMAND ${CMAKE_COMMAND} -E touch ${QV_WEB_SLICES_STAMP}
  DEPENDS ${QV_FACE_SLICER}
  COMMENT "Cutting the greeting's faces into slices"
  VERBATIM)

# The template of a greeting saved as one HTML file (greeting/OneFilePage.hpp):
# the page with its style, its scripts and the show's program written in, filled
# with a greeting's archive by quorvane-greeting --html and make.html's "Save as
# one file". Written by the native build's one_file_page, which takes each file
# from the first folder that has it.
qv_native_tool(QV_ONE_FILE_MAKER one_file_page)
add_custom_command(OUTPUT ${QV_WEB_STAGE}/one-file.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${QV_ONE_FILE_MAKER} ${QV_WEB_SOURCE}/index.html ${QV_WEB_STAGE}/one-file.html ${QV_WEB_SOURCE}
          ${QV_WEB_STAGE} $<TARGET_FILE_DIR:quorvane>
  DEPENDS ${QV_ONE_FILE_MAKER} ${QV_WEB_SOURCE}/index.html ${QV_WEB_SOURCE}/page.css ${QV_WEB_SOURCE}/page.js
          ${QV_WEB_STAGE}/greeting-facts.js quorvane
  COMMENT "Writing the template of a greeting as one file"
  VERBATIM)

add_custom_target(web-page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quorvane>
          $<TARGET_FILE_DIR:quorvane>/quorvane.wasm $<TARGET_FILE:greeting-render>
          $<TARGET_FILE_DIR:greeting-render>/greeting-render.wasm ${QV_WEB_PAGE_FILES} ${QV_WEB_PREVIEW} ${QV_WEB_STAGE}
  DEPENDS quorvane greeting-render media ${QV_WEB_PAGE_FILES} ${QV_WEB_STAGE}/index.html ${QV_WEB_PREVIEW}
          ${QV_WEB_SLICES_STAMP} ${QV_WEB_STAGE}/greeting-facts.js ${QV_WEB_STAGE}/qrcode.js
          ${QV_WEB_STAGE}/one-file.html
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

# The libraries a test program of tests/<folder> uses itself, besides what the
# code under test uses: the tests of platform/ look at what it made with its
# libraries (QV_PLATFORM_LIBRARIES, set by platform/), those of platform/text/
# at the text libraries (qv_typeface); the show's tests ask SDL
# why no window could be made; the song's test opens the
# module with libopenmpt; the greeting's tests render faces
# (qv_greeting_render) and cut them into slices as the web page's build does
# (qv_face_subset, native only); the whole-program tests find
# windows through Xlib, and the end-to-end tests read sway's window tree, which
# is JSON.
# Used by the native tests (tests/) and the web build's (cmake/WebTests.cmake).
include_guard(GLOBAL)
function(qv_test_libraries folder out)
  string(REGEX REPLACE "/.*" "" top ${folder})
  set(libraries)
  if(top STREQUAL "platform")
    set(libraries ${QV_PLATFORM_LIBRARIES})
    if(folder STREQUAL "platform/text")
      list(APPEND libraries qv_typeface)
    endif()
  elseif(top STREQUAL "show")
    set(libraries PkgConfig::SDL2)
  elseif(top STREQUAL "media")
    set(libraries PkgConfig::OPENMPT)
  elseif(top STREQUAL "greeting")
    set(libraries qv_greeting_render)
    if(TARGET qv_face_subset)
      list(APPEND libraries qv_face_subset)
    endif()
  elseif(top STREQUAL "e2e")
    set(libraries X11::X11 nlohmann_json::nlohmann_json)
  elseif(top STREQUAL "windows")
    set(libraries X11::X11)
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

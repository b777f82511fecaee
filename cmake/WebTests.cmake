# The web build's unit tests: the test programs whose cases need no window, GL
# context, audio device, X11 or other program, compiled to WebAssembly and run
# by Node.js under ctest, so that the same tables check the page's arithmetic.
# GoogleTest is built here from Debian's sources (googletest package).
set(QV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources the web build's tests are built from")
if(NOT EXISTS ${QV_GTEST_SOURCE}/googletest/src/gtest-all.cc)
  message(STATUS "No GoogleTest sources in ${QV_GTEST_SOURCE}: the web build has no unit tests")
  return()
endif()
find_program(QV_NODE NAMES node nodejs REQUIRED)

add_library(qv_web_gtest STATIC
  ${QV_GTEST_SOURCE}/googletest/src/gtest-all.cc ${QV_GTEST_SOURCE}/googlemock/src/gmock-all.cc
  ${QV_GTEST_SOURCE}/googletest/src/gtest_main.cc)
target_include_directories(qv_web_gtest SYSTEM
  PUBLIC ${QV_GTEST_SOURCE}/googletest/include ${QV_GTEST_SOURCE}/googlemock/include
  PRIVATE ${QV_GTEST_SOURCE}/googletest ${QV_GTEST_SOURCE}/googlemock)

# Test folders (tests/<folder>, as in tests/CMakeLists.txt) → their sources
# that need a window, GL, a device, X11 or a native program, left out whole.
set(QV_WEB_TEST_FOLDERS platform/core platform/media platform/graphics particles vector starfield audio media greeting)
set(QV_WEB_TEST_LEFT_OUT_platform/graphics CanvasTest.cpp DeviceTest.cpp MipmapTest.cpp PngCodecTest.cpp)
# The greeting's records rendered in WebAssembly, compared with the desktop's;
# quorvane-greeting and the recorder are native programs, and so is the
# subsetter that cuts the faces' slices.
set(QV_WEB_TEST_LEFT_OUT_greeting GreetingProgramTest.cpp ScriptsTest.cpp LinkRendererTest.cpp)
# Cases left out of programs that run otherwise (gtest filters): these play WAV
# files, sampled audio (libsndfile), which the page leaves out.
set(QV_WEB_TEST_FILTER_audio "-EqualizerTest.*:Bands/EqualizerResponseTest.*:Levels/PeakMeterTest.*:\
PeakMeter.FailedReadCountsAsSilence:MusicTest.PlaySongWhileTheModulePlaysMovesTheBandsWithTheirGains:\
Records/BadModuleTest.*:Files/BadSongFileTest.*")
# The C library's capitals are musl's here, which has a capital sharp s that
# glibc's has not, and so are its character set converters: those comparisons
# are the desktop's.
set(QV_WEB_TEST_FILTER_greeting "-UpperCase.AgreesWithTheCLibraryOverTheBlocksItCovers:HanCharacterSets.*")

include(GoogleTest)
include(${CMAKE_SOURCE_DIR}/cmake/TestLibraries.cmake)
# The shared helpers (tests/support), with the archive writer on the web
# prefix's libzip.
add_library(qv_web_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/AllocationProbe.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/Archive.cpp)
target_link_libraries(qv_web_test_support PUBLIC qv_show qv_web_gtest PRIVATE PkgConfig::LIBZIP)
target_compile_definitions(qv_web_test_support PUBLIC QV_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
  QV_MEDIA_STAGE="${QV_MEDIA_STAGE}" QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
foreach(folder ${QV_WEB_TEST_FOLDERS})
  string(REPLACE "/" "_" name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(left ${QV_WEB_TEST_LEFT_OUT_${folder}})
    list(FILTER sources EXCLUDE REGEX "/${left}$")
  endforeach()
  add_executable(test_${name} ${sources})
  qv_test_libraries(${folder} libraries)
  target_link_libraries(test_${name} PRIVATE qv_web_test_support ${libraries})
  # Node reads the fixtures and media from disk; a failed case must end the
  # program with a non-zero status. SDL's audio code, linked in though the cases
  # open no device, calls dynCall. Node 20 loads this emscripten's .wasm from
  # disk only without its experimental fetch.
  target_link_options(test_${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${QV_WEB_LIBRARY_FUNCTIONS} -sDYNCALLS=1)
  set_target_properties(test_${name} PROPERTIES SUFFIX ".js"
    CROSSCOMPILING_EMULATOR "${QV_NODE};--no-experimental-fetch")
  set(filter)
  if(QV_WEB_TEST_FILTER_${folder})
    set(filter TEST_FILTER ${QV_WEB_TEST_FILTER_${folder}})
  endif()
  gtest_discover_tests(test_${name} ${filter} DISCOVERY_TIMEOUT 120 TEST_PREFIX "web."
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endforeach()

# One static library per subsystem folder, made of the folder's sources:
#   qv_subsystem(<target> [USES <subsystems below it>...] [THIRD_PARTY <libraries>...]
#                [APART <sources>...])
# Its headers are included by their path from the project root
# ("platform/graphics/Canvas.hpp"), which every target linking it sees. The
# subsystems it uses are passed on to whoever links it; the libraries under it
# are its own (PRIVATE): nothing above sees their headers. The folder's sources
# are checked before they are compiled: an include of a third-party library
# outside platform/, or of a folder the subsystem does not use, fails the build
# (cmake/scripts/CheckIncludes.cmake). The project's folders the check knows are
# QV_PROJECT_FOLDERS, set in the top CMakeLists.txt. Sources APART (paths
# relative to the folder) are checked but left out of the library: the folder
# builds them into a library of their own, for the few programs that need what
# they link (a static library's member can be pulled into any program that
# links it, and would take its libraries along).
function(qv_subsystem name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;THIRD_PARTY;APART")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.hpp)
  set(checked ${sources} ${headers})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(apart ${arg_APART})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${apart})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_THIRD_PARTY})

  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(allowed ${folder})
  foreach(used ${arg_USES})
    string(REGEX REPLACE "^qv_" "" used_folder ${used})
    list(APPEND allowed ${used_folder})
  endforeach()
  set(third_party OFF)
  if(folder STREQUAL "platform")
    set(third_party ON)
  endif()
  string(REPLACE ";" "|" allowed "${allowed}")
  string(REPLACE ";" "|" project_folders "${QV_PROJECT_FOLDERS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}-includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DALLOWED=${allowed}
            -DPROJECT_FOLDERS=${project_folders} -DTHIRD_PARTY=${third_party} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/scripts/CheckIncludes.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/scripts/CheckIncludes.cmake
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()

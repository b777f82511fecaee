# Copies the greeting's faces, as the native build's greeting_faces lists them,
# into one folder, and the licences of the packages they come from (Debian's
# copyright files) into another, as <package>.txt.
#
#   cmake -DTOOL=<greeting_faces> -DFACES=<folder> -DLICENCES=<folder> -P CopyFaces.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${TOOL} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY ${FACES} ${LICENCES})
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 face)
  list(GET fields 1 package)
  set(licence /usr/share/doc/${package}/copyright)
  foreach(file ${face} ${licence})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} is missing: install the package ${package}")
    endif()
  endforeach()
  file(COPY ${face} DESTINATION ${FACES})
  file(COPY_FILE ${licence} ${LICENCES}/${package}.txt ONLY_IF_DIFFERENT)
endforeach()

# Makes the Windows zip: one folder "quorvane" holding the programs (stripped),
# every DLL they load that is not part of Windows, media.asdb beside them, the
# greeting's faces in faces/, the licences of the libraries built into them and
# of the faces, and a short read-me.
#
#   cmake -DPROGRAMS=<exe|...> -DMEDIA=<media.asdb> -DFACES=<faces folder>
#         -DFACE_LICENCES=<their licences' folder> -DPREFIX=<library prefix>
#         -DSYSTEM_LIBS=<MinGW import library folder> -DOBJDUMP=<objdump> -DSTRIP=<strip>
#         -DSTAGE=<scratch folder> -DZIP=<zip> -DREADME=<read-me>
#         -DRUNTIME_LICENCE=<MinGW-w64 copyright file> -P PackWindows.cmake
#
# DLLs are taken from the library prefix only. A DLL counts as part of Windows
# when MinGW has an import library for it (libkernel32.a for KERNEL32.dll); any
# other DLL the prefix does not have stops the packing, so the zip never
# depends on something of the build machine.
cmake_minimum_required(VERSION 3.20)

set(folder ${STAGE}/quorvane)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${ZIP})

file(GLOB prefix_dlls ${PREFIX}/bin/*.dll)
set(pending)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
list(REMOVE_ITEM PROGRAMS "")
if(NOT PROGRAMS)
  message(FATAL_ERROR "no program to pack")
endif()
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${STRIP} -o ${folder}/${name} ${program} COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND pending ${folder}/${name})
endforeach()

set(packed_dlls)
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: (.+)$" "\\1" dll "${import}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll_lower)
    if(dll_lower IN_LIST packed_dlls)
      continue()
    endif()
    string(REGEX REPLACE "\\.dll$" "" stem "${dll_lower}")
    if(EXISTS ${SYSTEM_LIBS}/lib${stem}.a)
      continue()
    endif()
    set(found "")
    foreach(candidate ${prefix_dlls})
      get_filename_component(candidate_name ${candidate} NAME)
      string(TOLOWER "${candidate_name}" candidate_lower)
      if(candidate_lower STREQUAL dll_lower)
        set(found ${candidate})
      endif()
    endforeach()
    if(NOT found)
      get_filename_component(binary_name ${binary} NAME)
      message(FATAL_ERROR "${binary_name} needs ${dll}, which neither Windows nor ${PREFIX}/bin provides")
    endif()
    get_filename_component(found_name ${found} NAME)
    execute_process(COMMAND ${STRIP} -o ${folder}/${found_name} ${found} COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND packed_dlls ${dll_lower})
    list(APPEND pending ${folder}/${found_name})
  endforeach()
endwhile()

file(COPY ${MEDIA} DESTINATION ${folder})
file(COPY ${FACES}/ DESTINATION ${folder}/faces)
file(GLOB licences ${PREFIX}/share/quorvane-windows/licenses/*.txt ${FACE_LICENCES}/*.txt)
file(COPY ${licences} DESTINATION ${folder}/licenses)
# The MinGW-w64 run-time (its thread library among it) is linked into the programs.
if(EXISTS "${RUNTIME_LICENCE}")
  file(COPY_FILE ${RUNTIME_LICENCE} ${folder}/licenses/mingw-w64-runtime.txt)
endif()
file(COPY_FILE ${README} ${folder}/README.txt)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip quorvane
  WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(SIZE ${ZIP} zip_size)
list(LENGTH packed_dlls dll_count)
message(STATUS "${ZIP}: ${zip_size} bytes, ${dll_count} DLL(s) beside the programs: ${packed_dlls}")

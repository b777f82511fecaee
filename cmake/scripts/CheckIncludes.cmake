# Checks the includes of one subsystem folder (run by qv_subsystem before the
# folder is compiled):
#   cmake -DFOLDER=<folder> -DALLOWED=<a|b|...> -DPROJECT_FOLDERS=<a|b|...>
#         -DTHIRD_PARTY=ON|OFF -DSTAMP=<file> -P CheckIncludes.cmake
# Dependencies point downward only: a source may include the project's headers
# from its own folder and the folders its subsystem uses (ALLOWED), nothing
# else of PROJECT_FOLDERS. Only platform/ (THIRD_PARTY=ON) includes the
# libraries under the show and the system's own interfaces that differ between
# systems. Every finding is printed; any finding fails the build.
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" project_folders "${PROJECT_FOLDERS}")
# Headers of the libraries under the show, and of one system only.
set(platform_only_headers
  "SDL[^/]*\\.h" "SDL2/.*" "epoxy/.*" "GL/.*" "GLES[0-9]*/.*" "EGL/.*" "KHR/.*"
  "zip\\.h" "zipconf\\.h" "libopenmpt/.*" "pugixml\\.hpp" "pugiconfig\\.hpp" "spng\\.h" "sndfile\\.hh?"
  "X11/.*" "ft2build\\.h" "freetype/.*" "windows\\.h" "emscripten\\.h" "emscripten/.*")

file(GLOB_RECURSE files "${FOLDER}/*.cpp" "${FOLDER}/*.hpp")
set(findings "")
foreach(file ${files})
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown "${FOLDER}/.." "${file}")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(NOT THIRD_PARTY)
        foreach(pattern ${platform_only_headers})
          if(header MATCHES "^${pattern}$")
            string(APPEND findings "${shown}: <${header}> belongs to platform/ only\n")
          endif()
        endforeach()
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]*\"")
      set(top "${CMAKE_MATCH_1}")
      list(FIND project_folders "${top}" is_project)
      list(FIND allowed "${top}" is_allowed)
      if(is_project GREATER -1 AND is_allowed EQUAL -1)
        string(APPEND findings "${shown}: \"${top}/...\" is not below this subsystem (it uses ${ALLOWED})\n")
      endif()
    endif()
  endforeach()
endforeach()
if(findings)
  message(FATAL_ERROR "Includes that break the layering:\n${findings}")
endif()
file(TOUCH "${STAMP}")

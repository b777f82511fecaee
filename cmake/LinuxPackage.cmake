# The Linux package: `make package` (CMake's `package` target) writes
# quorvane_<version>_amd64.deb into the build folder through CPack's DEB
# generator. Each program finds media.asdb beside its real file, so the
# programs and the archive go together into /usr/lib/quorvane; /usr/bin holds
# relative symbolic links to them. Only the show's four programs are
# installed: no tests, benchmarks or media tools. The show's web page goes into
# /usr/share/quorvane/web, where quorvane-greeting --web finds it: the web
# build's page (make web puts it into the build's bin/web), with its greeting
# renderer and the slices of the greeting's faces it fetches for a link.
set(QV_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QV_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package-files)
set(QV_PROGRAMS quorvane quorvane-record quorvane-greeting xpview)

# The changelog's newest entry is the release being built.
file(STRINGS ${QV_PACKAGE_DIR}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^quorvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${newest}': give version ${PROJECT_VERSION} an entry first")
endif()

install(TARGETS ${QV_PROGRAMS} RUNTIME DESTINATION lib/quorvane)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/media.asdb DESTINATION lib/quorvane)

set(QV_PACKAGE_PAGE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/web)
install(CODE "if(NOT EXISTS \"${QV_PACKAGE_PAGE}/quorvane.wasm\")
  message(FATAL_ERROR \"${QV_PACKAGE_PAGE} holds no web page: make web puts it there\")
endif()")
install(DIRECTORY ${QV_PACKAGE_PAGE}/ DESTINATION share/quorvane/web)

file(MAKE_DIRECTORY ${QV_PACKAGE_STAGE}/bin ${QV_PACKAGE_STAGE}/gzip)
set(man_pages)
foreach(program ${QV_PROGRAMS})
  # install() copies a symbolic link as a link.
  file(CREATE_LINK ../lib/quorvane/${program} ${QV_PACKAGE_STAGE}/bin/${program} SYMBOLIC)
  install(FILES ${QV_PACKAGE_STAGE}/bin/${program} DESTINATION bin)
  configure_file(${QV_PACKAGE_DIR}/${program}.1 ${QV_PACKAGE_STAGE}/${program}.1 @ONLY)
  list(APPEND man_pages ${QV_PACKAGE_STAGE}/${program}.1)
endforeach()

# Debian keeps man pages and changelogs compressed, without name or time stamp in the gzip header.
set(compressed)
foreach(source ${man_pages} ${QV_PACKAGE_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${QV_PACKAGE_STAGE}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QV_PACKAGE_STAGE}/gzip/${name}
    COMMAND gzip -9 -n -f ${QV_PACKAGE_STAGE}/gzip/${name}
    COMMAND ${CMAKE_COMMAND} -E rename ${QV_PACKAGE_STAGE}/gzip/${name}.gz ${QV_PACKAGE_STAGE}/${name}.gz
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed ${QV_PACKAGE_STAGE}/${name}.gz)
endforeach()
add_custom_target(package-files ALL DEPENDS ${compressed})
list(TRANSFORM man_pages APPEND .gz)
install(FILES ${man_pages} DESTINATION share/man/man1)
install(FILES ${QV_PACKAGE_STAGE}/changelog.gz ${QV_PACKAGE_DIR}/copyright DESTINATION share/doc/quorvane)

install(FILES ${QV_PACKAGE_DIR}/quorvane.desktop DESTINATION share/applications)
# The icon is drawn by media/tools/make_icon.
foreach(size 48 128 256)
  install(FILES ${QV_MEDIA_STAGE}/quorvane-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME quorvane.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)  # the description holds quotes
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <quorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "birthday greeting show for Glimmerax")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quorvane opens one window and, until it is closed, plays a tracker tune
through a ten-band equaliser while it draws a drifting three-layer star
field, a logo and fireworks made of particles, a spinning 3-D point model
and a greeting that scrolls along the bottom: "Happy Birthday Glimmerax!".

The package also holds quorvane-greeting, which makes the same show into a
greeting for any name, in a folder of its own or as a web page (the show's
web page is in /usr/share/quorvane/web); quorvane-record, which writes
the show to an MP4 video or to PNG frames without a window or sound device;
and xpview, a viewer for the show's particle documents.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies as dpkg-shlibdeps finds them in the programs. OpenGL
# and EGL are opened by libepoxy at run time, where dpkg-shlibdeps cannot see
# them; quorvane-greeting renders with the DejaVu face, and with the Noto faces
# for the scripts DejaVu lacks (Arabic, Hebrew, Indian scripts, Thai: 42 MB
# installed; Chinese, Japanese, Korean: 91 MB): without them a greeting in those
# scripts is refused with the package's name; ffmpeg makes the recorder's videos. Run natively on Wayland (SDL_VIDEODRIVER=wayland), SDL
# draws the window's title bar itself through libdecor where the compositor
# leaves that to its clients (GNOME does); without a libdecor plugin the window
# has neither title bar nor close button there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, libdecor-0-plugin-1-cairo, fonts-noto-core, fonts-noto-cjk")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Writes the web page's index.html from its template (web/index.html), filling
# the head's placeholders: the caption (title and link preview), the preview's
# description, the page's address and its preview image.
#
#   cmake -DTEMPLATE=web/index.html -DOUTPUT=<folder>/index.html -DIMAGE=<folder>/preview.png
#         [-DCAPTION=...] [-DDESCRIPTION=...] [-DWEB_URL=https://example.org/greeting/]
#         [-DVALUES=<file>] -P cmake/scripts/WebPage.cmake
#
# VALUES, when given, is a CMake file included first that sets any of CAPTION,
# DESCRIPTION and WEB_URL (so that a value may hold any character). IMAGE is the
# preview image, lying beside the page; its size is read from its PNG header.
# WEB_URL is the address the page will be published at: link previews need
# absolute addresses, so with it the page's og:url and image addresses are
# absolute; without it the image address is relative and og:url is left out
# (a <meta> whose content comes out empty is left out). Every value is escaped
# for an HTML attribute.
cmake_minimum_required(VERSION 3.20)

if(VALUES)
  include("${VALUES}")
endif()
foreach(required TEMPLATE OUTPUT IMAGE)
  if(NOT ${required})
    message(FATAL_ERROR "WebPage.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED CAPTION)
  set(CAPTION "Happy Birthday Glimmerax!")
endif()
if(NOT DEFINED DESCRIPTION)
  set(DESCRIPTION "A birthday greeting that plays in the browser: stars, a burning logo, fireworks and a tune of its own.")
endif()

# The preview's size from the PNG's header: width and height are the first two
# big-endian 32-bit numbers of the IHDR chunk, 16 bytes in.
file(READ "${IMAGE}" header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452([0-9a-f]*)$")
  message(FATAL_ERROR "${IMAGE} is not a PNG image")
endif()
string(SUBSTRING "${CMAKE_MATCH_1}" 0 8 width)
string(SUBSTRING "${CMAKE_MATCH_1}" 8 8 height)
math(EXPR width "0x${width}")
math(EXPR height "0x${height}")
get_filename_component(image_name "${IMAGE}" NAME)

if(WEB_URL)
  if(NOT WEB_URL MATCHES "^https?://[^/ \t\r\n]+(/[^ \t\r\n]*)?$")
    message(FATAL_ERROR "WEB_URL (${WEB_URL}) is not an http:// or https:// address")
  endif()
  # The folder the page lies in: index.html and the image are found below it.
  if(NOT WEB_URL MATCHES "/$")
    string(APPEND WEB_URL "/")
  endif()
  set(page_url "${WEB_URL}")
  set(image_url "${WEB_URL}${image_name}")
else()
  set(page_url "")
  set(image_url "${image_name}")
endif()

# Puts `value`, escaped for an HTML attribute (and so for text), in place of @QV_<name>@.
function(fill name value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  string(REPLACE "\"" "&quot;" value "${value}")
  string(REPLACE "'" "&#39;" value "${value}")
  string(REGEX REPLACE "[\r\n\t]+" " " value "${value}")
  string(REPLACE "@QV_${name}@" "${value}" filled "${page}")
  set(page "${filled}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" page)
fill(CAPTION "${CAPTION}")
fill(DESCRIPTION "${DESCRIPTION}")
fill(PAGE_URL "${page_url}")
fill(IMAGE_URL "${image_url}")
fill(IMAGE_WIDTH "${width}")
fill(IMAGE_HEIGHT "${height}")
fill(IMAGE_ALT "A still of the show: ${CAPTION}")
if(page MATCHES "@QV_[A-Z_]+@")
  message(FATAL_ERROR "${TEMPLATE} has a placeholder WebPage.cmake does not know: ${CMAKE_MATCH_0}")
endif()
string(REGEX REPLACE "\n<meta [^\n>]*content=\"\"[^\n>]*>" "" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

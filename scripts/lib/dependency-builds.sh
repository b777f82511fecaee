# Shared by scripts/build-windows-deps and scripts/build-web-deps: fetching Debian's
# source packages at pinned versions, licences, pkg-config folding and the loop that
# builds each library once into a prefix and reuses it while its recipe is unchanged.
#
# The sourcing script sets: cache, prefix, stamps, the `libraries` table
# ("name|Debian source package|version|libraries it needs first|helpers"), one
# build_<name> function per library, and recipe_functions (names whose text goes
# into each key). The helpers, where a library names some, are the functions of
# this file its recipe calls: their text goes into its key alone.

# A static library's .pc file lists what a static link needs under Libs.private
# and Requires.private; CMake's pkg_check_modules links with Libs alone. Folding
# the private parts in makes the ordinary query give a complete static link.
fold_private() {  # .pc file, [extra Cflags]
  local pc=$prefix/lib/pkgconfig/$1 extra=${2:-}
  awk -v extra="$extra" '
    /^Libs.private:/    { priv_libs = priv_libs " " substr($0, 15); next }
    /^Requires.private:/ { priv_req = priv_req ", " substr($0, 19); next }
    { lines[++n] = $0 }
    END {
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Libs:/) line = line priv_libs
        if (line ~ /^Cflags:/ && extra != "") line = line " " extra
        if (line ~ /^Requires:/) { line = line priv_req; done_req = 1 }
        print line
      }
      if (!done_req && priv_req != "") print "Requires: " substr(priv_req, 3)
    }' "$pc" > "$pc.new"
  sed -i -e 's/^Requires: *, */Requires: /' "$pc.new"
  mv "$pc.new" "$pc"
}

# zlib with the compiler and archiver in $CC and $AR, and extra compiler flags.
build_zlib_from() {  # source folder, flags...
  local src=$1; shift
  # Debian's tarball drops the Windows makefiles, and zlib's CMake build would
  # rename a file in the source folder: the fifteen sources are compiled here.
  local f
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    "${nice[@]}" "$CC" $CFLAGS "$@" -I"$src" -c "$src/$f.c" -o "$work/build/$f.o"
  done
  rm -f "$work/build/libz.a"
  "$AR" rcs "$work/build/libz.a" "$work/build"/*.o
  install -m 644 "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  install -m 644 "$work/build/libz.a" "$prefix/lib/"
  local version
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$src/zlib.h")
  cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

# Fetches and unpacks one source package at its pinned version into $srcdir.
# Where the archive serves the upstream tarball but not Debian's packaging part,
# the upstream tarball of the pinned version is used as it is (and the log says so).
fetch_source() {  # name, package, version
  local name=$1 package=$2 version=$3 upstream=${3#*:}
  upstream=${upstream%-*}
  local dir=$cache/src/$package-$upstream
  if [[ ! -f "$dir/.unpacked" ]]; then
    rm -rf "$dir" "$cache/src/download-$package"
    mkdir -p "$cache/src/download-$package"
    if ! (cd "$cache/src/download-$package" && apt-get source -q --download-only "$package=$version"); then
      local orig
      orig=$(find "$cache/src/download-$package" -maxdepth 1 -name "${package}_${upstream}.orig.tar.*" | head -1)
      if [[ -z "$orig" ]]; then
        echo "could not fetch $package $version" >&2
        return 1
      fi
      echo "Debian's packaging of $package $version is not available; using its upstream tarball only"
    fi
    local dsc=$cache/src/download-$package/${package}_${version#*:}.dsc
    if [[ -f "$dsc" ]] && ls "$cache/src/download-$package"/*.debian.tar.* >/dev/null 2>&1; then
      dpkg-source --no-check --no-copy -x "$dsc" "$dir"
    else
      mkdir -p "$dir"
      tar -xf "$(find "$cache/src/download-$package" -maxdepth 1 -name "${package}_${upstream}.orig.tar.*" | head -1)" \
        -C "$dir" --strip-components=1
    fi
    rm -rf "$cache/src/download-$package"
    touch "$dir/.unpacked"
  fi
  srcdir=$dir
}

install_licence() {  # name, source folder, licence folder
  local out=$3/$1.txt
  for f in debian/copyright COPYING LICENSE LICENSE.txt COPYING.txt LICENSE.md; do
    if [[ -f "$2/$f" ]]; then
      cp "$2/$f" "$out"
      return
    fi
  done
}

# Sets cpu_seconds to the processor seconds (user + system) used so far by the
# finished children of this shell: with the wall time, it tells a build's cost
# apart from the load that other work put on the machine beside it. Not called
# as $(...): a command substitution is a new process whose children have used
# nothing yet.
read_cpu_seconds() {
  local file=$cache/logs/.times
  times >"$file"
  cpu_seconds=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%d", total }' "$file")
}

# Builds every library of the table that is missing or whose key changed; the key
# covers the version, the recipe and the keys of the libraries it needs first.
# Prints one line per library and returns non-zero at the first failure.
build_libraries() {  # licence folder
  local licences=$1 entry name package version deps helpers key dep log start rc cpu_start cpu_seconds
  declare -A keys
  local total_start
  total_start=$(date +%s)
  mkdir -p "$cache/src" "$cache/logs" "$stamps" "$licences"
  for entry in "${libraries[@]}"; do
    IFS='|' read -r name package version deps helpers <<<"$entry"
    key="$version $( (declare -f "build_$name"; declare -f $recipe_functions $helpers) | sha256sum | cut -c1-16)"
    for dep in $deps; do key="$key ${keys[$dep]}"; done
    key=$(printf '%s' "$key" | sha256sum | cut -c1-16)
    keys[$name]=$key
    if [[ -f "$stamps/$name" && "$(cat "$stamps/$name")" == "$version $key" ]]; then
      printf '%-8s %-18s reused\n' "$name" "$version"
      continue
    fi
    log=$cache/logs/$name.log
    start=$(date +%s)
    read_cpu_seconds
    cpu_start=$cpu_seconds
    rm -f "$stamps/$name"
    work=$cache/work/$name
    rm -rf "$work"
    mkdir -p "$work/build"
    # Not an `if` condition: errexit must stay in force inside the subshell.
    set +e
    ( set -e
      fetch_source "$name" "$package" "$version"
      "build_$name" "$srcdir"
      install_licence "$name" "$srcdir" "$licences" ) >"$log" 2>&1
    rc=$?
    set -e
    if [[ $rc -ne 0 ]]; then
      printf '%-8s %-18s FAILED after %ss, see %s\n' "$name" "$version" $(($(date +%s) - start)) "$log"
      echo "prefix $prefix ($(($(date +%s) - total_start))s)"
      return 1
    fi
    echo "$version $key" > "$stamps/$name"
    rm -rf "$work"
    read_cpu_seconds
    printf '%-8s %-18s built in %ss (%ss of processor time)\n' "$name" "$version" \
      $(($(date +%s) - start)) $((cpu_seconds - cpu_start))
  done
  read_cpu_seconds
  echo "prefix $prefix ($(($(date +%s) - total_start))s, ${cpu_seconds}s of processor time)"
}

# The cache folder: $1 when set, else /var/cache/<name> for root and
# $XDG_CACHE_HOME/<name> for everyone else.
default_cache() {  # value of the override variable, name
  if [[ -n "$1" ]]; then
    echo "$1"
  elif [[ $(id -u) -eq 0 ]]; then
    echo "/var/cache/$2"
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/$2"
  fi
}

# SDL2's subsystems the show never uses (it draws with OpenGL itself and reads
# only the keyboard and mouse): left out of every build of the library.
sdl2_unused_subsystems() {
  echo -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF
}

# The text libraries (HarfBuzz, FriBidi, utf8proc) are compiled here from their
# sources with $CC and $CXX, the same way for both prefixes: each is a handful of
# files (HarfBuzz one amalgamated source), and their build systems would spend
# longer in configure checks, every one a run of emcc, than in compiling. Their
# pkg-config files are written as Debian's are, but for a static link.

# Compiles `sources` with `compiler` and its flags into $prefix/lib/lib<library>.a.
static_library() {  # library, compiler, flags..., --, sources...
  local library=$1 compiler=$2 flags=() objects=() source object
  shift 2
  while [[ $1 != -- ]]; do flags+=("$1"); shift; done
  shift
  for source in "$@"; do
    object=$work/build/$(basename "${source%.*}").o
    "${nice[@]}" "$compiler" "${flags[@]}" -c "$source" -o "$object"
    objects+=("$object")
  done
  rm -f "$work/build/lib$library.a"
  "$AR" rcs "$work/build/lib$library.a" "${objects[@]}"
  install -m 644 "$work/build/lib$library.a" "$prefix/lib/"
}

library_pc() {  # file name, Name, version, Libs, Cflags, Requires
  cat > "$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $2
Description: $2, built from Debian's source for a static link
Version: $3
Requires: $6
Libs: -L\${libdir} $4
Cflags: -I\${includedir}$5
PC
}

# HarfBuzz with its FreeType functions (hb-ft), and none of glib, ICU, graphite
# or cairo: the shaping is HarfBuzz's own, with its own Unicode tables, as in
# Debian's library. FreeType 2.12 has every function hb-ft asks Debian's build
# for, so it is told so. No exceptions or run-time types, as its own build has it.
build_harfbuzz_from() {  # source folder, compiler flags...
  local src=$1; shift
  static_library harfbuzz "$CXX" "$@" -fno-exceptions -fno-rtti -DHAVE_FREETYPE=1 \
    -DHAVE_FT_GET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_SET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_DONE_MM_VAR=1 \
    -DHAVE_FT_GET_TRANSFORM=1 $(pkg-config --cflags freetype2) -- "$src/src/harfbuzz.cc"
  mkdir -p "$prefix/include/harfbuzz"
  local header
  for header in $(sed -n '/^HB_BASE_headers =/,/NULL/p' "$src/src/Makefile.sources" | grep -o 'hb[a-z0-9-]*\.hh*') \
                hb-ft.h; do
    install -m 644 "$src/src/$header" "$prefix/include/harfbuzz/"
  done
  library_pc harfbuzz harfbuzz "$(sed -n 's/^#define HB_VERSION_STRING "\(.*\)"/\1/p' "$src/src/hb-version.h")" \
    "-lharfbuzz" "/harfbuzz" "freetype2"
}

# FriBidi's library (lib/), with the configuration header its configure script
# would write for a 32-bit int; its Unicode tables come made in the source.
build_fribidi_from() {  # source folder, compiler flags...
  local src=$1; shift
  local major minor micro interface
  major=$(sed -n 's/^m4_define(fribidi_major_version, *\([0-9]*\)).*/\1/p' "$src/configure.ac")
  minor=$(sed -n 's/^m4_define(fribidi_minor_version, *\([0-9]*\)).*/\1/p' "$src/configure.ac")
  micro=$(sed -n 's/^m4_define(fribidi_micro_version, *\([0-9]*\)).*/\1/p' "$src/configure.ac")
  interface=$(sed -n 's/^m4_define(fribidi_interface_version, *\([0-9]*\)).*/\1/p' "$src/configure.ac")
  sed -e 's/@PACKAGE@/fribidi/' -e 's/@PACKAGE_NAME@/GNU FriBidi/' \
    -e 's|@PACKAGE_BUGREPORT@|https://github.com/fribidi/fribidi/issues/new|' \
    -e "s/@FRIBIDI_VERSION@/$major.$minor.$micro/" -e "s/@FRIBIDI_MAJOR_VERSION@/$major/" \
    -e "s/@FRIBIDI_MINOR_VERSION@/$minor/" -e "s/@FRIBIDI_MICRO_VERSION@/$micro/" \
    -e "s/@FRIBIDI_INTERFACE_VERSION@/$interface/g" -e 's/@SIZEOF_INT@/4/' \
    -e 's/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@/#undef FRIBIDI_BUILT_WITH_MSVC/' \
    "$src/lib/fribidi-config.h.in" > "$work/build/fribidi-config.h"
  static_library fribidi "$CC" "$@" -DHAVE_STDLIB_H=1 -DHAVE_STRING_H=1 -DHAVE_STRINGIZE=1 -DSTDC_HEADERS=1 \
    -I"$work/build" -I"$src/lib" -- "$src"/lib/*.c
  mkdir -p "$prefix/include/fribidi"
  local header
  for header in $(grep -o 'fribidi[a-z0-9-]*\.h' "$src/lib/Headers.mk"); do
    install -m 644 "$src/lib/$header" "$prefix/include/fribidi/"
  done
  install -m 644 "$work/build/fribidi-config.h" "$prefix/include/fribidi/"
  library_pc fribidi "GNU FriBidi" "$major.$minor.$micro" "-lfribidi" "/fribidi" ""
}

# utf8proc: one source with its tables; a static library's programs say so
# (UTF8PROC_STATIC), or on Windows they would look for it in a DLL.
build_utf8proc_from() {  # source folder, compiler flags...
  local src=$1; shift
  static_library utf8proc "$CC" "$@" -DUTF8PROC_STATIC -- "$src/utf8proc.c"
  install -m 644 "$src/utf8proc.h" "$prefix/include/"
  local version part
  version=$(for part in MAJOR MINOR PATCH; do
              sed -n "s/^#define UTF8PROC_VERSION_$part \([0-9]*\)/\1/p" "$src/utf8proc.h"
            done | paste -sd.)
  library_pc libutf8proc libutf8proc "$version" "-lutf8proc" " -DUTF8PROC_STATIC" ""
}

# FreeType's modules in both prefixes: those that render the greeting's faces,
# TrueType (DejaVu, the Noto faces; the driver with its bytecode hinter, the
# SFNT tables with their collections, glyph names) and OpenType/CFF (Noto Sans
# CJK, a collection of CFF faces: the CFF driver with the PostScript helpers
# and hinter it loads), and the anti-aliasing rasterizer; in Debian's order, in
# which FreeType tries the drivers. Only the registered modules reach a program.
freetype_modules() {  # source folder
  printf 'FT_USE_MODULE( %s )\n' "FT_Driver_ClassRec, tt_driver_class" "FT_Driver_ClassRec, cff_driver_class" \
    "FT_Module_Class, psaux_module_class" "FT_Module_Class, psnames_module_class" \
    "FT_Module_Class, pshinter_module_class" "FT_Module_Class, sfnt_module_class" \
    "FT_Renderer_Class, ft_smooth_renderer_class" > "$1/include/freetype/config/ftmodule.h"
}

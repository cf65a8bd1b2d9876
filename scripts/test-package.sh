#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds what a user installs and tries it as the user would:
# - the .debs (cpack), grindle and libgrindle-dev, unpacked into a scratch
#   root with dpkg -x: the programs run from there on a copy of examples/
#   (grindle-lsp where it is built), they are stripped, every package
#   carries its copyright file and changelog, and every place that states
#   the version (the packages, grindle-check --version, SARIF, grindle-lsp,
#   the headers, grindle.pc, the CMake package, the manual pages, the
#   changelogs, the README, the embedding guide, the example hosts) says
#   the version of project();
# - the same .debs from a second build of a copy of the sources in another
#   folder: byte for byte the same;
# - a shared build (BUILD_SHARED_LIBS=ON) with its tests: run, installed
#   with DESTDIR and then moved elsewhere, where its three programs still
#   run; its libraries carry versioned SONAMEs, and its .debs add one
#   runtime package per library, named after the SONAME, with an ldconfig
#   trigger;
# - where lintian is installed, every .deb: no error and no warning;
# - where MinGW-w64 is installed, the Windows .zip, whose contents are
#   listed and whose programs are stripped.
# Everything goes under build-package/.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build-package"
jobs=$(nproc 2>/dev/null || echo 2)
rm -rf "$work/root" "$work/stage" "$work/moved" "$work/run" "$work/deb" "$work/shared-deb"

fail() {
  echo "test-package: $*" >&2
  exit 1
}

# The version string of the version header $1.
header_version() {
  sed -n 's/^#define GRINDLE_VERSION_STRING "\(.*\)"$/\1/p' "$1"
}

# same WHAT FOUND: FOUND must be the project's version.
same() {
  [ "$2" = "$version" ] || fail "$1 says '$2', the project $version"
}

# The version grindle-lsp gives in its answer to initialize.
lsp_version() {
  body='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
  printf 'Content-Length: %d\r\n\r\n%s' "${#body}" "$body" | "$1" 2>/dev/null |
    sed -n 's/.*"serverInfo":{[^}]*"version":"\([^"]*\)".*/\1/p'
}

# run_examples BIN_DIR NAME: runs the programs of BIN_DIR on a fresh copy of
# examples/ in $work/run/NAME: grindle, grindle-check and, where it was
# built, grindle-lsp, which must answer initialize.
run_examples() {
  dir="$work/run/$2"
  mkdir -p "$dir"
  cp "$top/examples/Obits.txt" "$top/examples/Varnook.ini" "$dir/"
  (cd "$dir" && "$1/grindle" none >grindle.out) || fail "$2: grindle failed"
  grep -q '^Varnook loaded\.$' "$dir/grindle.out" || fail "$2: grindle did not load the examples"
  [ -s "$dir/Quorblat.txt" ] || fail "$2: grindle wrote no report"
  (cd "$dir" && "$1/grindle-check" >check.out) || fail "$2: grindle-check found problems"
  if [ -n "$lsp_built" ]; then
    [ -x "$1/grindle-lsp" ] || fail "$2: grindle-lsp is not installed"
    same "$2: grindle-lsp's serverInfo" "$(lsp_version "$1/grindle-lsp")"
  fi
}

# lint DEB...: where lintian is installed, it reports no error and no
# warning on any of them (docs/packaging.md names what it may still say).
lint() {
  if ! command -v lintian >/dev/null; then
    echo "test-package: lintian not installed, the .debs not linted"
    return
  fi
  tags=$(lintian "$@" 2>&1 | grep '^[EW]: ' || true)
  [ -z "$tags" ] || fail "lintian: $tags"
  echo "test-package: lintian finds no error or warning in the $# .debs"
}

# cpack_debs BUILD OUT: the .debs of BUILD, made into OUT.
cpack_debs() {
  rm -rf "$2"
  mkdir -p "$2"
  (cd "$1" && cpack -G DEB -B "$2" >"$2/cpack.log" 2>&1) ||
    { cat "$2/cpack.log"; fail "cpack failed in $1"; }
  rm -rf "$2/_CPack_Packages"
}

# The .debs come from the build scripts/test-hosts.sh makes for /usr (run
# first when it is missing).
engine="$top/build-hosts/engine"
build_debs() {
  [ -f "$engine/CPackConfig.cmake" ] || "$top/scripts/test-hosts.sh" >/dev/null
  cmake --build "$engine" -j"$jobs" >/dev/null
  # The version of project(), as CMake wrote it into the build's header.
  version=$(header_version "$engine/include/obit/version.h")
  [ -n "$version" ] || fail "no version in $engine/include/obit/version.h"
  lsp_built=""
  [ ! -x "$engine/lsp/grindle-lsp" ] || lsp_built=yes
  cpack_debs "$engine" "$work/deb"
  programs_deb=$(ls "$work"/deb/grindle_*.deb)
  dev_deb=$(ls "$work"/deb/libgrindle-dev_*.deb)
  echo "test-package: built $(basename "$programs_deb") $(basename "$dev_deb")"
}

# check_stripped FILE...: no symbol table and no debug data in any of them.
check_stripped() {
  for file in "$@"; do
    ! readelf -S "$file" 2>/dev/null | grep -q '\.symtab\|\.debug_' || fail "$file is not stripped"
  done
}

check_debs() {
  dpkg -x "$programs_deb" "$work/root"
  dpkg -x "$dev_deb" "$work/root"
  r="$work/root/usr"
  # The library folder, lib/ or Debian's multiarch lib/x86_64-linux-gnu/.
  pc=$(find "$r" -name grindle.pc)
  [ -n "$pc" ] || fail "the .debs lack grindle.pc"
  lib=${pc%/pkgconfig/grindle.pc}
  lib=${lib#"$r"/}
  for file in bin/grindle bin/grindle-check share/man/man1/grindle.1.gz \
    share/man/man1/grindle-check.1.gz share/doc/grindle/LICENSE share/doc/grindle/CHANGELOG.md \
    share/doc/grindle/definition-file.md share/doc/grindle/copyright \
    share/doc/grindle/changelog.gz share/doc/libgrindle-dev/copyright \
    share/doc/libgrindle-dev/changelog.gz "$lib/libgrindle_obit.a" "$lib/libgrindle_obit_c.a" \
    include/grindle/obit/obit_c.h include/grindle/obit/version.h \
    "$lib/cmake/grindle/grindleConfig.cmake"; do
    [ -e "$r/$file" ] || fail "the .debs lack /usr/$file"
  done
  ! dpkg-deb -c "$programs_deb" | grep '/include/\|\.a$' >/dev/null ||
    fail "the programs' package holds development files"
  ! dpkg-deb -c "$dev_deb" | grep '/bin/\|/man/' >/dev/null || fail "libgrindle-dev holds programs"
  ! ls "$r/$lib"/libdriver* "$r/$lib"/libcheck* "$r/$lib"/liblsp* "$r/$lib"/libargs* >/dev/null 2>&1 ||
    fail "an internal library is packaged"
  check_stripped "$r"/bin/*
  for archive in "$r/$lib"/libgrindle_*.a; do
    ! readelf -S "$archive" | grep -q '\.debug_' || fail "$archive holds debug data"
  done
  run_examples "$r/bin" deb

  for deb in "$programs_deb" "$dev_deb"; do
    same "$(basename "$deb")" "$(dpkg-deb -f "$deb" Version)"
  done
  same "grindle-check --version" "$("$r/bin/grindle-check" --version | sed 's/^grindle-check //')"
  same "SARIF" "$(cd "$work/run/deb" && "$r/bin/grindle-check" --format=sarif |
    sed -n 's/^ *"version": "\(.*\)",$/\1/p' | tail -n 1)"
  same "version.h" "$(header_version "$r/include/grindle/obit/version.h")"
  # Any version the installed headers give as an example.
  for stated in $(grep -rhoE '"[0-9]+\.[0-9]+\.[0-9]+"' "$r/include/grindle" | tr -d '"' |
    sort -u); do
    same "a header of include/grindle/" "$stated"
  done
  same "grindle.pc" "$(PKG_CONFIG_LIBDIR="$r/$lib/pkgconfig" pkg-config --modversion grindle)"
  same "grindleConfigVersion.cmake" \
    "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$r/$lib/cmake/grindle/grindleConfigVersion.cmake")"
  check_pages
  check_changelogs
  same "README.md" "$(sed -n 's/^The version, \([^,]*\), is set once.*/\1/p' "$top/README.md")"
  same "README.md's .zip" "$(sed -n 's/.*`grindle-\([^`]*\)-win64\.zip`.*/\1/p' "$top/README.md")"
  # The interface version (major.minor) where the docs and example hosts
  # ask for it.
  for asked in $(grep -rhoE 'find_package\(grindle [0-9.]+' "$top/docs" "$top/examples" |
    sed 's/.* //' | sort -u) $(grep -rhoE 'libgrindle_obit\.so\.[0-9.]+[0-9]' "$top/docs" |
    sed 's/.*\.so\.//' | sort -u); do
    [ "$asked" = "${version%.*}" ] || fail "the docs or hosts ask for version $asked"
  done
  for stated in $(grep -ohE '\b[0-9]+\.[0-9]+\.[0-9]+\b' "$top/docs/embedding.md" |
    sort -u); do
    same "docs/embedding.md" "$stated"
  done
}

# The manual pages name the version, the day of CHANGELOG.md's heading and
# the installed docs folder; where mandoc is installed they lint clean.
check_pages() {
  day=$(sed -n 's/^## [0-9.]* (\(.*\))$/\1/p' "$top/CHANGELOG.md" | head -n 1)
  for page in "$r"/share/man/man1/*.1.gz; do
    th=$(gzip -dc "$page" | grep '^\.TH ')
    same "$(basename "$page")" "$(echo "$th" | sed -n 's/^\.TH .* "grindle \([^"]*\)".*/\1/p')"
    echo "$th" | grep -q "[ \"]$day[ \"]" || fail "$(basename "$page") is not of $day: $th"
    if command -v mandoc >/dev/null; then
      lint=$(mandoc -T lint "$page" 2>&1) || true
      [ -z "$lint" ] || fail "mandoc -T lint: $lint"
    fi
  done
  gzip -dc "$r/share/man/man1/grindle.1.gz" | grep -q '/usr/share/doc/grindle' ||
    fail "grindle.1 does not name the installed docs folder"
}

# The newest version of CHANGELOG.md and of each package's Debian changelog
# is the project's.
check_changelogs() {
  same "CHANGELOG.md" "$(sed -n 's/^## \([0-9.]*\) (.*)$/\1/p' "$top/CHANGELOG.md" | head -n 1)"
  for changelog in "$r"/share/doc/*/changelog.gz; do
    same "$changelog" "$(gzip -dc "$changelog" | sed -n '1s/^grindle (\([^)]*\)) .*/\1/p')"
  done
}

# A second build of a copy of the sources, in other folders (configured as
# scripts/test-hosts.sh configures the first), gives the same .debs. The
# copy's build is kept from one run to the next, so only what changed is
# built again.
check_reproducible() {
  copy="$work/copy"
  rm -rf "$copy/src"
  mkdir -p "$copy/src"
  (cd "$top" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$copy/src"
  cmake -S "$copy/src" -B "$copy/build" -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$copy/build" -j"$jobs" >/dev/null
  cpack_debs "$copy/build" "$copy/deb"
  for deb in "$work"/deb/*.deb; do
    other="$copy/deb/$(basename "$deb")"
    if ! cmp -s "$deb" "$other"; then
      for d in "$deb" "$other"; do
        dpkg-deb --ctrl-tarfile "$d" | tar -xOf - ./md5sums >"$d.md5sums"
      done
      diff "$deb.md5sums" "$other.md5sums" >&2 || true
      fail "$(basename "$deb") differs when built in another folder"
    fi
  done
  echo "test-package: a build in another folder gives the same .debs"
}

# A shared build for /opt/grindle with its tests, staged with DESTDIR and
# moved; then the same build for /usr gives the shared .debs.
check_shared() {
  shared="$work/shared"
  cmake -S "$top" -B "$shared" -DBUILD_SHARED_LIBS=ON -DGRINDLE_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/opt/grindle >/dev/null
  cmake --build "$shared" -j"$jobs" >/dev/null
  ctest --test-dir "$shared" -j"$jobs" --output-on-failure >"$work/shared-tests.log" ||
    { cat "$work/shared-tests.log"; fail "the shared build's tests failed"; }
  echo "test-package: shared build: $(grep 'tests passed' "$work/shared-tests.log")"
  DESTDIR="$work/stage" cmake --install "$shared" >/dev/null
  mv "$work/stage/opt/grindle" "$work/moved"
  run_examples "$work/moved/bin" shared
  for program in "$work"/moved/bin/grindle*; do
    [ -x "$program" ] || continue
    objdump -p "$program" | grep -q 'RUNPATH *\$ORIGIN/\.\./lib' ||
      fail "$program finds no libraries from where it lies"
    ! objdump -p "$program" | grep -q 'NEEDED.*lib\(driver\|check\|lsp\|args\)' ||
      fail "$program needs an internal library"
  done
  ! ls "$work"/moved/lib*/lib*driver* "$work"/moved/lib*/lib*check* \
    "$work"/moved/lib*/liblsp* >/dev/null 2>&1 || fail "an internal library is installed"
  for name in text obit gender obit_c; do
    lib=$(ls "$work"/moved/lib*/libgrindle_$name.so.*.*.*)
    soname=$(objdump -p "$lib" | sed -n 's/^ *SONAME *//p')
    [ "$soname" = "libgrindle_$name.so.${version%.*}" ] || fail "$lib has SONAME '$soname'"
    stray=$(nm -D --defined-only -C "$lib" | sed 's/^[0-9a-f]* [A-Za-z] //' |
      grep -vE '^(obit_|grindle::)' || true)
    [ -z "$stray" ] || fail "$lib exports names outside obit_ and grindle::: $stray"
  done
  if [ -x "$work/moved/bin/grindle-lsp" ]; then
    same "the shared grindle-lsp's serverInfo" "$(lsp_version "$work/moved/bin/grindle-lsp")"
  fi
  # A host linked as docs/embedding.md says, with pkg-config and -rpath,
  # starts without LD_LIBRARY_PATH: it records the folder of
  # libgrindle_obit_c.so alone, which finds the other libraries beside it.
  pcdir=$(dirname "$(find "$work/moved" -name grindle.pc)")
  libdir=$(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --variable=libdir grindle)
  # shellcheck disable=SC2046  # the flags are words
  gcc -std=c99 "$top/examples/host/host.c" $(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --cflags --libs grindle) \
    -Wl,-rpath,"$libdir" -o "$work/host_rpath"
  (cd "$work/run/shared" && "$work/host_rpath" . 1 >host.out 2>&1) ||
    fail "a pkg-config host with -rpath does not start: $(cat "$work/run/shared/host.out")"
  # The manual pages name the guides where this install put them: the
  # configured prefix, or the one given to cmake --install.
  for page in grindle.1 grindle-check.1; do
    gzip -dc "$work/moved/share/man/man1/$page.gz" | grep -q '/opt/grindle/share/doc/grindle' ||
      fail "$page does not name /opt/grindle/share/doc/grindle"
  done
  cmake --install "$work/shared" --prefix "$work/elsewhere" --component docs >/dev/null
  gzip -dc "$work/elsewhere/share/man/man1/grindle.1.gz" | grep -q "$work/elsewhere/share/doc/grindle" ||
    fail "grindle.1 installed with --prefix does not name that prefix's guides"
  echo "test-package: shared build runs from a moved prefix; SONAMEs libgrindle_*.so.${version%.*}"

  # The maintainer is the packager's, as docs/packaging.md shows.
  maintainer="Package Tester <tester@example.org>"
  cmake -DCMAKE_INSTALL_PREFIX=/usr -DGRINDLE_PACKAGE_MAINTAINER="$maintainer" "$shared" >/dev/null
  cmake --build "$shared" -j"$jobs" >/dev/null
  cpack_debs "$shared" "$work/shared-deb"
  for deb in "$work"/shared-deb/*.deb; do
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
      fail "$(basename "$deb")'s maintainer: $(dpkg-deb -f "$deb" Maintainer)"
  done
  grep -qx " -- $maintainer  .*" "$shared/debian/changelog" ||
    fail "the changelog's trailer does not name $maintainer"
  for name in text obit gender obit_c; do
    package=libgrindle-$(echo "$name" | tr _ -)${version%.*}
    deb=$(ls "$work"/shared-deb/${package}_*.deb) || fail "no package $package"
    dpkg-deb -c "$deb" | grep "/libgrindle_$name\.so\.$version$" >/dev/null ||
      fail "$package lacks libgrindle_$name.so.$version"
    [ "$(dpkg-deb -I "$deb" triggers)" = "activate-noawait ldconfig" ] ||
      fail "$package has no ldconfig trigger"
    dpkg-deb -I "$deb" shlibs | grep -qx "libgrindle_$name ${version%.*} $package (>= $version)" ||
      fail "$package's shlibs: $(dpkg-deb -I "$deb" shlibs)"
  done
  dpkg-deb -f "$work"/shared-deb/grindle_*.deb Depends |
    grep -q "libgrindle-obit${version%.*} (= $version)" ||
    fail "the shared build's grindle does not depend on libgrindle-obit${version%.*}"
  echo "test-package: the shared build's .debs hold one package per library"
}

# Install folders given as absolute paths (as distributions do) reach
# grindle.pc as paths, never as "${prefix}//usr/include".
check_absolute_dirs() {
  dir="$work/absolute"
  rm -rf "$dir"
  cmake -S "$top" -B "$dir" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_INCLUDEDIR=/usr/include \
    -DCMAKE_INSTALL_LIBDIR=/usr/lib/x86_64-linux-gnu >/dev/null
  grep -qx 'libdir=${prefix}/lib/x86_64-linux-gnu' "$dir/grindle.pc" &&
    grep -qx 'includedir=${prefix}/include/grindle' "$dir/grindle.pc" ||
    fail "grindle.pc of absolute folders under the prefix: $(cat "$dir/grindle.pc")"
  cmake -S "$top" -B "$dir" -DCMAKE_INSTALL_PREFIX=/opt/grindle \
    -DCMAKE_INSTALL_INCLUDEDIR=/srv/include -DCMAKE_INSTALL_LIBDIR=/srv/lib >/dev/null
  grep -qx 'libdir=/srv/lib' "$dir/grindle.pc" &&
    grep -qx 'includedir=/srv/include/grindle' "$dir/grindle.pc" ||
    fail "grindle.pc of absolute folders elsewhere: $(cat "$dir/grindle.pc")"
  echo "test-package: grindle.pc takes absolute install folders"
}

# From the Windows build of scripts/run-windows-tests.sh when there is one.

# From the Windows build of scripts/run-windows-tests.sh when there is one.
check_zip() {
  windows="$top/build-wine/windows"
  if [ ! -f "$windows/CPackConfig.cmake" ]; then
    windows="$work/windows"
    cmake -S "$top" -B "$windows" --toolchain "$top/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DGRINDLE_WERROR=ON >/dev/null
  fi
  cmake --build "$windows" -j"$jobs" >/dev/null
  rm -rf "$work/zip"
  (cd "$windows" && cpack -G ZIP -B "$work/zip" >/dev/null)
  zip=$(ls "$work"/zip/grindle-*-win64.zip)
  (cd "$work/zip" && cmake -E tar tf "$zip") >"$work/zip.list"
  echo "test-package: $(basename "$zip") holds:"
  sed 's/^/  /' "$work/zip.list"
  for file in grindle.exe grindle-check.exe grindle-lsp.exe LICENSE.txt docs/definition-file.md; do
    grep -qx "grindle-[^/]*-win64/$file" "$work/zip.list" || fail "the .zip lacks $file"
  done
  (cd "$work/zip" && cmake -E tar xf "$zip")
  for exe in "$work"/zip/grindle-*-win64/*.exe; do
    [ -z "$(x86_64-w64-mingw32-nm "$exe" 2>/dev/null)" ] &&
      ! x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug_' ||
      fail "$(basename "$exe") in the .zip is not stripped"
  done
}

build_debs
check_debs
echo "test-package: the .debs unpack and run; every version says $version"
check_reproducible
check_absolute_dirs
check_shared
lint "$work"/deb/*.deb "$work"/shared-deb/*.deb
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  check_zip
else
  echo "test-package: MinGW-w64 not installed, no .zip built"
fi

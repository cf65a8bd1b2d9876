#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds what a user installs and tries it as the user would:
# - the .deb (cpack), unpacked into a scratch root with dpkg -x: grindle and
#   grindle-check run from there on a copy of examples/, and every place that
#   states the version (the package, grindle-check --version, SARIF, the
#   version header, grindle.pc, the CMake package, the manual pages) says the
#   version of project();
# - a shared build (BUILD_SHARED_LIBS=ON), installed with DESTDIR and then
#   moved elsewhere: its programs still run, and the libraries carry
#   versioned SONAMEs;
# - where MinGW-w64 is installed, the Windows .zip, whose contents are listed.
# Everything goes under build-package/.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build-package"
jobs=$(nproc 2>/dev/null || echo 2)
rm -rf "$work/root" "$work/stage" "$work/moved" "$work/run"

fail() {
  echo "test-package: $*" >&2
  exit 1
}

# run_examples BIN_DIR NAME: runs both programs of BIN_DIR on a fresh copy of
# examples/ in $work/run/NAME.
run_examples() {
  dir="$work/run/$2"
  mkdir -p "$dir"
  cp "$top/examples/Obits.txt" "$top/examples/Varnook.ini" "$dir/"
  (cd "$dir" && "$1/grindle" none >grindle.out) || fail "$2: grindle failed"
  grep -q '^Varnook loaded\.$' "$dir/grindle.out" || fail "$2: grindle did not load the examples"
  [ -s "$dir/Quorblat.txt" ] || fail "$2: grindle wrote no report"
  (cd "$dir" && "$1/grindle-check" >check.out) || fail "$2: grindle-check found problems"
}

# The version string of the version header $1.
header_version() {
  sed -n 's/^#define GRINDLE_VERSION_STRING "\(.*\)"$/\1/p' "$1"
}

# same WHAT FOUND: FOUND must be the project's version.
same() {
  [ "$2" = "$version" ] || fail "$1 says '$2', the project $version"
}

# The .deb comes from the build scripts/test-hosts.sh makes for /usr (run
# first when it is missing).
build_deb() {
  engine="$top/build-hosts/engine"
  [ -f "$engine/CPackConfig.cmake" ] || "$top/scripts/test-hosts.sh" >/dev/null
  cmake --build "$engine" -j"$jobs" >/dev/null
  rm -f "$engine"/grindle_*.deb
  (cd "$engine" && cpack -G DEB -B "$work/deb" >/dev/null)
  deb=$(ls "$work"/deb/grindle_*.deb)
  echo "test-package: built $(basename "$deb")"
}

# The version grindle-lsp gives in its answer to initialize.
lsp_version() {
  body='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
  printf 'Content-Length: %d\r\n\r\n%s' "${#body}" "$body" | "$1" 2>/dev/null |
    sed -n 's/.*"serverInfo":{[^}]*"version":"\([^"]*\)".*/\1/p'
}

check_deb() {
  dpkg -x "$deb" "$work/root"
  r="$work/root/usr"
  # The library folder, lib/ or Debian's multiarch lib/x86_64-linux-gnu/.
  pc=$(find "$r" -name grindle.pc)
  [ -n "$pc" ] || fail "the .deb lacks grindle.pc"
  lib=${pc%/pkgconfig/grindle.pc}
  lib=${lib#"$r"/}
  for file in bin/grindle bin/grindle-check share/man/man1/grindle.1 \
    share/man/man1/grindle-check.1 share/doc/grindle/LICENSE \
    share/doc/grindle/definition-file.md "$lib/libgrindle_obit.a" "$lib/libgrindle_obit_c.a" \
    include/grindle/obit/obit_c.h include/grindle/obit/version.h \
    "$lib/cmake/grindle/grindleConfig.cmake"; do
    [ -e "$r/$file" ] || fail "the .deb lacks /usr/$file"
  done
  ! ls "$r/$lib"/libdriver* "$r/$lib"/libcheck* "$r/$lib"/libargs* >/dev/null 2>&1 ||
    fail "an internal library is packaged"
  run_examples "$r/bin" deb

  # The version of project(), as CMake wrote it into the build's header.
  version=$(header_version "$engine/include/obit/version.h")
  same "the .deb" "$(dpkg-deb -f "$deb" Version)"
  same "grindle-check --version" "$("$r/bin/grindle-check" --version | sed 's/^grindle-check //')"
  same "SARIF" "$(cd "$work/run/deb" && "$r/bin/grindle-check" --format=sarif |
    sed -n 's/^ *"version": "\(.*\)",$/\1/p' | tail -n 1)"
  if [ -x "$r/bin/grindle-lsp" ]; then
    same "grindle-lsp's serverInfo" "$(lsp_version "$r/bin/grindle-lsp")"
  fi
  same "version.h" "$(header_version "$r/include/grindle/obit/version.h")"
  same "grindle.pc" "$(PKG_CONFIG_LIBDIR="$r/$lib/pkgconfig" pkg-config --modversion grindle)"
  same "grindleConfigVersion.cmake" \
    "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$r/$lib/cmake/grindle/grindleConfigVersion.cmake")"
  for page in "$r"/share/man/man1/*.1; do
    same "$(basename "$page")" "$(sed -n 's/^\.TH .* "grindle \([^"]*\)".*/\1/p' "$page")"
    if command -v mandoc >/dev/null; then
      lint=$(mandoc -T lint "$page" 2>&1) || true
      [ -z "$lint" ] || fail "mandoc -T lint: $lint"
    fi
  done
  grep -q '/usr/share/doc/grindle' "$r/share/man/man1/grindle.1" ||
    fail "grindle.1 does not name the installed docs folder"
}

# A shared build installed for /opt/grindle, staged with DESTDIR and moved.
check_shared() {
  cmake -S "$top" -B "$work/shared" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/opt/grindle -DGRINDLE_WERROR=ON >/dev/null
  cmake --build "$work/shared" -j"$jobs" >/dev/null
  DESTDIR="$work/stage" cmake --install "$work/shared" >/dev/null
  mv "$work/stage/opt/grindle" "$work/moved"
  run_examples "$work/moved/bin" shared
  for name in text obit gender obit_c; do
    lib=$(ls "$work"/moved/lib*/libgrindle_$name.so.*.*.*)
    soname=$(objdump -p "$lib" | sed -n 's/^ *SONAME *//p')
    [ "$soname" = "libgrindle_$name.so.${version%.*}" ] || fail "$lib has SONAME '$soname'"
    stray=$(nm -D --defined-only -C "$lib" | sed 's/^[0-9a-f]* [A-Za-z] //' |
      grep -vE '^(obit_|grindle::)' || true)
    [ -z "$stray" ] || fail "$lib exports names outside obit_ and grindle::: $stray"
  done
  if objdump -p "$work/moved/bin/grindle" | grep -q 'NEEDED.*lib\(driver\|check\|args\)'; then
    fail "grindle needs an internal library"
  fi
  ! ls "$work"/moved/lib*/lib*driver* >/dev/null 2>&1 || fail "libdriver is installed"
  echo "test-package: shared build runs from a moved prefix; SONAMEs libgrindle_*.so.${version%.*}"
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
  for file in grindle.exe grindle-check.exe LICENSE.txt docs/definition-file.md; do
    grep -qx "grindle-[^/]*-win64/$file" "$work/zip.list" || fail "the .zip lacks $file"
  done
}

build_deb
check_deb
echo "test-package: the .deb unpacks and runs; every version says $version"
check_absolute_dirs
check_shared
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  check_zip
else
  echo "test-package: MinGW-w64 not installed, no .zip built"
fi

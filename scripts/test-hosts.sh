#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs grindle into a scratch prefix, then builds and runs the example
# hosts of examples/host/ against that prefix alone: the C++ host through
# find_package(grindle), the C host with gcc -std=c99 and pkg-config, and the
# same C host through find_package(grindle) in a CMake project that enables
# C alone. All load a copy of examples/, a folder with a broken definition
# file and a folder without one; with the same seed they must print the same
# lines. examples/host/promises.c checks every promise of obit/obit_c.h and
# docs/embedding.md that a host can see. A game module
# (examples/host/module/) is built as a shared object with the engine
# inside and loaded by a small game at run time; two copies of it, opened
# with RTLD_GLOBAL, must keep their own model tables, and no module may
# export a name of the engine.
#
# With the argument "asan", the same is done against the installed form of
# the AddressSanitizer and UndefinedBehaviorSanitizer build (build-asan/, as
# scripts/run-tests.sh leaves it), every host built with the same checks.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-plain}
case $variant in
  plain) work="$top/build-hosts" checks="" ;;
  asan) work="$top/build-hosts-asan" checks="-fsanitize=address,undefined -fno-sanitize-recover=all" ;;
  *) echo "usage: test-hosts.sh [asan]" >&2; exit 2 ;;
esac
warnings="-Wall -Wextra -Werror $checks"
rm -rf "$work/prefix" "$work/run"

fail() {
  echo "test-hosts: $*" >&2
  exit 1
}

# expect FILE PATTERN COUNT: exactly COUNT lines of FILE match PATTERN.
expect() {
  found=$(grep -c -e "$2" "$1" || true)
  [ "$found" -eq "$3" ] || fail "$1: $found lines match '$2', expected $3"
}

# Configured for /usr, as a distribution would: the scratch install moves it
# with --prefix, and scripts/test-package.sh makes its .deb from this build.
if [ "$variant" = plain ]; then
  engine="$work/engine"
  cmake -S "$top" -B "$engine" -DBUILD_TESTING=OFF -DGRINDLE_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
else
  engine="$top/build-asan"
  [ -f "$engine/CMakeCache.txt" ] ||
    cmake -S "$top" -B "$engine" -DGRINDLE_WERROR=ON -DGRINDLE_SANITIZE=ON >/dev/null
fi
cmake --build "$engine" -j2 >/dev/null
cmake --install "$engine" --prefix "$work/prefix" >/dev/null

# The installed libraries carry the project's name; no short names that
# another package may use.
for name in text obit gender obit_c; do
  [ -n "$(find "$work/prefix" -name "libgrindle_$name.a")" ] ||
    fail "libgrindle_$name.a is not installed"
  [ -z "$(find "$work/prefix" -name "lib$name.*")" ] || fail "lib$name is installed"
done

# A host links what it is given: no installed library may replace the
# global allocator (the tests' counting one lives in obit/testing/).
for lib in "$work"/prefix/lib*/lib*.a "$work"/prefix/lib*/*/lib*.a; do
  [ -e "$lib" ] || continue
  if nm -C "$lib" | grep -q ' T operator \(new\|delete\)'; then
    fail "$lib defines operator new or delete"
  fi
done

# Every name the libraries define is the C interface's (obit_...) or inside
# namespace grindle, so none can clash with a host's own. The weak copies of
# standard-library templates (W, V) are the compiler's, merged at link time.
for lib in "$work"/prefix/lib*/libgrindle_*.a "$work"/prefix/lib*/*/libgrindle_*.a; do
  [ -e "$lib" ] || continue
  stray=$(nm -g --defined-only -C "$lib" | sed -n 's/^[0-9a-f]* [TDBRGS] //p' |
    grep -vE '^(obit_|grindle::)' || true)
  [ -z "$stray" ] || fail "$lib defines names outside obit_ and grindle::: $stray"
done

# Position-independent by default: the static libraries go whole into a
# game module's shared object.
libdir=$(dirname "$(find "$work/prefix" -name libgrindle_obit.a)")
# shellcheck disable=SC2086  # the checks are words
g++ -shared $checks -o "$work/whole.so" -Wl,--whole-archive "$libdir"/libgrindle_*.a \
  -Wl,--no-whole-archive || fail "the static libraries do not link into a shared object"

# build_example FOLDER BUILD: configures and builds one of examples/host/.
build_example() {
  cmake --no-warn-unused-cli -S "$top/examples/$1" -B "$work/$2" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="$warnings" \
    -DCMAKE_C_FLAGS="$warnings" >/dev/null
  cmake --build "$work/$2" >/dev/null
}
build_example host host-cpp
build_example host/c host-c-cmake
build_example host/module module

pcdir=$(dirname "$(find "$work/prefix" -name grindle.pc)")
cflags=$(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --cflags grindle)
libs=$(PKG_CONFIG_LIBDIR="$pcdir" pkg-config --libs grindle)
# Linked with what grindle.pc says alone: for the sanitizer build, that
# must bring the sanitizers' runtime.
# shellcheck disable=SC2086  # the flags are words
gcc -std=c99 $warnings -c "$top/examples/host/host.c" $cflags -o "$work/host_c.o"
# shellcheck disable=SC2086
gcc "$work/host_c.o" $libs -o "$work/host_c"
# What obit_c.h and docs/embedding.md promise a host, checked one by one.
# shellcheck disable=SC2086
gcc -std=c99 $warnings "$top/examples/host/promises.c" $cflags $libs -o "$work/promises"

mkdir -p "$work/run/data" "$work/run/broken" "$work/run/promises"
"$work/promises" "$work/run/promises" || fail "a promise of the C interface does not hold"
cp "$top/examples/Obits.txt" "$top/examples/Varnook.ini" "$work/run/data/"
printf 'stray line\n:Nonsense\n:Disconnect\n$N left\n:End\n' >"$work/run/broken/Obits.txt"

cd "$work/run"
for folder in data broken nowhere; do
  "$work/host-cpp/host_cpp" "$folder" 7 >"$folder.cpp.out" 2>"$folder.cpp.err"
  "$work/host_c" "$folder" 7 >"$folder.c.out" 2>"$folder.c.err"
  "$work/host-c-cmake/host_c" "$folder" 7 >"$folder.c-cmake.out" 2>"$folder.c-cmake.err"
  diff -u "$folder.cpp.out" "$folder.c.out" || fail "the hosts differ on $folder"
  diff -u "$folder.c.out" "$folder.c-cmake.out" || fail "the C hosts differ on $folder"
  expect "$folder.c.out" '^obituary: ' 8
  expect "$folder.c.out" '^join: Ann ' 2
  expect "$folder.c.out" '^join: Bob ' 2
  expect "$folder.c.out" '^leave: Ann ' 2
done
expect data.c.out '^loaded: 0 problems$' 1
expect data.c.out '^reloaded: 0 problems$' 1
expect data.c.out '^obituary: \*\*\*' 0
expect data.c.out '^welcome for 6 seconds: Welcome to the Rusty Anvil!$' 1
expect broken.c.out '^loaded: 2 problems$' 1
expect broken.c.out '^problem broken/Obits.txt:1: ' 2
expect broken.c.out '^problem broken/Obits.txt:2: ' 2
expect broken.c.out '^leave: Ann left$' 2
expect nowhere.c.out '^loaded: no definition file$' 1
expect nowhere.c.out '^join: Ann entered the game$' 2
expect nowhere.c.out '^obituary: \*\*\* ERROR' 8
# The engine's own lines go where the hosts send them: stderr.
expect data.c.out '^\*\*\* Varnook' 0
grep -q 'Obits.txt' nowhere.c.err || fail "nowhere.c.err does not name the missing file"

"$work/module/game" "$work/module/game_module.so" data >module.out 2>module.err
expect module.out '^loaded: 0 problems$' 1
expect module.out '^obituary: [^*]' 1

# The module exports its own functions; none of the engine's names, its
# interface included, and no standard template made for its types.
for module in game_module game_module_b; do
  exported=$(nm -DC --defined-only "$work/module/$module.so" | grep -E 'obit_|grindle' || true)
  [ -z "$exported" ] || fail "$module.so exports the engine's names: $exported"
done
printf 'knight:f\n' >a.dat
printf 'knight:m\nsquire:n\n' >b.dat
"$work/module/two_modules" "$work/module/game_module.so" "$work/module/game_module_b.so" \
  data a.dat b.dat >two.out 2>two.err || fail "two_modules failed: $(cat two.err)"
expect two.out '^[ab] loaded: 0 problems$' 2
expect two.out '^[ab] models: 1$' 2
expect two.out '^a knight: 2$' 1
expect two.out '^b knight: 1$' 1
echo "test-hosts ($variant): the three hosts, the promises and the game modules built and ran against $work/prefix"

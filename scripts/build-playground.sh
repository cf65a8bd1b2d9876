#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the playground page (web/) into one folder of static files,
# build-wasm/playground/ unless another is given: grindle and grindle-check
# compiled to WebAssembly with Debian's emscripten, inside one script so that
# the page opens from a file too, and the page's script bundled with its
# editor from npm. Skipped (77) where emscripten, node or npm is missing.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-wasm"
out=${1:-$build/playground}
for tool in emcmake node npm; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: playground not built"; exit 77; }
done
jobs=$(nproc 2>/dev/null || echo 2)
# Debian's emscripten finds its node modules there.
NODE_PATH=/usr/share/nodejs emcmake cmake -S "$top" -B "$build" -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$build" --target grindle-playground -j"$jobs"

# The page's npm packages, exactly as the lock file says, installed again
# only when it changes.
npm="$build/npm"
mkdir -p "$npm"
if ! cmp -s "$top/web/package-lock.json" "$npm/package-lock.json" || [ ! -d "$npm/node_modules" ]; then
  cp "$top/web/package.json" "$top/web/package-lock.json" "$npm/"
  (cd "$npm" && npm ci --no-audit --no-fund --loglevel=error)
fi

mkdir -p "$out"
NODE_PATH="$npm/node_modules" "$npm/node_modules/.bin/esbuild" "$top/web/src/main.js" \
  --bundle --minify --format=iife --target=es2020 --loader:.txt=text --loader:.ini=text \
  --log-level=warning --outfile="$out/app.js"
cp "$top/web/index.html" "$top/web/style.css" "$build/web/grindle-playground.js" "$out/"
echo "playground: $out/index.html"

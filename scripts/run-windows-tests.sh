#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds the Windows programs with MinGW-w64 (cmake/mingw-w64-x86_64.cmake)
# and runs them under Wine on the same cases as the Linux build. For every case
# the exit status, standard output and the report Quorblat.txt must be the
# same on both, once each CR LF written on Windows is read as LF; grindle-lsp
# must answer an editor's session byte for byte alike. Also checks that the
# .exe files import only DLLs that every Windows has.
#
# Needs x86_64-w64-mingw32-g++ (g++-mingw-w64-x86-64-posix) and
# /usr/lib/wine/wine64 (wine64). Everything goes under build-wine/.
set -e
set -f # arguments such as vgen=* must reach the programs as written
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-wine"
cases="$top/scripts/windows-cases"
wine=/usr/lib/wine/wine64
jobs=$(nproc 2>/dev/null || echo 2)
failures=0

Fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# Builds every program of the project once for Windows and once for Linux,
# noting the targets each build has.
BuildBoth() {
  cmake -S "$top" -B "$out/windows" --toolchain "$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGRINDLE_WERROR=ON >/dev/null
  cmake --build "$out/windows" -j"$jobs"
  cmake -S "$top" -B "$out/linux" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release -DGRINDLE_WERROR=ON >/dev/null
  cmake --build "$out/linux" -j"$jobs"
  for side in windows linux; do
    cmake --build "$out/$side" --target help >"$out/$side.targets"
  done
}

# Prints the path of the program $2 built under $1, or nothing when the
# build has no such target (a file left from an earlier build does not count).
FindProgram() {
  if grep -E "^(\.\.\. )?${2%.exe}(:| |\$)" "$1.targets" >/dev/null; then
    find "$1" -name "$2" -type f | head -n 1
  fi
}

# An author downloads the .exe alone: it may need only DLLs of Windows itself.
CheckImports() {
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "$(basename "$1") imports: $(echo $dlls)"
  for dll in $dlls; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | \
        user32.dll | shell32.dll | ntdll.dll) ;;
      *) Fail "$(basename "$1") needs $dll beside it" ;;
    esac
  done
}

# Makes the Wine prefix once; its first start takes a while and says a lot.
StartWine() {
  export WINEPREFIX="$out/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -d "$WINEPREFIX" ]; then
    "$wine" wineboot --init >"$out/wineboot.log" 2>&1 </dev/null || true
  fi
}

# Copies the fixture folder $1 into $2 as an author's editor would have saved
# it: "lf" as it is, "crlf" with CR LF line ends, "bom" with CR LF and a UTF-8
# byte order mark before the definition file, "dos" with CR LF and the Ctrl-Z
# that old DOS editors put at the end, "blocked" as it is but with a folder
# where the report goes. The fixture "-" leaves the folder empty.
MakeFolder() {
  mkdir -p "$2"
  [ "$1" = - ] && return 0
  set +f
  for source in "$cases/$1"/*; do
    [ -f "$source" ] || continue  # examples/ also holds the example hosts' folder
    target="$2/$(basename "$source")"
    case $3 in
      crlf | bom | dos) LC_ALL=C sed 's/$/\r/' "$source" >"$target" ;;
      *) cp "$source" "$target" ;;
    esac
  done
  set -f
  if [ "$3" = bom ]; then
    printf '\357\273\277' | cat - "$2/Obits.txt" >"$2/Obits.bom"
    mv "$2/Obits.bom" "$2/Obits.txt"
  fi
  if [ "$3" = dos ]; then printf '\032' >>"$2/Obits.txt"; fi
  if [ "$3" = blocked ]; then mkdir "$2/Quorblat.txt"; fi
}

# Runs the remaining arguments as a command in the folder $1, keeping its
# standard output, its status and its report.
RunIn() {
  runDir=$1
  shift
  runStatus=0
  (cd "$runDir" && "$@" >stdout.txt 2>stderr.txt </dev/null) || runStatus=$?
  echo "$runStatus" >"$runDir/status.txt"
  if [ -f "$runDir/Quorblat.txt" ]; then cp "$runDir/Quorblat.txt" "$runDir/report.txt"; fi
}

# Reads each CR LF that Windows wrote in the folder $2 as LF, after checking
# that every line there ends in CR LF, as text written on Windows must (case
# $1). Only the Windows side is turned: a CR before a line end on Linux is one
# the program wrote itself, which Windows writes as CR CR LF.
ReadCrLfAsLf() {
  cr=$(printf '\r')
  for file in "$2/stdout.txt" "$2/report.txt"; do
    if [ -f "$file" ]; then
      if LC_ALL=C grep -q -v "$cr\$" "$file"; then
        Fail "$1: $(basename "$file") has lines that do not end in CR LF on Windows"
      fi
      LC_ALL=C sed 's/\r$//' "$file" >"$file.lf"
      mv "$file.lf" "$file"
    fi
  done
}

# Fails when what the folders $2 and $3 hold differs, naming the case $1.
Compare() {
  for file in status.txt stdout.txt report.txt; do
    if [ -f "$2/$file" ] || [ -f "$3/$file" ]; then
      if ! cmp -s "$2/$file" "$3/$file"; then
        Fail "$1: $file differs ($2 against $3)"
        diff -u "$2/$file" "$3/$file" 2>&1 | head -n 20 || true
        return 0
      fi
    fi
  done
}

# One case: name, program (grindle or grindle-check), fixture, variant and
# the arguments.
RunCase() {
  name=$1 program=$2 fixture=$3 variant=$4
  shift 4
  linux=$(FindProgram "$out/linux" "$program")
  windows=$(FindProgram "$out/windows" "$program.exe")
  if [ -z "$linux" ] || [ -z "$windows" ]; then
    echo "skip $name: $program is not built"
    return 0
  fi
  rm -rf "$out/cases/$name"
  MakeFolder "$fixture" "$out/cases/$name/linux" "$variant"
  MakeFolder "$fixture" "$out/cases/$name/windows" "$variant"
  RunIn "$out/cases/$name/linux" "$linux" "$@"
  before=$failures
  RunIn "$out/cases/$name/windows" "$wine" "$windows" "$@"
  ReadCrLfAsLf "$name" "$out/cases/$name/windows"
  Compare "$name" "$out/cases/$name/linux" "$out/cases/$name/windows"
  if [ "$failures" = "$before" ]; then
    echo "ok   $name (status $(cat "$out/cases/$name/linux/status.txt"))"
  fi
}

# A definition file saved with CR LF must read as the same file with LF.
RunSameAs() {
  for side in linux windows; do
    Compare "$1 against $2 on $side" "$out/cases/$2/$side" "$out/cases/$1/$side"
  done
}

# grindle-check given data\Obits.txt on Windows reads data\Varnook.ini, as the
# Linux program given data/Obits.txt reads data/Varnook.ini: the same findings
# once the Windows paths in them are read with '/'.
RunBackslashCase() {
  name=check-backslash
  linux=$(FindProgram "$out/linux" grindle-check)
  windows=$(FindProgram "$out/windows" grindle-check.exe)
  if [ -z "$linux" ] || [ -z "$windows" ]; then
    echo "skip $name: grindle-check is not built"
    return 0
  fi
  rm -rf "$out/cases/$name"
  for side in linux windows; do MakeFolder findings "$out/cases/$name/$side/data" crlf; done
  RunIn "$out/cases/$name/linux" "$linux" data/Obits.txt
  before=$failures
  RunIn "$out/cases/$name/windows" "$wine" "$windows" 'data\Obits.txt'
  ReadCrLfAsLf "$name" "$out/cases/$name/windows"
  sed 's|\\|/|g' "$out/cases/$name/windows/stdout.txt" >"$out/cases/$name/windows/slashed.txt"
  mv "$out/cases/$name/windows/slashed.txt" "$out/cases/$name/windows/stdout.txt"
  Compare "$name" "$out/cases/$name/linux" "$out/cases/$name/windows"
  if [ "$failures" = "$before" ]; then
    echo "ok   $name (status $(cat "$out/cases/$name/linux/status.txt"))"
  fi
}

# The text of the file $1 as a JSON string, quotes included.
JsonText() {
  LC_ALL=C sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e "s/$(printf '\t')/\\\\t/g" \
    -e "s/$(printf '\r')\$/\\\\r/" "$1" | LC_ALL=C awk 'BEGIN { printf "\"" } { printf "%s\\n", $0 } END { printf "\"" }'
}

# Writes the messages of an editor's session with grindle-lsp, framed, to
# $3: initialize, the definition file $2 opened at the URI $1, a hover on
# its first selector, shutdown and exit.
LspSession() {
  : >"$3"
  text=$(JsonText "$2")
  for body in \
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}' \
    '{"jsonrpc":"2.0","method":"initialized","params":{}}' \
    '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"'"$1"'","languageId":"grindle","version":3,"text":'"$text"'}}}' \
    '{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"'"$1"'"},"position":{"line":12,"character":3}}}' \
    '{"jsonrpc":"2.0","id":3,"method":"shutdown"}' \
    '{"jsonrpc":"2.0","method":"exit"}'; do
    printf 'Content-Length: %d\r\n\r\n%s' "$(printf %s "$body" | LC_ALL=C wc -c)" "$body" >>"$3"
  done
}

# grindle-lsp.exe answers an editor's session as the Linux program does, byte
# for byte: its frames (binary standard input and output, no "\r\r\n"), the
# diagnostics and their positions, and its exit status. Once with a document
# that is no file, once with a file: URI, whose drive Z: Wine maps to "/":
# the folders "linux" and "nt" make both URIs equally long, so the frames
# compare byte for byte once each side's folder URI is read as FOLDER.
RunLspCase() {
  linux=$(FindProgram "$out/linux" grindle-lsp)
  windows=$(FindProgram "$out/windows" grindle-lsp.exe)
  if [ -z "$linux" ] || [ -z "$windows" ]; then
    echo "skip lsp: grindle-lsp is not built"
    return 0
  fi
  for kind in untitled file; do
    name=lsp-$kind
    rm -rf "$out/cases/$name"
    before=$failures
    for side in linux nt; do
      dir="$out/cases/$name/$side"
      MakeFolder findings "$dir" lf
      uri=untitled:Obits.txt
      if [ "$kind" = file ]; then
        uri="file://$dir/Obits.txt"
        if [ "$side" = nt ]; then uri="file:///Z:$dir/Obits.txt"; fi
      fi
      LspSession "$uri" "$dir/Obits.txt" "$dir/session.txt"
      program=$linux
      if [ "$side" = nt ]; then program="$wine $windows"; fi
      status=0
      (cd "$dir" && $program <session.txt >answers.txt 2>stderr.txt) || status=$?
      echo "$status" >"$dir/status.txt"
      folder=$(dirname "${uri#untitled:}")
      LC_ALL=C sed "s|$folder/|FOLDER/|g" "$dir/answers.txt" >"$dir/stdout.txt"
    done
    if ! grep -q publishDiagnostics "$out/cases/$name/linux/stdout.txt"; then
      Fail "$name: the Linux server published no diagnostics"
    fi
    Compare "$name" "$out/cases/$name/linux" "$out/cases/$name/nt"
    if [ "$failures" = "$before" ]; then
      echo "ok   $name (status $(cat "$out/cases/$name/linux/status.txt"))"
    fi
  done
}

BuildBoth
for program in grindle.exe grindle-check.exe grindle-lsp.exe; do
  exe=$(FindProgram "$out/windows" "$program")
  if [ -n "$exe" ]; then CheckImports "$exe"; fi
done
StartWine

# The fixture is a folder under scripts/windows-cases/ (the shipped examples
# too, by a relative path), "-" for none; the variants are those of MakeFolder.
# name             program        fixture    variant arguments
while read -r name program fixture variant args; do
  case $name in '#'* | '') continue ;; esac
  RunCase "$name" "$program" "$fixture" "$variant" $args
done <<'EOF'
examples           grindle        ../../examples lf  repeats=0
examples-rocket    grindle        ../../examples lf  weapon=rocket vgen=* power=q repeats=0
authored           grindle        authored   lf
authored-crlf      grindle        authored   crlf
authored-bom       grindle        authored   bom     none
authored-dos       grindle        authored   dos     none
authored-blaster   grindle        authored   crlf    kgen=f weapon=blaster bstate=g repeats=2
findings           grindle        findings   crlf    none
missing            grindle        -          lf      none
rejected           grindle        authored   lf      kgen=q body=g
report-blocked     grindle        authored   blocked none
check-findings     grindle-check  findings   crlf
check-authored     grindle-check  authored   crlf
EOF
if [ -d "$out/cases/authored-crlf" ]; then RunSameAs authored-crlf authored; fi
RunBackslashCase
RunLspCase

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed; the cases are in $out/cases"
  exit 1
fi
echo "Windows programs behave as the Linux ones."

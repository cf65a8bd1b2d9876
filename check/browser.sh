# SPDX-License-Identifier: MIT
# What the page tests share, sourced by them: the Chromium to run (the test
# is skipped, 77, where there is none), a scratch folder $work removed at
# exit, and run_browser ARGS..., headless Chromium with its own profile
# there, its errors in $work/browser.err.
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "chromium not installed: skipped"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Chromium starts as root only without its sandbox; anyone else keeps it.
sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox=--no-sandbox
run_browser() {
  # shellcheck disable=SC2086  # sandbox is one word or none
  "$browser" --headless $sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" "$@" 2>"$work/browser.err"
}

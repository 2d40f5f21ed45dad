#!/usr/bin/env bash
# The build's commit stamp (cmake/build_commit.cmake): it names HEAD and follows a new commit,
# says "unknown" outside a checkout, and leaves the header untouched (same modification time)
# when the commit is the same, uncommitted edits included, so that such a build relinks nothing.
#   build_commit_test.sh <source dir>
set -euo pipefail
script="$1/cmake/build_commit.cmake"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/dg-commit-test.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
stamp() { cmake -DSOURCE_DIR="$1" -DOUTPUT="$2" -P "$script"; }
named() { sed -n 's/^#define DG_BUILD_COMMIT "\(.*\)"$/\1/p' "$1"; }

repo="$tmp/repo" out="$tmp/out/build_commit.h"
mkdir -p "$repo" "$tmp/out"
g() { git -C "$repo" -c user.name=t -c user.email=t@t "$@"; }
g init -q
echo one > "$repo/f"; g add f; g commit -qm one
stamp "$repo" "$out"
[ "$(named "$out")" = "$(g rev-parse --short HEAD)" ] || fail "first stamp: $(cat "$out")"

touch -d '2001-01-01' "$out"
stamp "$repo" "$out"
[ "$(stat -c %Y "$out")" = "$(date -d '2001-01-01' +%s)" ] || fail "rewritten with no change"

echo two > "$repo/f"
stamp "$repo" "$out"
[ "$(stat -c %Y "$out")" = "$(date -d '2001-01-01' +%s)" ] || fail "rewritten for an uncommitted edit"
g commit -qam two
stamp "$repo" "$out"
[ "$(named "$out")" = "$(g rev-parse --short HEAD)" ] || fail "new commit: $(cat "$out")"

mkdir "$tmp/plain"
stamp "$tmp/plain" "$out"
[ "$(named "$out")" = unknown ] || fail "outside a checkout: $(cat "$out")"
echo "commit stamp: all cases passed"

#!/usr/bin/env bash
# The web build's share of ./play --web and ./test: its Debian packages, the wasm libraries
# (scripts/web-deps.sh), the build in build-web/ (CMake preset "web"), and the browser
# driver for the tests. Sourced after scripts/setup.sh, not run.
set -euo pipefail

DG_WEB_BUILD_DIR="${DG_WEB_BUILD_DIR:-$DG_ROOT/build-web}"
DG_WEB_PACKAGES=(emscripten dpkg-dev)
DG_CACHE="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/doorgunner"

# emcc runs faster with Debian's python3 named outright, and a node that is not Debian's own
# (e.g. a newer one on PATH) finds Debian's acorn only through NODE_PATH.
export EMSDK_PYTHON=/usr/bin/python3
if [ -d /usr/share/nodejs ]; then export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"; fi

# The web packages (plus chromium and node for the tests): installed as root when missing.
# node and npm count when present in any form (a newer node brings its own npm).
dg_web_install_packages() {
  local want=("${DG_WEB_PACKAGES[@]}" "$@")
  command -v node >/dev/null 2>&1 || want+=(nodejs)
  command -v npm >/dev/null 2>&1 || want+=(npm)
  dg_install_packages "${want[@]}"
}

# Builds the web target into build-web/ (the libraries first, from the cache when there).
dg_web_build() {
  local prefix
  prefix="$("$DG_ROOT/scripts/web-deps.sh")" || return 1
  export DG_WEB_PREFIX="$prefix"
  if [ ! -f "$DG_WEB_BUILD_DIR/CMakeCache.txt" ] ||
     ! grep -q "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$prefix\$" "$DG_WEB_BUILD_DIR/CMakeCache.txt"; then
    rm -rf "$DG_WEB_BUILD_DIR"
    (cd "$DG_ROOT" && cmake --preset web -B "$DG_WEB_BUILD_DIR" >/dev/null) || return 1
  fi
  cmake --build "$DG_WEB_BUILD_DIR" --parallel "${DG_JOBS:-$(nproc)}" "$@"
}

# playwright-core for the node present (1.62 and later need node 20), installed once into
# the cache folder; prints the node_modules folder.
dg_web_playwright() {
  local major version dir
  major="$(node -p 'process.versions.node.split(".")[0]')"
  if [ "$major" -ge 20 ]; then version=1.66.0; else version=1.60.0; fi
  dir="$DG_CACHE/npm/playwright-core-$version"
  if [ ! -f "$dir/node_modules/playwright-core/package.json" ]; then
    mkdir -p "$dir"
    npm install --prefix "$dir" --no-audit --no-fund --no-save --loglevel=error \
      "playwright-core@$version" >&2 || return 1
  fi
  echo "$dir/node_modules"
}

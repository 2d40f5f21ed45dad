#!/usr/bin/env bash
# Shared set-up of ./play and ./test: Debian packages, configure, build.
# Sourced, not run. Uses: DG_BUILD_DIR, DG_CMAKE_ARGS, DG_EXTRA_PACKAGES.
set -euo pipefail

DG_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DG_BUILD_DIR="${DG_BUILD_DIR:-$DG_ROOT/build}"

DG_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libbullet-dev libglm-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core libfontconfig-dev libx11-dev espeak-ng python3
  libgtest-dev libgmock-dev libbenchmark-dev
)

# Installs the missing ones of DG_PACKAGES and DG_EXTRA_PACKAGES, or of the packages named.
dg_install_packages() {
  local missing=()
  local p
  local want=("$@")
  [ $# -gt 0 ] || want=("${DG_PACKAGES[@]}" ${DG_EXTRA_PACKAGES:-})
  for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

dg_build() {
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  if [ ! -f "$DG_BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$DG_ROOT" -B "$DG_BUILD_DIR" "${gen[@]}" ${DG_CMAKE_ARGS:-} >/dev/null
  elif [ -n "${DG_CMAKE_ARGS:-}" ]; then
    cmake "$DG_BUILD_DIR" ${DG_CMAKE_ARGS} >/dev/null
  fi
  cmake --build "$DG_BUILD_DIR" --parallel "${DG_JOBS:-$(nproc)}" "$@"
}

# The libFuzzer targets, built with clang in their own folder (build-fuzz/).
DG_FUZZ_PACKAGES="clang libclang-rt-14-dev"
dg_build_fuzz() {
  DG_BUILD_DIR="$DG_ROOT/build-fuzz" \
  DG_CMAKE_ARGS="-DDG_FUZZ=ON -DDG_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" \
    dg_build --target fuzz_content fuzz_script fuzz_prefs
}

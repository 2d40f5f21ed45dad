#!/usr/bin/env bash
# The libraries of the web build: SDL2 and Bullet compiled to WebAssembly from Debian's own
# source packages, plus the header-only libraries the game uses, in one install prefix.
#
#   scripts/web-deps.sh            prints the prefix (building it first when it is missing)
#
# The prefix lives in the user's cache folder, keyed on the versions of the packages it was
# made from (SDL2, Bullet, emscripten), so only a cold machine builds them (under three
# minutes on two cores: SDL2's configure checks come answered from sdl2-wasm-checks.cmake,
# where they would take minutes one after another). The source packages need a
# deb-src entry: it is made from the machine's own deb entries the first time (as root).
# Everything it says goes to stderr; stdout is the prefix alone.
set -euo pipefail

say() { echo "web-deps: $*" >&2; }

ver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
sdl_ver="$(ver libsdl2-dev)"
bullet_ver="$(ver libbullet-dev)"
emsdk_ver="$(ver emscripten)"
if [ -z "$sdl_ver" ] || [ -z "$bullet_ver" ] || [ -z "$emsdk_ver" ]; then
  say "needs the Debian packages libsdl2-dev, libbullet-dev and emscripten"
  exit 1
fi
key="sdl2-${sdl_ver}_bullet-${bullet_ver}_emscripten-${emsdk_ver}"
key="${key//[^A-Za-z0-9._-]/_}"
cache="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/doorgunner/web-deps"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

export EMSDK_PYTHON=/usr/bin/python3          # a python3 shim on PATH slows every call
if [ "$(readlink -f "$(command -v node)")" != /usr/bin/nodejs ] && [ -d /usr/share/nodejs ]; then
  export NODE_PATH=/usr/share/nodejs           # a node that is not Debian's finds Debian's acorn
fi
jobs="${DG_JOBS:-$(nproc)}"
DG_SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# ---- the source packages ----
src_list=/etc/apt/sources.list.d/doorgunner-deb-src.sources
have_src() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2'; }
if ! have_src; then
  if [ ! -f "$src_list" ]; then
    if [ "$(id -u)" -ne 0 ]; then
      say "needs a deb-src entry for apt-get source; run as root once (or add one by hand)"
      exit 1
    fi
    say "adding a deb-src entry made from this machine's deb entries ($src_list)"
    found=0
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
      # Each stanza of type deb, copied with its type changed.
      awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb/ {
             sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >> "$src_list.tmp"
      found=1
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "${src_list%.sources}.list"
      found=1
    fi
    [ "$found" = 1 ] || { say "no deb entries found to copy"; exit 1; }
    mv "$src_list.tmp" "$src_list"
  fi
  say "apt-get update (for the source entries)"
  apt-get update -qq >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/dg-web-deps.XXXXXX")"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# Installed straight into the final folder (the libraries' CMake files record it); the
# .complete mark at the end tells a finished prefix from an interrupted one.
stage="$prefix"
rm -rf "$stage"
mkdir -p "$stage/include"
(
  cd "$work"
  say "fetching the sources of libsdl2 $sdl_ver and bullet $bullet_ver"
  apt-get source -qq --download-only -o APT::Sandbox::User=root "libsdl2=$sdl_ver" "bullet=$bullet_ver" >&2
  for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null; done
) || { say "apt-get source failed"; exit 1; }
sdl_src="$(find "$work" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)"
bullet_src="$(find "$work" -maxdepth 1 -type d -name 'bullet-*' | head -1)"
[ -d "$sdl_src" ] && [ -d "$bullet_src" ] || { say "unpacked sources not found in $work"; exit 1; }

t0=$SECONDS
# SDL2's configure checks come answered from scripts/sdl2-wasm-checks.cmake when it was
# recorded for these versions; otherwise they all run and a record of them is left beside the
# libraries (to be copied to scripts/ so the next cold machine skips them).
checks="$DG_SCRIPTS/sdl2-wasm-checks.cmake"
sdl_preset=()
if grep -qxF "# versions: libsdl2=$sdl_ver emscripten=$emsdk_ver" "$checks" 2>/dev/null; then
  sdl_preset=(-C "$checks")
  say "building SDL2 for wasm (its configure checks answered from $(basename "$checks"))"
else
  say "building SDL2 for wasm (every configure check runs: a few minutes; no record in $checks for these versions)"
fi
emcmake cmake "${sdl_preset[@]}" -S "$sdl_src" -B "$work/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF > "$work/sdl.log" 2>&1 \
  && ninja -C "$work/sdl-build" -j "$jobs" install >> "$work/sdl.log" 2>&1 \
  || { tail -30 "$work/sdl.log" >&2; say "SDL2 build failed"; exit 1; }
if [ ${#sdl_preset[@]} -eq 0 ]; then
  {
    sed -n '1,/^# versions: /{/^# versions: /!p}' "$checks" 2>/dev/null
    echo "# versions: libsdl2=$sdl_ver emscripten=$emsdk_ver"
    sed -nE 's/^(HAVE_[A-Za-z0-9_]*|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/p' \
      "$work/sdl-build/CMakeCache.txt"
  } > "$stage/sdl2-wasm-checks.cmake"
  say "SDL2's configure checks recorded in $stage/sdl2-wasm-checks.cmake"
fi
say "SDL2 done in $((SECONDS - t0)) s"

t0=$SECONDS
say "building Bullet for wasm"
emcmake cmake -S "$bullet_src" -B "$work/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBUILD_EGL=OFF -DUSE_GLUT=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DENABLE_VHACD=OFF -DINSTALL_LIBS=ON > "$work/bullet.log" 2>&1 \
  || { tail -30 "$work/bullet.log" >&2; say "Bullet configure failed"; exit 1; }
# Only the three libraries the game links (not the soft bodies or inverse dynamics: a third
# of Bullet's compile), installed by their own folders' install steps with the two headers
# that include them.
bullet_libs=(LinearMath BulletCollision BulletDynamics)
{
  ninja -C "$work/bullet-build" -j "$jobs" "${bullet_libs[@]}" &&
  for lib in "${bullet_libs[@]}"; do cmake -P "$work/bullet-build/src/$lib/cmake_install.cmake"; done &&
  cp "$bullet_src/src/btBulletCollisionCommon.h" "$bullet_src/src/btBulletDynamicsCommon.h" "$stage/include/bullet/"
} >> "$work/bullet.log" 2>&1 || { tail -30 "$work/bullet.log" >&2; say "Bullet build failed"; exit 1; }
say "Bullet done in $((SECONDS - t0)) s"

# Header-only libraries: copies of Debian's, so the web compiler never sees /usr/include.
for d in nlohmann glm KHR; do cp -r "/usr/include/$d" "$stage/include/"; done
mkdir -p "$stage/include/GL"
cp /usr/include/GL/glcorearb.h "$stage/include/GL/"   # GL function types; WebGL2 resolves the names
mkdir -p "$stage/include/stb"
cp /usr/include/stb/*.h "$stage/include/stb/"
mkdir -p "$stage/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$stage/share/cmake/"

touch "$stage/.complete"
say "cached in $prefix"
echo "$prefix"

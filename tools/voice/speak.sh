#!/usr/bin/env bash
# Speaks every radio call into <out>/<name>.wav with espeak-ng:
#   speak.sh <out> <command that prints the calls...>
# (the command: the dg_voice_lines program, with node before it in the web build)
set -euo pipefail
out="$1"
shift
mkdir -p "$out"
"$@" | while IFS=$'\t' read -r name words; do
  espeak-ng -v en-us -s 165 -w "$out/$name.wav" "$words"
done
touch "$out/.spoken"

#!/usr/bin/env bash
# Speaks every radio call into <out>/<name>.wav with espeak-ng: speak.sh <voice_lines> <out>
set -euo pipefail
mkdir -p "$2"
"$1" | while IFS=$'\t' read -r name words; do
  espeak-ng -v en-us -s 165 -w "$2/$name.wav" "$words"
done
touch "$2/.spoken"

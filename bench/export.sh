#!/usr/bin/env bash
# Export benchmark: for each codec at 1920 × 1080, 25 fps, 5 s, the wall time and peak memory of our
# export (a) against the ffmpeg program encoding the same 125 frames, dumped once as raw BGRA, with
# the same encoder and settings (b). Prints a / b per codec. Run after a build:
#   bench/export.sh [build folder]            (default: build)
# Extra: KELVARON_BENCH_4K=1 also times a 5 s 4K HEVC clip at 50 fps.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool=$build/bin/export_tool
[ -x "$tool" ] || { echo "export_tool fehlt: erst bauen (cmake --build $build)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The machine is shared: each side runs three times, alternating, and the fastest run counts (its
# peak memory with it).
runs=${KELVARON_BENCH_RUNS:-3}
measure() { # file, command…: appends "seconds kilobytes" of one run of the command to file
  local file=$1; shift
  /usr/bin/time -f "%e %M" -a -o "$file" "$@"
}
fastest() { sort -n "$1" | head -1; }

printf '%-12s %-12s %9s %9s %7s %9s %9s %7s %10s %10s\n' codec sample "a s" "b s" "a/b" "a MiB" "b MiB" "a/b" "a bytes" "b bytes"
for codec in prores422HQ prores4444 h264 hevc; do
  ext=mp4; case $codec in prores*) ext=mov ;; esac
  sample=04_kontur_schatten; [ "$codec" = prores4444 ] && sample=07_transparent
  "$tool" dump --codec "$codec" --sample "$sample" --out "$work/frames.bgra"
  read -r -a args <<<"$("$tool" ffmpeg-args --codec "$codec" --sample "$sample")"
  rm -f "$work/a.txt" "$work/b.txt"
  for _ in $(seq "$runs"); do
    measure "$work/a.txt" "$tool" export --codec "$codec" --sample "$sample" --out "$work/a.$ext"
    measure "$work/b.txt" ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s 1920x1080 -framerate 25 \
      -i "$work/frames.bgra" "${args[@]}" -y "$work/b.$ext"
  done
  read -r at am < <(fastest "$work/a.txt")
  read -r bt bm < <(fastest "$work/b.txt")
  printf '%-12s %-12s %9.2f %9.2f %7.2f %9.0f %9.0f %7.2f %10d %10d\n' "$codec" "$sample" "$at" "$bt" \
    "$(echo "$at / $bt" | bc -l)" "$(echo "$am / 1024" | bc -l)" "$(echo "$bm / 1024" | bc -l)" \
    "$(echo "$am / $bm" | bc -l)" "$(stat -c %s "$work/a.$ext")" "$(stat -c %s "$work/b.$ext")"
  rm -f "$work/frames.bgra"
done

if [ "${KELVARON_BENCH_4K:-0}" = 1 ]; then
  measure "$work/k.txt" "$tool" export --codec hevc --resolution uhd2160 --rate fps50 --out "$work/k.mp4"
  read -r kt km <"$work/k.txt"
  printf '4K HEVC 50 fps, 5 s: %.2f s, %.0f MiB\n' "$kt" "$(echo "$km / 1024" | bc -l)"
fi

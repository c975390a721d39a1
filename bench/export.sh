#!/usr/bin/env bash
# Export benchmark: for each codec at 25 fps, 5 s, the wall time and peak memory of our export (a)
# against the ffmpeg program encoding the same 125 frames, dumped once as raw BGRA, with the same
# encoder and settings (b). Prints a / b per codec. Run after a build:
#   bench/export.sh [build folder]            (default: build)
# KELVARON_BENCH_RESOLUTION=uhd2160 measures 3840 × 2160 instead of 1920 × 1080 (the dump then takes
# 4.2 GB in the temporary folder); KELVARON_BENCH_CPUS=0-7 runs both sides on those processors only;
# KELVARON_BENCH_CODECS="prores4444 h264" measures only those. The ffmpeg program leaves thread counts
# and buffering that keeps the stream (x264's sync-lookahead) to the encoder; KELVARON_BENCH_REFERENCE=ours
# hands it the export's own instead.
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
resolution=${KELVARON_BENCH_RESOLUTION:-hd1080}
case $resolution in
  hd720) dims=1280x720 ;;
  hd1080) dims=1920x1080 ;;
  uhd2160) dims=3840x2160 ;;
  *) echo "unbekannte Auflösung $resolution" >&2; exit 2 ;;
esac
reference=${KELVARON_BENCH_REFERENCE:-encoder}
pin=()
[ -n "${KELVARON_BENCH_CPUS:-}" ] && pin=(taskset -c "$KELVARON_BENCH_CPUS")
measure() { # file, command…: appends "seconds kilobytes" of one run of the command to file
  local file=$1; shift
  /usr/bin/time -f "%e %M" -a -o "$file" "${pin[@]}" "$@"
}
fastest() { sort -n "$1" | head -1; }

printf '%-12s %-16s %7s %7s %6s %11s %7s %7s %6s %10s %10s\n' codec sample "a s" "b s" "a/b" "pairs" \
  "a MiB" "b MiB" "a/b" "a bytes" "b bytes"
echo "$resolution ($dims), processors: ${KELVARON_BENCH_CPUS:-all}, fastest of $runs runs each, reference threads: $reference"
for codec in ${KELVARON_BENCH_CODECS:-prores422HQ prores4444 h264 hevc}; do
  ext=mp4; case $codec in prores*) ext=mov ;; esac
  sample=04_kontur_schatten; [ "$codec" = prores4444 ] && sample=07_transparent
  "$tool" dump --codec "$codec" --sample "$sample" --resolution "$resolution" --out "$work/frames.bgra"
  # The encoder settings as our export would choose them on the processors the runs get.
  read -r -a args <<<"$("${pin[@]}" "$tool" ffmpeg-args --codec "$codec" --sample "$sample" --resolution "$resolution" \
    --threading "$reference")"
  rm -f "$work/a.txt" "$work/b.txt"
  for _ in $(seq "$runs"); do
    measure "$work/a.txt" "$tool" export --codec "$codec" --sample "$sample" --resolution "$resolution" \
      --out "$work/a.$ext"
    measure "$work/b.txt" ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s "$dims" -framerate 25 \
      -i "$work/frames.bgra" "${args[@]}" -y "$work/b.$ext"
  done
  read -r at am < <(fastest "$work/a.txt")
  read -r bt bm < <(fastest "$work/b.txt")
  # Each run of ours against the ffmpeg run right after it: the smallest and largest ratio.
  pairs=$(paste -d' ' "$work/a.txt" "$work/b.txt" | awk '{ r = $1 / $3; if (NR == 1 || r < lo) lo = r;
    if (NR == 1 || r > hi) hi = r } END { printf "%.2f-%.2f", lo, hi }')
  printf '%-12s %-16s %7.2f %7.2f %6.2f %11s %7.0f %7.0f %6.2f %10d %10d\n' "$codec" "$sample" "$at" "$bt" \
    "$(echo "$at / $bt" | bc -l)" "$pairs" "$(echo "$am / 1024" | bc -l)" "$(echo "$bm / 1024" | bc -l)" \
    "$(echo "$am / $bm" | bc -l)" "$(stat -c %s "$work/a.$ext")" "$(stat -c %s "$work/b.$ext")"
  rm -f "$work/frames.bgra"
done

if [ "${KELVARON_BENCH_4K:-0}" = 1 ]; then
  measure "$work/k.txt" "$tool" export --codec hevc --resolution uhd2160 --rate fps50 --out "$work/k.mp4"
  read -r kt km <"$work/k.txt"
  printf '4K HEVC 50 fps, 5 s: %.2f s, %.0f MiB\n' "$kt" "$(echo "$km / 1024" | bc -l)"
fi

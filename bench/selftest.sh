#!/usr/bin/env bash
# Self-test benchmark: the whole `kelvaron --selftest DIR` of a reference program (a) against another
# one (b, by default this build's), run in turn a b a b …, each into a fresh folder. Prints every
# run's wall time and peak memory, the medians, and the ratio b / a pair by pair; checks that every
# run of b writes what the run of a before it wrote: the report (timings aside) line by line, the
# same file names, the pictures' decoded pixels and the style files' bytes. Run after a build:
#   bench/selftest.sh REFERENCE [CANDIDATE]      (candidate default: build/bin/kelvaron)
#   bench/selftest.sh --clips FOLDER_A FOLDER_B  (only the clip comparison below, of two runs' folders)
# A reference is a kelvaron program with its resources folder beside it (copy bin/kelvaron and
# bin/resources of an older build). KELVARON_BENCH_RUNS=5 sets the runs of each side (default 5);
# KELVARON_BENCH_CPUS=0-7 runs both on those processors only. KELVARON_BENCH_SSIM=1 also compares
# the clips of the last pair.
set -euo pipefail
cd "$(dirname "$0")/.."
# Frame counts of the clips in folders a and b, and where the bytes differ the SSIM of each against the
# frames drawn for it (through build/bin/export_tool).
clips() {
  local a=$1 b=$2 tool=build/bin/export_tool
  [ -x "$tool" ] || { echo "export_tool fehlt: erst bauen" >&2; exit 1; }
  frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
  echo "Clips (Bilder a, b; SSIM gegen die gezeichneten Bilder, wo die Bytes verschieden sind):"
  # name, sample, codec, resolution, rate, format: the self-test's video cases.
  while read -r clip sample codec resolution rate format; do
    local file fa fb w h fps pix sa sb
    file=$(cd "$a" && ls "$clip".m*)
    fa=$(frames "$a/$file")
    fb=$(frames "$b/$file")
    if cmp -s "$a/$file" "$b/$file"; then
      printf '  %-36s %4s %4s  gleiche Bytes\n' "$file" "$fa" "$fb"
      continue
    fi
    IFS=, read -r w h < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$a/$file")
    fps=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$a/$file")
    pix=yuv420p
    [[ $codec == prores* ]] && pix=yuv444p10le
    ssim() {
      "$tool" dump --codec "$codec" --sample "$sample" --resolution "$resolution" --rate "$rate" \
        --format "$format" --out /dev/stdout |
        ffmpeg -nostdin -v info -i "$1" -f rawvideo -pix_fmt bgra -s "${w}x$h" -framerate "$fps" -i pipe:0 \
          -lavfi "[1:v]scale=out_color_matrix=bt709:out_range=tv,format=$pix[ref];[0:v]format=$pix[enc];[enc][ref]ssim" \
          -f null - 2>&1 | grep -o 'All:[0-9.]*' | cut -d: -f2
    }
    sa=$(ssim "$a/$file")
    sb=$(ssim "$b/$file")
    printf '  %-36s %4s %4s  SSIM a %s b %s, b - a %+.6f\n' "$file" "$fa" "$fb" "$sa" "$sb" "$(echo "$sb - $sa" | bc -l)"
  done <<'EOF'
v_h264 01_standard h264 hd1080 fps25 landscape
v_prores4444_alpha 07_transparent prores4444 hd1080 fps25 landscape
v_prores422hq 04_kontur_schatten prores422HQ hd720 fps2997 landscape
v_hevc_4k50 02_zehn_segmente hevc uhd2160 fps50 landscape
v_balken_h264 21_balken_texte h264 hd1080 fps25 landscape
v_saeulen_prores4444_alpha 28_saeulen_zehn prores4444 hd1080 fps25 landscape
v_ring_h264 31_ring_zehn h264 hd1080 fps25 landscape
v_flaeche_prores4444_alpha 48_flaeche_ohne_punkte_transparent prores4444 hd1080 fps25 landscape
v_hoch_torte_h264 02_zehn_segmente h264 hd1080 fps25 portrait
v_hoch_balken_prores4444_alpha 21_balken_texte prores4444 hd1080 fps25 portrait
v_hoch_linie_hevc_4k50 41_linie_texte hevc uhd2160 fps50 portrait
EOF
}

if [ "${1:-}" = --clips ]; then
  clips "${2:?}" "${3:?}"
  exit 0
fi

reference=${1:?"Aufruf: bench/selftest.sh REFERENZ [KANDIDAT]"}
candidate=${2:-build/bin/kelvaron}
for program in "$reference" "$candidate"; do
  [ -x "$program" ] || { echo "$program fehlt oder ist nicht ausführbar" >&2; exit 1; }
done
runs=${KELVARON_BENCH_RUNS:-5}
pin=()
[ -n "${KELVARON_BENCH_CPUS:-}" ] && pin=(taskset -c "$KELVARON_BENCH_CPUS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

masked() { sed -E 's/^(v_[a-z0-9_]+: OK in )[0-9]+\.[0-9]( s)$/\1#\2/' "$1"; }
pixels() { ffmpeg -nostdin -v error -i "$1" -f rawvideo -pix_fmt rgba - | md5sum | cut -d' ' -f1; }

# side (a or b), program: one run into a fresh folder; appends "seconds kilobytes" to side.txt.
run() {
  local side=$1 program=$2
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  if ! /usr/bin/time -f "%e %M" -a -o "$work/$side.txt" "${pin[@]}" "$program" --selftest "$work/$side" \
    >"$work/$side.report" 2>"$work/$side.err"; then
    echo "$side: Selbsttest endete mit Fehlerstatus" >&2
    cat "$work/$side.err" >&2
    exit 1
  fi
}

# Everything but the clips and the timings is the same in both folders.
compare() {
  local problems=0 name
  diff <(masked "$work/a.report") <(masked "$work/b.report") >/dev/null || { echo "  Bericht verschieden"; problems=1; }
  diff <(ls "$work/a") <(ls "$work/b") >/dev/null || { echo "  Dateinamen verschieden"; problems=1; }
  for file in "$work"/a/*.png "$work"/a/*.json; do
    name=${file##*/}
    cmp -s "$file" "$work/b/$name" && continue
    if [[ $name == *.png ]] && [ "$(pixels "$file")" = "$(pixels "$work/b/$name")" ]; then continue; fi
    echo "  $name verschieden"
    problems=1
  done
  return $problems
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "a: $reference"
echo "b: $candidate"
echo "Prozessoren: ${KELVARON_BENCH_CPUS:-alle} ($("${pin[@]}" nproc)), $runs Läufe je Seite, abwechselnd"
echo "Last vorher: $(uptime | sed 's/.*load average: //')"
printf '%4s %8s %8s %7s %9s %9s %7s %s\n' Lauf "a s" "b s" "b/a" "a MiB" "b MiB" "b/a" Ausgabe
for i in $(seq "$runs"); do
  run a "$reference"
  run b "$candidate"
  same=gleich
  compare >"$work/compare.txt" || same="VERSCHIEDEN: $(tr '\n' ' ' <"$work/compare.txt")"
  read -r at am < <(tail -1 "$work/a.txt")
  read -r bt bm < <(tail -1 "$work/b.txt")
  printf '%4d %8.2f %8.2f %7.3f %9.0f %9.0f %7.3f %s\n' "$i" "$at" "$bt" "$(echo "$bt / $at" | bc -l)" \
    "$(echo "$am / 1024" | bc -l)" "$(echo "$bm / 1024" | bc -l)" "$(echo "$bm / $am" | bc -l)" "$same"
done
echo "Last nachher: $(uptime | sed 's/.*load average: //')"
at=$(cut -d' ' -f1 "$work/a.txt" | median)
bt=$(cut -d' ' -f1 "$work/b.txt" | median)
am=$(cut -d' ' -f2 "$work/a.txt" | median)
bm=$(cut -d' ' -f2 "$work/b.txt" | median)
rt=$(paste -d' ' "$work/a.txt" "$work/b.txt" | awk '{ print $3 / $1 }' | median)
rm=$(paste -d' ' "$work/a.txt" "$work/b.txt" | awk '{ print $4 / $2 }' | median)
printf 'Median: a %.2f s, b %.2f s, b/a paarweise %.3f; Spitze a %.0f MiB, b %.0f MiB, b/a %.3f\n' \
  "$at" "$bt" "$rt" "$(echo "$am / 1024" | bc -l)" "$(echo "$bm / 1024" | bc -l)" "$rm"

if [ "${KELVARON_BENCH_SSIM:-0}" = 1 ]; then
  echo "Letztes Paar:"
  clips "$work/a" "$work/b"
fi

#!/bin/bash
# Indexing a folder of JPEGs against decoding the same files, whole processes
# in the same run on the same cores: djpeg (one process a file, as many at
# once as there are cores), the indexer's decoder and Qt's (bench target
# lumerax-decode-files), and "lumerax-cli index" into a fresh index.
# Prints wall and processor time (user + sys) of each, pictures and
# megapixels per second, peak memory, and the ratios.
# Usage: bench/index-vs-djpeg.sh BUILD_DIR [PHOTO_DIR] [ROUNDS]
# Without PHOTO_DIR, a library is made of the photographs in the sources'
# samples and scikit-image's sample data (python3-skimage), each as it is and
# scaled to 12 megapixels (ImageMagick's convert, quality 90).
set -eu
build=$(cd "${1:?build directory}" && pwd)
photos=${2:-}
rounds=${3:-3}
cli=$(find "$build" -name lumerax-cli -type f -perm -u+x | head -n 1)
decoder="$build/bench/lumerax-decode-files"
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tool in djpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh --dev)"; exit 1; }
done

if [ -z "$photos" ]; then
    photos="$work/photos"
    mkdir -p "$photos"
    here=$(cd "$(dirname "$0")/.." && pwd)
    i=0
    for f in "$here"/samples/Images/*/*.jpg /usr/lib/python3/dist-packages/skimage/data/*.jpg; do
        [ -f "$f" ] || continue
        # Photographs only: scikit-image also ships a truncated JPEG.
        djpeg -outfile /dev/null "$f" 2>/dev/null || continue
        i=$((i + 1))
        cp "$f" "$photos/photo$i.jpg"
        convert "$f" -resize '4000x3000!' -quality 90 "$photos/photo$i-12mp.jpg"
    done
fi
mapfile -d '' files < <(find "$photos" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -print0 | sort -z)
count=${#files[@]}
[ "$count" -gt 0 ] || { echo "no JPEGs in $photos"; exit 1; }
megapixels=$("$decoder" --qt "${files[@]}" | sed -n 's/.*, \([0-9.]*\) megapixels/\1/p')

# One measurement: wall, user + sys and peak resident memory of a command.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" \
        || { cat "$work/err"; exit 1; }
    awk '{ printf "%.3f %.3f %.0f\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

printf '%s\0' "${files[@]}" >"$work/list"

declare -A wall cpu peak
for name in djpeg decode qt index; do wall[$name]=999999; cpu[$name]=999999; peak[$name]=0; done
# The best of the rounds, each round running all four one after the other.
for round in $(seq "$rounds"); do
    for name in djpeg decode qt index; do
        case $name in
        djpeg) read -r w c m < <(measure xargs -0 -a "$work/list" -P "$jobs" -n 1 djpeg -outfile /dev/null) ;;
        decode) read -r w c m < <(measure "$decoder" --jobs="$jobs" "${files[@]}") ;;
        qt) read -r w c m < <(measure "$decoder" --qt --jobs="$jobs" "${files[@]}") ;;
        index) read -r w c m < <(measure env LUMERAX_DATA_DIR="$work/data$round" "$cli" index --jobs "$jobs" "${files[@]}") ;;
        esac
        awk -v a="$w" -v b="${wall[$name]}" 'BEGIN { exit !(a < b) }' && wall[$name]=$w
        awk -v a="$c" -v b="${cpu[$name]}" 'BEGIN { exit !(a < b) }' && cpu[$name]=$c
        [ "$m" -gt "${peak[$name]}" ] && peak[$name]=$m
    done
done

echo "$count JPEGs, $megapixels megapixels, $jobs jobs, best of $rounds rounds"
printf '%-34s %8s %8s %10s %8s %8s\n' step wall_s cpu_s pictures/s MP/s peak_MB
for name in djpeg decode qt index; do
    case $name in
    djpeg) label="djpeg (a process a file)" ;;
    decode) label="lumerax decoder (loadImage)" ;;
    qt) label="Qt decode (QImage)" ;;
    index) label="lumerax-cli index" ;;
    esac
    awk -v l="$label" -v w="${wall[$name]}" -v c="${cpu[$name]}" -v n="$count" -v mp="$megapixels" -v m="${peak[$name]}" \
        'BEGIN { printf "%-34s %8.2f %8.2f %10.1f %8.1f %8d\n", l, w, c, n / w, mp / w, m }'
done
ratio() {
    awk -v a="${wall[$1]}" -v b="${wall[$2]}" -v c="${cpu[$1]}" -v d="${cpu[$2]}" -v l="$3" \
        'BEGIN { printf "%-34s wall %.2f  cpu %.2f\n", l, a / b, c / d }'
}
ratio index decode "index / lumerax decoder"
ratio index qt "index / Qt decode"
ratio index djpeg "index / djpeg"
ratio decode djpeg "lumerax decoder / djpeg"
ratio qt djpeg "Qt decode / djpeg"

#!/bin/sh
# Builds a small photo library with known copies of each picture (a byte
# copy, a re-encoded copy, a half-size copy), indexes it and prints the
# precision and recall of "lumerax-cli duplicates" over pairs of pictures:
# --exact against the byte copies, --similar MAX against all copies of one
# picture. Needs ImageMagick's convert.
# Usage: bench/duplicates-eval.sh BUILD_DIR PHOTO... [-- MAX...]
set -eu
build=${1:?build directory}
shift
cli="$build/bin/lumerax-cli"
photos=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do photos="$photos $1"; shift; done
[ $# -gt 0 ] && shift
distances=${*:-0 100 200 400 800 1600}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
library="$work/library"
mkdir -p "$library"
export LUMERAX_DATA_DIR="$work/data"

# Each photograph gets a folder of its own: the original as JPEG, its byte
# copy, a copy re-encoded at quality 50 and one at half the size. The folder
# name is the truth the groups are held to.
n=0
for photo in $photos; do
    n=$((n + 1))
    dir="$library/p$n"
    mkdir -p "$dir"
    convert "$photo" -quality 92 "$dir/original.jpg"
    cp "$dir/original.jpg" "$dir/bytecopy.jpg"
    convert "$dir/original.jpg" -quality 50 "$dir/reencoded.jpg"
    convert "$dir/original.jpg" -resize 50% -quality 92 "$dir/resized.jpg"
done
"$cli" index "$library" >/dev/null

count_pairs() {
    python3 - "$@" <<'PY'
import itertools, json, sys
kind, path, photos = sys.argv[1], sys.argv[2], int(sys.argv[3])
groups = [json.loads(line)["pictures"] for line in open(path) if line.strip()]
def folder(p):
    return p.split("/")[-2]
def exact_copy(p):
    return p.split("/")[-1] in ("original.jpg", "bytecopy.jpg")
found = {frozenset(pair) for g in groups for pair in itertools.combinations(g, 2)}
if kind == "exact":
    right = [p for p in found if len({folder(x) for x in p}) == 1 and all(exact_copy(x) for x in p)]
    truth = photos  # one pair a photograph
else:
    right = [p for p in found if len({folder(x) for x in p}) == 1]
    truth = photos * 6  # four copies a photograph: six pairs
precision = len(right) / len(found) if found else 1.0
recall = len(right) / truth if truth else 1.0
print(f"{kind:>12}: {len(groups):3d} groups, {len(found):4d} pairs found, "
      f"{len(right):4d} right of {truth:4d}: precision {precision:.2f}, recall {recall:.2f}")
PY
}

echo "$n photographs, $((n * 4)) pictures"
"$cli" duplicates --exact --json >"$work/exact.json"
count_pairs exact "$work/exact.json" "$n"
for max in $distances; do
    "$cli" duplicates --similar "$max" --json >"$work/similar.json"
    count_pairs "similar $max" "$work/similar.json" "$n"
done

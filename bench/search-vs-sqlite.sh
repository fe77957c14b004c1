#!/bin/sh
# Generates an index of N pictures (default 100000) and times the command-line
# searches against the same SQL statements run by sqlite3 on the same file.
# Usage: bench/search-vs-sqlite.sh BUILD_DIR [N] [OTHER_CLI]
# OTHER_CLI, another build's lumerax-cli, is timed on the same index too.
set -eu
build=${1:?build directory}
count=${2:-100000}
other=${3:-}
cli="$build/bin/lumerax-cli"
[ -x "$cli" ] || cli=$(find "$build" -name lumerax-cli -type f -perm -u+x | head -n 1)
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
db="$data/lumerax.db"
export LUMERAX_DATA_DIR="$data"

# The column list of the colour histogram: c_0 .. c_555, digits 0 to 5.
columns=""
for a in 0 1 2 3 4 5; do for b in 0 1 2 3 4 5; do for c in 0 1 2 3 4 5; do
    n=$((a * 100 + b * 10 + c))
    columns="$columns${columns:+ }c_$n"
done; done; done

# Let the program create its schema, then fill it with sqlite3: about 30
# coloured bins a picture, weights 1 .. 100, real photographs' spread of sizes.
"$cli" list >/dev/null 2>&1 || true
values=""
names=""
for col in $columns; do
    names="$names${names:+, }$col"
    values="$values${values:+, }case when abs( random() ) % 7 = 0 then 1 + abs( random() ) % 100 else 0 end"
done
sqlite3 "$db" <<SQL
begin;
insert into folder ( id, path ) values ( 1, '/bench' );
with recursive n( i ) as ( select 1 union all select i + 1 from n where i < $count )
insert into images ( id, fid, img, timg, bytes, width, height, rgn, rcn, temperature, sequence )
select i, 1, 'p' || i || '.jpg', printf( '%032x.jpg', i ), 500000 + abs( random() ) % 7500000,
       4000, 3000, abs( random() ) % 10000 / 100.0, 0, abs( random() ) % 20000 / 100.0 - 100, i - 1
from n;
with recursive n( i ) as ( select 1 union all select i + 1 from n where i < $count )
insert into colors ( id, $names ) select i, $values from n;
commit;
SQL

sample_dir=$(dirname "$cli")/bench
sample="$sample_dir/p1.jpg"
weights=$(sqlite3 "$db" "select $(echo "$names")  from colors where id = 1" | tr '|' ' ')
distance=""
set -- $weights
for col in $columns; do
    distance="$distance${distance:+ + }abs( colors.$col - $1 )"
    shift
done
similar_sql="select images.timg, $distance from images join colors on images.id = colors.id where images.id <> 1 order by 2 asc, images.bytes desc"
color_sql="select images.timg, colors.c_500 * 1 + colors.c_5 * 2 from images join colors on images.id = colors.id order by 2 desc, images.bytes desc"
mood_sql="select timg, abs( rgn - 30 ) * 50 + abs( temperature - 40 ) * 50 from images order by 2 asc, bytes desc"

# The first search writes the feature file; the timed ones start from it.
# A database file's times are trusted to name its contents only once it has
# been left alone for two seconds: after that a search stamps the feature
# file as current, and colour and mood searches answer from it alone.
"$cli" similar "$sample" >/dev/null
sleep 2
"$cli" mood 0 0 50 >/dev/null

# Processor time (user + system) of all children so far, in milliseconds;
# "times" runs in this shell, not in a command substitution's subshell.
cpu_ms() {
    times >"$data/times"
    tail -n 1 "$data/times" | awk '{
        t = 0
        for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
        printf "%d", t * 1000 }'
}

# Wall and processor time of one run, the mean of five.
timeit() {
    label=$1
    shift
    cpu_ms >"$data/cpu"
    start=$(date +%s%N)
    for run in 1 2 3 4 5; do "$@" >/dev/null; done
    end=$(date +%s%N)
    cpu_ms >"$data/cpu2"
    echo "$label $(((end - start) / 5000000)) ms wall, $((($(cat "$data/cpu2") - $(cat "$data/cpu")) / 5)) ms cpu"
}
for kind in similar color mood; do
    case $kind in
    similar) set -- "$cli" similar "$sample"; sql=$similar_sql ;;
    color) set -- "$cli" color '#ff0000' '#0000ff' '#0000ff'; sql=$color_sql ;;
    mood) set -- "$cli" mood 40 30 50; sql=$mood_sql ;;
    esac
    timeit "lumerax-cli $kind:" "$@"
    if [ -n "$other" ]; then
        shift
        timeit "other lumerax-cli $kind:" "$other" "$@"
    fi
    timeit "sqlite3 $kind:" sqlite3 "$db" "$sql"
done

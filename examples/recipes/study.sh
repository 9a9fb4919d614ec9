#!/bin/sh
# study.sh - the tuning study of docs/guide.md: each recipe with its own
# settings, then with one setting changed at a time, ten seeds each on a
# smaller budget than the recipe's own.  Prints one table per recipe:
#
#   | change | best | median | worst |
#
#   bash examples/recipes/study.sh [build/linux/bin] [jobs]
#
# About 3 minutes of CPU in all; the runs go JOBS at a time (default 4).
# Last, the tour with a host-side 2-opt search, at three budgets.
set -eu
bin=${1:-build/linux/bin}
jobs=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# recipe budget label|flags...
table() {
    recipe=$1 budget=$2
    shift 2
    n=$#
    k=0
    for row in "$@"; do
        k=$((k + 1))
        printf '%s\n' "$k|$row"
    done | xargs -P "$jobs" -I{} sh -c '
        n=${1%%|*} rest=${1#*|} label=${rest%%|*} flags=${rest#*|}
        # shellcheck disable=SC2086
        line=$("$0" --evaluations "$2" $flags | tail -n 1)
        printf "%s|%s|%s\n" "$n" "$label" "$line" > "$3/$n"' \
        "$bin/recipe_$recipe" "{}" "$budget" "$work"
    printf '\n%s, %s evaluations a run, 10 seeds\n\n' "$recipe" "$budget"
    printf '| change | best | median | worst |\n|---|---|---|---|\n'
    for k in $(seq 1 "$n"); do
        sed -E 's/^[0-9]+\|([^|]*)\|best ([^,]+), median ([^,]+), worst ([^ ]+) over.*/| \1 | \2 | \3 | \4 |/' "$work/$k"
    done
    rm -f "$work"/*
}

table real_function 15000 \
    "the recipe|" \
    "library defaults (gap 1, mutation 0.02, no diversity, no restart)|--gap 1 --mutation 0.02 --diversity 0 --amplitude 0 --restart-after 32767" \
    "no diversity clone|--diversity 0" \
    "diversity amplitude 0.3|--amplitude 0.3" \
    "diversity probability 1|--diversity 1" \
    "mutation 0.001|--mutation 0.001" \
    "mutation 0.01|--mutation 0.01" \
    "crossover 0.3|--crossover 0.3" \
    "gap 1 (one elite)|--gap 1" \
    "gap 0.5|--gap 0.5" \
    "strategy 0, gap 1|--strategy 0 --gap 1" \
    "population 10|--population 10" \
    "population 50|--population 50" \
    "population 200|--population 200" \
    "no restart|--restart-after 32767" \
    "32-bit codes|--option 1"

table subset 4000 \
    "the recipe|" \
    "penalty instead of repair|--option 0" \
    "enum genes, repaired|--option 3" \
    "enum genes, penalty|--option 2" \
    "crossover 0.3|--crossover 0.3" \
    "crossover 1|--crossover 1" \
    "mutation 0.001|--mutation 0.001" \
    "mutation 0.02|--mutation 0.02" \
    "gap 1 (one elite)|--gap 1" \
    "strategy 0, gap 1|--strategy 0 --gap 1" \
    "population 30|--population 30" \
    "population 300|--population 300" \
    "no restart|--restart-after 32767"

table ordering 1000000 \
    "the recipe|" \
    "library defaults, tours as bred|--option 0 --enum-mutation 0 --enum-crossover 0.7 --gap 1 --restart-after 32767" \
    "library defaults, standard form|--enum-mutation 0 --enum-crossover 0.7 --gap 1 --restart-after 32767" \
    "tours as bred (no standard form)|--option 0" \
    "enum mutation 0|--enum-mutation 0" \
    "enum mutation 0.002|--enum-mutation 0.002" \
    "enum mutation 0.02|--enum-mutation 0.02" \
    "enum crossover 0.7|--enum-crossover 0.7" \
    "gap 1 (one elite)|--gap 1" \
    "gap 0.5|--gap 0.5" \
    "strategy 0, gap 1|--strategy 0 --gap 1" \
    "population 100|--population 100" \
    "population 500|--population 500" \
    "no restart|--restart-after 32767" \
    "restart after 20|--restart-after 20" \
    "scaling 4|--scaling 4"

# The tour again, with a host-side local search: every tour improved by
# 2-opt moves and stored back.  Far fewer evaluations are needed; one
# generation (200 evaluations) shows what the local search alone gives.
printf '\nordering with 2-opt stored back (--option 2), 10 seeds\n\n'
printf '| evaluations | best | median | worst |\n|---|---|---|---|\n'
for budget in 200 2000 10000; do
    "$bin/recipe_ordering" --option 2 --evaluations "$budget" | tail -n 1 \
        | sed -E "s/^best ([^,]+), median ([^,]+), worst ([^ ]+) over.*/| $budget | \1 | \2 | \3 |/"
done

#!/bin/sh
# study.sh - the tuning studies of docs/guide.md: each recipe with its own
# settings, then with one setting changed at a time, ten seeds each on a
# smaller budget than the recipe's own.  Prints one table per recipe:
#
#   | change | best | median | worst |
#
#   bash examples/recipes/study.sh [build/linux/bin] [jobs] [recipes|tours]
#
# recipes (the default): about 4 minutes of CPU in all; the runs go JOBS
# at a time (default 4).  Last, the tour with a host-side 2-opt search, at
# three budgets.
# tours: the ordering recipe's enum mutation rule on three instances
# (eil76, kroA100, ch130), then what frees a stalled run of berlin52, with
# a last column: the median evaluation at which the runs last improved.
# About an hour of CPU.
set -eu
bin=${1:-build/linux/bin}
jobs=${2:-4}
part=${3:-recipes}
data=$(dirname "$0")/../data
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
        "$0" --evaluations "$2" $flags > "$3/$n.out"
        last=$(sed -n "s/.*last improved at evaluation //p" "$3/$n.out" | sort -n \
            | awk "{ v[NR] = \$1 } END { printf \"%.0f\", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }")
        printf "%s|%s|%s|%s\n" "$n" "$label" "$(tail -n 1 "$3/$n.out")" "$last" > "$3/$n"' \
        "$bin/recipe_$recipe" "{}" "$budget" "$work"
    printf '\n%s, %s evaluations a run, 10 seeds\n\n' "$recipe" "$budget"
    if [ "${stall:-0}" = 1 ]; then
        printf '| change | best | median | worst | last improved (median) |\n|---|---|---|---|---|\n'
        pattern='s/^[0-9]+\|([^|]*)\|best ([^,]+), median ([^,]+), worst ([^ ]+) over[^|]*\|(.*)/| \1 | \2 | \3 | \4 | \5 |/'
    else
        printf '| change | best | median | worst |\n|---|---|---|---|\n'
        pattern='s/^[0-9]+\|([^|]*)\|best ([^,]+), median ([^,]+), worst ([^ ]+) over.*/| \1 | \2 | \3 | \4 |/'
    fi
    for k in $(seq 1 "$n"); do
        sed -E "$pattern" "$work/$k"
    done
    rm -f "$work"/*
}

if [ "$part" = tours ]; then
    # The enum mutation as swaps per offspring: a probability of S / n on
    # an n-city tour, the recipe's budget.
    for instance in eil76:76 kroA100:100 ch130:130; do
        name=${instance%%:*} n=${instance#*:}
        input=""
        [ "$name" = eil76 ] || input="--input $data/$name.tsp"
        set --
        for swaps in 0.1 0.2 0.3 0.38 0.5 0.65 1; do
            p=$(awk "BEGIN { printf \"%.6g\", $swaps / $n }")
            set -- "$@" "$name, $swaps swaps per offspring (enum mutation $p)|$input --enum-mutation $p"
        done
        stall=1 table ordering 4000000 "$@"
    done
    # A stalled run: berlin52 with the recipe's settings, and what frees it.
    b="--input $data/../../bench/berlin52.tsp"
    stall=1 table ordering 20000000 \
        "the recipe|$b" \
        "restart rate 0.05 (2.6 swaps per copy)|$b --restart-rate 0.05" \
        "restart rate 0.1 (5 swaps per copy)|$b --restart-rate 0.1" \
        "restart rate 0.2 (10 swaps per copy)|$b --restart-rate 0.2" \
        "restart after 200, rate 0.1|$b --restart-after 200 --restart-rate 0.1" \
        "restart after 20, rate 0.1|$b --restart-after 20 --restart-rate 0.1" \
        "population 1000|$b --population 1000" \
        "population 1000, restart rate 0.1|$b --population 1000 --restart-rate 0.1" \
        "restart after 500, rate 0.2|$b --restart-after 500 --restart-rate 0.2" \
        "enum mutation 0.0192 (1 swap per offspring)|$b --enum-mutation 0.0192" \
        "4 islands of 200, 2 migrants every 50 generations|$b --islands 4" \
        "4 islands of 200, 2 migrants every 10 generations|$b --islands 4 --migration-interval 10" \
        "8 islands of 100, 2 migrants every 50 generations|$b --islands 8 --population 100" \
        "4 islands of 250, 5 migrants every 50 generations|$b --islands 4 --population 250 --migrants 5"
    # Four independent runs of a quarter of the budget, keeping the best:
    # 40 seeds in groups of four.
    printf '\nberlin52, best of 4 independent runs of 5000000 evaluations, 10 groups\n\n'
    # shellcheck disable=SC2086
    "$bin/recipe_ordering" $b --evaluations 5000000 --seeds 40 \
        | sed -n 's/^  seed \([0-9]*\): \([0-9]*\),.*/\1 \2/p' \
        | awk '{ g = int(($1 - 1) / 4); if (!(g in best) || $2 < best[g]) best[g] = $2 }
               END { for (g in best) print best[g] }' | sort -n \
        | awk '{ v[NR] = $1 } END { printf "| best %d | median %g | worst %d |\n", v[1], (v[5] + v[6]) / 2, v[10] }'
    printf '\nberlin52 with 2-opt stored back (--option 2), 10 seeds\n\n'
    for budget in 200 2000; do
        # shellcheck disable=SC2086
        "$bin/recipe_ordering" $b --option 2 --evaluations "$budget" | tail -n 1
    done
    printf '\nch130 at 20000000 evaluations, 10 seeds\n\n'
    stall=1 table ordering 20000000 \
        "ch130, 0.38 swaps per offspring|--input $data/ch130.tsp" \
        "ch130, enum mutation 0.005|--input $data/ch130.tsp --enum-mutation 0.005"
    exit 0
fi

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

# Where the GA is slow: Rosenbrock 10-D (--option 2, 3) at the recipe's
# own budget, against examples/recipes/python/cmaes_rosenbrock.py.
table real_function 100000 \
    "Rosenbrock 10-D, the recipe's settings|--option 2" \
    "32-bit codes|--option 3" \
    "mutation 0.001|--option 2 --mutation 0.001" \
    "32-bit codes, mutation 0.001|--option 3 --mutation 0.001" \
    "no diversity clone|--option 2 --diversity 0" \
    "diversity amplitude 0.001|--option 2 --amplitude 0.001" \
    "32-bit codes, amplitude 0.001|--option 3 --amplitude 0.001" \
    "32-bit codes, amplitude 0.001, population 10|--option 3 --amplitude 0.001 --population 10" \
    "the same, 1 000 000 evaluations|--option 3 --amplitude 0.001 --population 10 --evaluations 1000000"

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

#!/usr/bin/env bash
# measure-threads.sh [BUILD_DIR]
#
# The batch tool's threads measured end to end, as a user runs it: a cloud of 48 live mivons,
# STEPS steps per run (12000), each case ROUNDS times (3) with the cases alternating, medians of
# the wall times. Needs a build with the benchmarks (make bench) and a machine with at least two
# CPUs; run it on an otherwise quiet machine, since every case but the loaded ones assumes one.
#
#   1. Idle: --threads 2 against --threads 1 under each law, beside the engine benchmark's own gain
#      of the step on two threads, measured in the same run, on the same cloud and on its own
#      configuration.
#   2. Another process spinning on one CPU: --threads 2 and the default against --threads 1.
#   3. Two runs started at once, as a sweep starts them: both with the default against both with
#      --threads 1 (the time until both have finished); against one run alone, the two with
#      --threads 1 show the most that two threads can gain on this machine at all.
#   4. The records and trajectories of --threads 1 and --threads 2 are the same bytes.
set -euo pipefail

build=${1:-build}
cli=$build/kinetarium-cli
bench=$build/bench/kinetarium-bench
steps=${STEPS:-12000}
rounds=${ROUNDS:-3}
[[ -x $cli ]] || { echo "no $cli: build first (make bench)" >&2; exit 1; }
[[ -x $bench ]] || { echo "no $bench: make bench builds it" >&2; exit 1; }

work=$(mktemp -d)
spinner=""
cleanup() {
    [[ -n $spinner ]] && kill "$spinner" 2>/dev/null && wait "$spinner" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cpus=$(nproc)
last_cpu=$(( $(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//') ))
echo "== $(date -u '+%F %T') UTC, $cpus CPUs, load:$(uptime | sed 's/.*load average://')"
echo "== $steps steps per run, $rounds rounds, medians of wall times"

"$cli" new "$work/cloud.miv" --figure random --count 48 --radius 3 --seed 20 > /dev/null

# Wall seconds of one run; `threads` empty for the default.
run_once() {
    local law=$1 threads=$2 out=$3
    "$cli" run "$work/cloud.miv" --law "$law" --steps "$steps" -o "$out" --quiet ${threads:+--threads "$threads"} > /dev/null
}
seconds() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    awk -v d=$((end - start)) 'BEGIN { printf "%.3f", d / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# Each named case once per round, in turn.
declare -A times
alternate() {
    local round name
    for ((round = 1; round <= rounds; round++)); do
        for name in "$@"; do
            times[$name]+="$(seconds "case_$name") "
        done
    done
}
med() { median ${times[$1]}; }

echo
echo "== 1. Idle machine"
echo "   engine benchmark, one step of 48 live mivons on one thread and on two (medians of 3), on its own"
echo "   configuration (every slot with parameters of its own) and on this cloud (one B for all, so one"
echo "   exponential a pair: less to share out against the same hand-offs):"
KINETARIUM_BENCH_CONFIGURATION="$work/cloud.miv" "$bench" \
    --benchmark_filter='^(Live48|Configuration)/Threads[12]/(E|P|SE|SP)/' --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true 2>/dev/null | grep 'one thread/two threads' | tee "$work/engine" | sed 's/^/   /'
share() { [[ -n $1 ]] && awk -v g="$gain" -v e="$1" 'BEGIN { printf "%.1f %%", 100 * g / e }' || echo "?"; }
for law in e p se sp; do
    eval "case_${law}_1() { run_once $law 1 \$work/out.miv; }"
    eval "case_${law}_2() { run_once $law 2 \$work/out.miv; }"
    alternate "${law}_1" "${law}_2"
    one=$(med "${law}_1") two=$(med "${law}_2")
    gain=$(ratio "$one" "$two")
    upper=$(echo "$law" | tr a-z A-Z)
    own=$(awk -v l="$upper" '$1 == "Step48" && $2 == l { print $6 }' "$work/engine")
    same=$(awk -v l="$upper" '$1 == "Configuration" && $2 == l { print $6 }' "$work/engine")
    echo "   $upper: --threads 1 ${one} s, --threads 2 ${two} s: gain ${gain} x, $(share "$same") of the engine's" \
         "${same:-?} x on this cloud, $(share "$own") of its ${own:-?} x on its own"
done

echo
echo "== 2. Another process spinning on CPU $last_cpu"
taskset -c "$last_cpu" bash -c 'while :; do :; done' &
spinner=$!
sleep 1
case_spin_1() { run_once e 1 "$work/out.miv"; }
case_spin_2() { run_once e 2 "$work/out.miv"; }
case_spin_default() { run_once e "" "$work/out.miv"; }
alternate spin_1 spin_2 spin_default
kill "$spinner"
wait "$spinner" 2>/dev/null || true
spinner=""
one=$(med spin_1)
echo "   E: --threads 1 ${one} s; --threads 2 $(med spin_2) s ($(ratio "$(med spin_2)" "$one") of one thread's);" \
     "default $(med spin_default) s ($(ratio "$(med spin_default)" "$one"))"

echo
echo "== 3. Two runs started at once"
case_pair_1() { run_once e 1 "$work/a.miv" & run_once e 1 "$work/b.miv"; wait; }
case_pair_default() { run_once e "" "$work/a.miv" & run_once e "" "$work/b.miv"; wait; }
alternate pair_1 pair_default
one=$(med pair_1)
echo "   E: both --threads 1 ${one} s; both default $(med pair_default) s ($(ratio "$(med pair_default)" "$one") of the first)"
# Two runs of one thread each have nothing to share or wait for: against one run alone, they show
# what two busy CPUs give here at best, the ceiling of any gain on two threads.
echo "   the machine's own ceiling on two CPUs: one run alone $(med e_1) s, two at once ${one} s:" \
     "$(awk -v a="$(med e_1)" -v b="$one" 'BEGIN { printf "%.2f", 2 * a / b }') x"

echo
echo "== 4. Same bytes on one thread and on two"
same=yes
for law in e p se sp; do
    for threads in 1 2; do
        "$cli" run "$work/cloud.miv" --law $law --steps 3000 -o "$work/r$threads.miv" --trajectory "$work/t$threads.xyz" \
            --every 100 --quiet --threads $threads
    done
    if cmp -s "$work/r1.miv" "$work/r2.miv" && cmp -s "$work/t1.xyz" "$work/t2.xyz"; then
        echo "   $law: records and trajectories identical"
    else
        echo "   $law: DIFFERENT"
        same=no
    fi
done
echo
echo "== done, load:$(uptime | sed 's/.*load average://')"
[[ $same == yes ]]

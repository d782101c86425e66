#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD_DIR, each from its seed corpus in tests/fuzz/corpus.
#   run-targets.sh BUILD_DIR check          what CI runs: every seed input once, then a fixed
#                                           number of inputs from a fixed seed; the same commit
#                                           gives the same verdict every time
#   run-targets.sh BUILD_DIR explore SECS   SECS seconds from a random seed, learning into
#                                           BUILD_DIR/corpus
# An input that breaks a promise is kept in BUILD_DIR/findings, and the script fails.
set -uo pipefail
cd "$(dirname "$0")/../.."

build=$1 mode=$2 seconds=${3:-60}
# Inputs per target in the check: about 20 s each on two shared cores.
declare -A check_runs=([record]=15000 [number-text]=650000 [key-filter]=400000 [json-import]=70000 [trajectory]=110000
                       [timeline]=80000)
targets=(record number-text key-filter json-import trajectory timeline)
# A timeline file needs room for three checkpoint records of 8251 bytes.
declare -A max_len=([timeline]=26000)
common=(-timeout=30 -print_final_stats=1)

# libFuzzer draws mutations from the values the code compares, pointers among them, so a check
# is only repeatable with the same addresses on every run: no randomisation, and the same
# environment, which lies on the stack.
fixed_addresses=(env -i PATH=/usr/bin:/bin LC_ALL=C setarch "$(uname -m)" --addr-no-randomize)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
    echo "fuzz: address randomisation cannot be turned off here; comparisons are not traced"
    fixed_addresses=()
    common+=(-use_cmp=0 -use_memmem=0)
fi

mkdir -p "$build/findings"
failed=()
for t in "${targets[@]}"; do
    binary=$build/tests/fuzz/fuzz-$t seeds=tests/fuzz/corpus/$t log=$build/fuzz-$t.log
    target_options=(-artifact_prefix="$build/findings/$t-" -max_len="${max_len[$t]:-8192}")
    if [ "$mode" = check ]; then
        # Files named on the command line are run once each, in this order.
        mapfile -t seed_files < <(find "$seeds" -type f | LC_ALL=C sort)
        work=$build/check-corpus/$t
        rm -rf "$work" && mkdir -p "$work"
        echo "fuzz-$t: ${#seed_files[@]} seed inputs, then ${check_runs[$t]} inputs from seed 1"
        "$binary" "${common[@]}" "${target_options[@]}" "${seed_files[@]}" > "$log" 2>&1 &&
            "${fixed_addresses[@]}" "$binary" "${common[@]}" "${target_options[@]}" -seed=1 -runs="${check_runs[$t]}" \
                -reload=0 -seed_inputs="$(IFS=,; echo "${seed_files[*]}")" "$work" >> "$log" 2>&1
    else
        mkdir -p "$build/corpus/$t"
        echo "fuzz-$t: $seconds s"
        "$binary" "${common[@]}" "${target_options[@]}" -max_total_time="$seconds" "$build/corpus/$t" "$seeds" > "$log" 2>&1
    fi
    if [ $? -eq 0 ]; then
        grep -E '^stat::number_of_executed_units|DONE' "$log" | tail -n 2
    else
        failed+=("$t")
        grep -E -A12 'broken promise|ERROR' "$log" | head -40
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz findings in: ${failed[*]} (see $build/findings; add each to tests/fuzz/corpus with its fix)"
    exit 1
fi

#!/bin/bash
# Runs the libFuzzer targets of a fuzz build, each for a bounded time, on its
# seed corpus (fuzz/corpus/T) and regression inputs (fuzz/regress/T).
#
#   scripts/fuzz.sh BUILD_DIR SECONDS [TARGET...]
#
# New inputs go to OUT/fuzz-corpus/T, crashes to OUT/fuzz-artifacts/T, the
# output of each run to OUT/fuzz-logs/T.log, where OUT is FUZZ_OUT or else
# BUILD_DIR.  FUZZ_JOBS targets run at a time (default 1).  Ends with status 1 when any target found a fault.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?build directory}" && pwd)
SECONDS_EACH=${2:-30}
shift 2 || true
JOBS=${FUZZ_JOBS:-1}
OUT=${FUZZ_OUT:-$BUILD}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    for f in "$BUILD"/bin/fuzz_*; do
        [ -x "$f" ] && TARGETS+=("$(basename "$f" | sed 's/^fuzz_//')")
    done
fi
if [ ${#TARGETS[@]} -eq 0 ]; then
    echo "fuzz.sh: no fuzz targets in $BUILD/bin" >&2
    exit 1
fi
mkdir -p "$OUT/fuzz-logs"

run_one() {
    local t=$1
    local bin=$BUILD/bin/fuzz_$t
    local work=$OUT/fuzz-corpus/$t
    local art=$OUT/fuzz-artifacts/$t
    mkdir -p "$work" "$art"
    local dirs=("$work" "$SRC/fuzz/corpus/$t")
    [ -d "$SRC/fuzz/regress/$t" ] && dirs+=("$SRC/fuzz/regress/$t")
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_abort=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$bin" -max_total_time="$SECONDS_EACH" -timeout=25 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$art/" "${dirs[@]}" >"$OUT/fuzz-logs/$t.log" 2>&1
    local rc=$?
    local done_line
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$OUT/fuzz-logs/$t.log" | tail -1)
    local execs
    execs=$(grep -E '^stat::number_of_executed_units' "$OUT/fuzz-logs/$t.log" | awk '{print $2}')
    if [ $rc -eq 0 ]; then
        echo "fuzz $t: ok, ${SECONDS_EACH}s, ${execs:-?} executions; ${done_line:-no final line}"
    else
        echo "fuzz $t: FAULT (status $rc), see $OUT/fuzz-logs/$t.log and $art"
        grep -E 'ERROR|check failed|runtime error|SUMMARY' "$OUT/fuzz-logs/$t.log" | head -5
    fi
    return $rc
}

status=0
running=0
for t in "${TARGETS[@]}"; do
    if [ ! -x "$BUILD/bin/fuzz_$t" ]; then
        echo "fuzz $t: no such target" >&2
        status=1
        continue
    fi
    run_one "$t" &
    running=$((running + 1))
    if [ $running -ge "$JOBS" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done
while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status

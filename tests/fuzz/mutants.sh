#!/usr/bin/env bash
# Shows that the checks see wrong answers: makes each deliberate fault below in
# turn in a scratch copy of the repository (never in the working tree), runs
# the tests and then each fuzz target that reaches the faulty code for up to
# SECONDS (from its seeds, and from nothing when a seed already catches the
# fault), and reports which check caught the fault and how fast.
#
#   tests/fuzz/mutants.sh [SCRATCH [SECONDS]]    default build-mutants, 60
#   make mutants                                 the same with FUZZ_SECONDS
#
# The copy is the committed tree at HEAD (MUTANTS_REV=<rev> for another);
# JOBS sets the build's parallelism (default 2). The report is also left in
# SCRATCH/report.txt, the fuzzers' logs and findings beside it. Not part of CI:
# a run takes a quarter of an hour or more.
set -euo pipefail

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
scratch=$(realpath -m "${1:-$root/build-mutants}")
seconds=${2:-60}
rev=${MUTANTS_REV:-HEAD}
jobs=${JOBS:-2}

# The scratch folder is deleted and refilled: never the repository itself,
# and inside it only an ignored build* folder.
case "$scratch/" in
  "$root"/build*/*) ;;
  "$root"/*|"$root/") echo "mutants: $scratch is inside the working tree; use a build* folder or one outside it" >&2; exit 2 ;;
esac
case "$root/" in
  "$scratch"/*) echo "mutants: $scratch holds the working tree" >&2; exit 2 ;;
esac

# The faults: name @ file @ sed script (it must change exactly one line) @
# the fuzz targets to run.
mutants=(
  "back-substitution-sign@solver/solve_system.cpp@s/s = s - (a\[r\]\[n - 1 - j\] \* solution\[j\]);/s = s + (a[r][n - 1 - j] * solution[j]);/@solve_system solve_file"
  "pivot-tie-takes-last-row@solver/elimination.cpp@s/if (pivot::Greater(m, bestMagnitude)) {/if (!pivot::Greater(bestMagnitude, m)) {/@solve_system solve_file"
  "zero-divisor-not-skipped@solver/elimination.cpp@s/if (a\[j\]\[k\] != 0\.0L) p\.masks\[j\] |= /p.masks[j] |= /@solve_system solve_file"
  "parser-accepts-trailing-text@solver/number_text.cpp@s/^    if (p != end) return 0\.0L;$/    \/\/ trailing text left unread/@parse_number solve_file"
  "line-count-upper-bound@solver/data_file.cpp@s/n >= 2 && n <= 1000/n >= 2 \&\& n < 1000/@solve_file"
  "line-count-lower-bound@solver/data_file.cpp@s/n >= 2 && n <= 1000/n >= 1 \&\& n <= 1000/@solve_file"
  "inconsistent-rank-one-high@exact/exact_solve.cpp@s/^      rank_(rank),$/      rank_(kind == Solvability::NoSolution ? rank + 1 : rank),/@exact"
  "free-coefficient-sign@exact/exact_solve.cpp@s/fmpq_neg(general\.at(u, f), y\.at(t, f));/fmpq_set(general.at(u, f), y.at(t, f));/@exact"
  "one-digit-counted-as-none@exact/accuracy.cpp@s/for (int k = kResultDigits; k > 0; --k) {/for (int k = kResultDigits; k > 1; --k) {/@exact"
  "error-at-the-bound-loses-a-digit@exact/accuracy.cpp@s/if (fmpq_cmp(error, bound\.get()) <= 0) return k;/if (fmpq_cmp(error, bound.get()) < 0) return k;/@exact"
)
fuzz_targets=(parse_number data_file solve_file solve_system exact)

src=$scratch/src
logs=$scratch/logs
report=$scratch/report.txt

say() { echo "$*" | tee -a "$report"; }
die() { echo "mutants: $*" >&2; exit 1; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

build() {
  cmake --build "$scratch/tests" -j "$jobs" >"$logs/build-tests.log" 2>&1 || die "test build failed, see $logs/build-tests.log"
  cmake --build "$scratch/fuzz" -j "$jobs" $(for t in "${fuzz_targets[@]}"; do echo --target ${t}_fuzz; done) \
    >"$logs/build-fuzz.log" 2>&1 || die "fuzz build failed, see $logs/build-fuzz.log"
}

# Runs every test; prints "passed" or what failed.
run_tests() {
  local log=$1
  if (cd "$scratch/tests" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1; then
    echo passed
    return
  fi
  local failed
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_/]*\).*/\1/p' "$log" | sort -u | head -n 6 | paste -sd, -)
  echo "caught: $(sed -n 's/^[[:space:]]*[0-9]* - \([a-z_]*\) .*/\1/p' "$log" | paste -sd' ' -)${failed:+ ($failed)}$(grep -m1 -o 'check failed: .*' "$log" | sed 's/^/; /')"
}

# Fuzzes one target for up to $seconds, from its seeds or from nothing;
# prints "not caught" or what caught it.
run_fuzzer() {
  local target=$1 name=$2 start_from=$3 log=$4
  local corpus=$scratch/corpus-$target
  rm -rf "$corpus" && mkdir -p "$corpus"
  [ "$start_from" = seeds ] && cp -r "$src/tests/fuzz/corpus/$target/." "$corpus"
  local start rc=0
  start=$(now)
  "$scratch/fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$scratch/findings/$name-$target-" "$corpus" >"$log" 2>&1 || rc=$?
  local elapsed runs
  elapsed=$(since "$start")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$rc" -eq 0 ]; then
    echo "not caught in $elapsed s ($runs runs)"
    return
  fi
  # libFuzzer runs the empty input and the seeds before it mutates anything.
  local when="while fuzzing"
  grep -q 'INITED' "$log" || when="at start"
  local what
  what=$(grep -m1 -o 'check failed: .*' "$log" || grep -m1 -E 'SUMMARY|ERROR:' "$log" || echo "exit status $rc")
  echo "caught in $elapsed s, $when, after ${runs:-?} runs: $what"
}

# Step 1: the copy, every fault checked against it before anything is built
# (each must change exactly one line), and its two builds: the tests with the
# default compiler, the fuzz targets with clang.
rm -rf "$scratch"
mkdir -p "$src" "$logs" "$scratch/findings"
git -C "$root" archive "$rev" | tar -x -C "$src"
for entry in "${mutants[@]}"; do
  IFS='@' read -r name file script targets <<<"$entry"
  changed=$(sed -e "$script" "$src/$file" | diff "$src/$file" - | grep -c '^>' || true)
  [ "$changed" -eq 1 ] || die "$name: the edit changes $changed lines of $file, not 1 (has the code moved?)"
done
: >"$report"
say "Mutants of $(git -C "$root" rev-parse --short "$rev"), fuzz targets for up to $seconds s each"
cmake -S "$src" -B "$scratch/tests" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_BENCH=OFF \
  >"$logs/configure-tests.log" 2>&1 || die "configure failed, see $logs/configure-tests.log"
CXX=clang++ cmake -S "$src" -B "$scratch/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
  >"$logs/configure-fuzz.log" 2>&1 || die "configure failed, see $logs/configure-fuzz.log"
build

# Step 2: without a fault everything passes, or no finding below means anything.
baseline=$(run_tests "$logs/baseline-tests.log")
[ "$baseline" = passed ] || die "the unchanged copy fails its tests: $baseline"
for t in "${fuzz_targets[@]}"; do
  "$scratch/fuzz/tests/fuzz/${t}_fuzz" -runs=0 "$src/tests/fuzz/corpus/$t" >"$logs/baseline-$t.log" 2>&1 ||
    die "the unchanged copy fails the seeds of $t, see $logs/baseline-$t.log"
done
say "Baseline: the unchanged copy passes its tests and its seeds"

# Step 3: each fault in turn, then the file as it was.
for entry in "${mutants[@]}"; do
  IFS='@' read -r name file script targets <<<"$entry"
  cp "$src/$file" "$scratch/original"
  sed -i -e "$script" "$src/$file"
  changed=$(diff "$scratch/original" "$src/$file" | grep -c '^>' || true)
  [ "$changed" -eq 1 ] || die "$name: the edit changed $changed lines of $file, not 1 (has the code moved?)"
  say ""
  say "$name ($file: $(diff "$scratch/original" "$src/$file" | sed -n 's/^> *//p'))"
  build
  start=$(now)
  result=$(run_tests "$logs/$name-tests.log")
  say "  tests: $result ($(since "$start") s for the whole run)"
  for t in $targets; do
    result=$(run_fuzzer "$t" "$name" seeds "$logs/$name-$t.log")
    say "  $t from its seeds: $result"
    # A seed that catches the fault is a regression test; whether the fuzzer
    # finds it on its own is a separate question.
    if [[ $result == caught*"at start"* ]]; then
      say "  $t from nothing: $(run_fuzzer "$t" "$name" nothing "$logs/$name-$t-from-nothing.log")"
    fi
  done
  cp "$scratch/original" "$src/$file"
done
say ""
say "Report in $report"

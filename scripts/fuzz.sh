#!/usr/bin/env bash
# Fuzzes the decoders of untrusted input with libFuzzer. Builds the fuzz preset (clang 14,
# ASan+UBSan; needs clang-14 and libclang-rt-14-dev) and runs each target for SECONDS (600 by
# default), one after another, at low priority, starting from its committed corpus
# fuzz/corpus/<target>/. New interesting inputs go to build/fuzz/work/<target>/, crashes and
# other findings to build/fuzz/findings/<target>/. With --merge-into-corpus the new inputs that
# add coverage are merged into the committed corpus afterwards. Prints executions, coverage and
# findings per target; exits non-zero when a target found something.
#
#   scripts/fuzz.sh [--merge-into-corpus] [SECONDS] [TARGET...]
#   targets: host_event companion_message host_args image_decode image_cache
#
# The preset leaves out UBSan's function check (clang 14 cannot emit it for coroutines) and
# ignores the GCC-only warning options of the project. The system's image and JSON libraries are
# not instrumented: coverage counts the plugin's own code only.
set -euo pipefail
cd "$(dirname "$0")/.."

merge=false
if [ "${1:-}" = "--merge-into-corpus" ]; then
  merge=true
  shift
fi
seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(host_event companion_message host_args image_decode image_cache)
fi

# Longest input per target: frames and argument lines of a few KiB; images large enough for
# several chunks or segments.
declare -A max_len=(
  [host_event]=4096 [companion_message]=4096 [host_args]=2048 [image_decode]=16384
  [image_cache]=4096
)
for t in "${targets[@]}"; do
  if [ -z "${max_len[$t]:-}" ]; then
    echo "fuzz: unknown target $t" >&2
    exit 2
  fi
done

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: needs clang++-14 with libFuzzer (Debian: clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset fuzz >/dev/null
nice -n 10 cmake --build build/fuzz -j 2 --target "${targets[@]/#/fuzz_}"

root=$PWD
summary=()
found=false
for t in "${targets[@]}"; do
  work=build/fuzz/work/$t
  findings=build/fuzz/findings/$t
  log=build/fuzz/work/$t.log
  mkdir -p "$work" "$findings"
  args=(-max_len="${max_len[$t]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560
        -print_final_stats=1 -artifact_prefix="$root/$findings/")
  if [ -f "fuzz/dict/$t.dict" ]; then args+=(-dict="$root/fuzz/dict/$t.dict"); fi
  echo "== $t: ${seconds}s (log: $log)"
  touch "$log.start"
  status=0
  (cd "$work" && nice -n 10 "$root/build/fuzz/fuzz/fuzz_$t" "${args[@]}" . "$root/fuzz/corpus/$t") \
    >"$log" 2>&1 || status=$?
  if $merge; then
    nice -n 10 "build/fuzz/fuzz/fuzz_$t" -merge=1 -max_len="${max_len[$t]}" "fuzz/corpus/$t" "$work" \
      >>"$log" 2>&1
  fi

  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  progress=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$progress" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$progress" | grep -o '[0-9]*' || true)
  artifacts=$(find "$findings" -type f -newer "$log.start" 2>/dev/null | sort || true)
  line="$t: ${runs:-?} executions, cov ${cov:-?} ft ${ft:-?}, $(find "$work" -type f | wc -l) new inputs"
  if ((status != 0)) || [ -n "$artifacts" ]; then
    found=true
    line+=", FINDING (exit $status): $(grep -m1 -E 'ERROR: |runtime error|check failed' "$log" || true)"
    for a in $artifacts; do line+=$'\n'"    $a"; done
  else
    line+=", no finding"
  fi
  summary+=("$line")
  echo "$line"
done

echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if $found; then exit 1; fi

#!/usr/bin/env bash
# A long fuzzing campaign: every target in turn with scripts/fuzz.sh, each
# with FUZZ_WORKERS forked workers (default 6) for its own share of time,
# under ASan and UBSan. A target that fails does not stop the others. The
# corpora grow in build-fuzz/corpus/ (not committed); the summary, one line
# per target with runs, coverage, features, corpus and findings, goes to
# stdout and to build-fuzz/campaign.txt.
#
#   scripts/fuzz_campaign.sh [SCALE]   SCALE multiplies every share (default 1)
set -uo pipefail
cd "$(dirname "$0")/.."
scale="${1:-1}"
export FUZZ_WORKERS="${FUZZ_WORKERS:-6}"
build_dir="${KORVEL_FUZZ_BUILD_DIR:-build-fuzz}"
# Seconds per target: the conversion targets get the most, the cheap ones
# reach their executions quickly.
shares=(convert:540 pipeline:420 report:300 session:300 line_reader:240 help_loader:180 answers:120 options:60 keys:60)
report="$build_dir/campaign.txt"
mkdir -p "$build_dir"
echo "campaign $(date -u +%FT%TZ), $FUZZ_WORKERS workers, load $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$report"
status=0
for share in "${shares[@]}"; do
  t="${share%%:*}"
  seconds=$(( ${share##*:} * scale ))
  before="$(ls "$build_dir/artifacts/$t" 2>/dev/null | wc -l)"
  line="$(scripts/fuzz.sh "$seconds" "$t" 2>&1 | grep -E "^fuzz $t:" | head -1)"
  [ -n "$line" ] || line="fuzz $t: no result (see $build_dir/fuzz-$t.log)"
  after="$(ls "$build_dir/artifacts/$t" 2>/dev/null | wc -l)"
  case "$line" in *FAILED*|*"no result"*) status=1 ;; esac
  echo "$line; findings: $((after - before))" | tee -a "$report"
done
echo "campaign ended $(date -u +%FT%TZ), load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$report"
exit "$status"

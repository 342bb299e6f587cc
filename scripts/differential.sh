#!/usr/bin/env bash
# Runs two builds of korvel over the same logs with the same options and
# compares everything each run leaves: the output file, the report file,
# stdout, stderr and the exit status. A change that must not alter any
# form's bytes shows "same" on every line.
#
#   scripts/differential.sh OLD_KORVEL NEW_KORVEL [LINES]
#
# LINES (default 200000) sizes the generated realistic log beside the
# examples; 2000000 is the realistic log of the benchmarks. With
# KORVEL_DIFF_OUTPUTS=1 only the files written for the log (its ADIF or
# Cabrillo log) are compared, for a change that rewords the report.
set -euo pipefail
old="$(realpath "$1")"
new="$(realpath "$2")"
lines="${3:-200000}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/logs"
cp "$root"/examples/*.DAT "$work/logs/"
python3 "$root/scripts/gen_log.py" --realistic "$lines" 7 > "$work/logs/realistic.DAT"
printf 'Q1ABC\r\n' > "$work/logs/tiny.DAT"

# One option set a line; words split at spaces.
cases=(
  ""
  "-c CQWW"
  "-C CQWW"
  "-x 54-64:name -x 66-76:f"
  "--comment=TNX -x 54-64:l"
  "--adif3"
  "--adif3 --station-callsign=Q1XYZ --operator=Q1XYZ --my-gridsquare=JO31"
  "--station-callsign=Q1XYZ"
  "--check"
  "--check --adif3"
  "--strict"
  "--report=REPORT"
  "--report=REPORT --adif3"
  "--cabrillo -c CQ-WW-CW --exchange-sent=14 --station-callsign=Q1XYZ"
  "--adif3 -c CQ-WW-CW"
)
differ=0
for log in "$work"/logs/*.DAT; do
  base="$(basename "$log" .DAT)"
  for opts in "${cases[@]}"; do
    for side in old new; do
      d="$work/$side"
      rm -rf "$d" && mkdir -p "$d"
      cp "$log" "$d/"
      bin="$old"; [ "$side" = new ] && bin="$new"
      # shellcheck disable=SC2086
      (cd "$d" && "$bin" -q ${opts//REPORT/$d/report.txt} "$base" >stdout 2>stderr < /dev/null; echo $? > status) || true
      # Names of the working directory differ between the sides.
      sed -i "s#$d#DIR#g" "$d/stdout" "$d/stderr" 2>/dev/null || true
      [ -f "$d/report.txt" ] && sed -i "s#$d#DIR#g" "$d/report.txt"
      # The ADIF 3 header's time of creation is the clock's.
      for f in "$d"/*.ADI "$d"/stdout; do
        [ -f "$f" ] && sed -i 's#<created_timestamp:15>[0-9]\{8\} [0-9]\{6\}#<created_timestamp:15>WHEN#' "$f"
      done
    done
    if [ "${KORVEL_DIFF_OUTPUTS:-0}" = 1 ]; then
      rm -f "$work"/old/{stdout,stderr,status,report.txt} "$work"/new/{stdout,stderr,status,report.txt}
    fi
    if diff -r "$work/old" "$work/new" >/dev/null; then
      echo "same    $base ${opts:-(default)}"
    else
      echo "DIFFER  $base ${opts:-(default)}"
      diff -r "$work/old" "$work/new" | head -8 | sed 's/^/        /'  || true
      differ=1
    fi
  done
done
exit "$differ"

# The step machinery of scripts/test: timing, counting tests, running jobs side by side.
# Sourced; expects $logs (a folder for logs and counts).

failed_steps=0

# cpu_seconds PID: the processor time (user and system) of the shell PID and of every process it
# has waited for.
cpu_seconds() {
  local stat
  read -r stat < "/proc/$1/stat"
  set -- ${stat##*) }
  echo $(((${12} + ${13} + ${14} + ${15}) / $(getconf CLK_TCK)))
}

# timed NAME COMMAND...: runs a step and keeps its time and the processor time it took for the
# summary (also from a step run in the background). The step runs in a shell of its own, so that
# only its own processes count towards its processor time.
timed() {
  local name="$1" start=$SECONDS rc cpu_file="$logs/cpu-$BASHPID"
  shift
  echo "== $name"
  ("$@"; rc=$?; cpu_seconds "$BASHPID" > "$cpu_file"; exit "$rc")
  rc=$?
  printf '%-16s %3d min %02d s   CPU %6d s%s\n' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)) \
    "$(cat "$cpu_file" 2>/dev/null || echo 0)" "$([ "$rc" -eq 0 ] || echo '   FAILED')" >> "$logs/times"
  rm -f "$cpu_file"
  echo "== $name done"
  [ "$rc" -eq 0 ] || failed_steps=1
  return "$rc"
}

# read_selection ARGUMENT...: whether the ctest arguments select tests, and the pattern of -R,
# which also names the fuzz targets to run.
selecting=0
fuzz_pattern=""
read_selection() {
  while [ $# -gt 0 ]; do
    case "$1" in
      -R | --tests-regex) selecting=1 fuzz_pattern="${2:-}"; shift ;;
      --tests-regex=*) selecting=1 fuzz_pattern="${1#*=}" ;;
      -E | -L | -LE | -I | -U | --exclude-regex* | --label-regex* | --label-exclude* | --tests-information* | --union)
        selecting=1 ;;
    esac
    shift
  done
}

# list_selection ARGUMENT...: once the programs are built, the suites the ctest arguments select,
# one "PROGRAM SUITE" line each, into $logs/selected.
list_selection() {
  [ "$selecting" -eq 1 ] || return 0
  (cd "$build" && ctest -N "$@") | sed -nE 's/^ *Test +#[0-9]+: ([^: ]+):([^ ]+)$/\1 \2/p' > "$logs/selected"
  echo "selected: $(wc -l < "$logs/selected") suites"
}

# selection_filter PROGRAM [SUITE...]: the gtest filter of PROGRAM's suites that the selection
# names, among SUITE... when they are given ("*" for all when nothing is selected and no SUITE is
# given); empty when it names none.
selection_filter() {
  local program="$1"
  shift
  if [ "$selecting" -eq 0 ]; then
    [ $# -gt 0 ] && printf '%s.*\n' "$@" | paste -sd: || echo '*'
    return
  fi
  awk -v program="$program" -v among=" $* " '$1 == program && (among == "  " || index(among, " " $2 " ")) {
      printf "%s%s.*", (n++ ? ":" : ""), $2 } END { if (n) print "" }' "$logs/selected"
}

# selected_fuzz_targets TARGET...: the targets to run: all without a selection, else those whose
# name the -R pattern matches.
selected_fuzz_targets() {
  [ $# -gt 0 ] || return 0
  if [ "$selecting" -eq 0 ]; then printf '%s\n' "$@"
  elif [ -n "$fuzz_pattern" ]; then printf '%s\n' "$@" | grep -E -- "$fuzz_pattern"
  fi
  return 0
}

# count_tests PASSED FAILED: adds to the totals of the last line (safe from jobs run side by side).
count_tests() {
  echo "$1 $2" >> "$logs/counts"
}

# run_gtest LOG PROGRAM ARGS...: runs a test program briefly into LOG, counts its tests, and
# prints a line, or the failures when it fails. A program that dies before its summary counts as
# one failure.
run_gtest() {
  local log="$1" start=$SECONDS rc passed failed
  shift
  "$@" --gtest_brief=1 > "$log" 2>&1
  rc=$?
  passed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$log" | head -1)
  failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' "$log" | head -1)
  passed=${passed:-0} failed=${failed:-0}
  [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
  count_tests "$passed" "$failed"
  echo "$(basename "$log" .log): $passed passed, $failed failed in $((SECONDS - start)) s"
  [ "$rc" -eq 0 ] || { grep -vE '^\[ +OK +\]' "$log" | tail -60; echo "(whole log: $log)"; }
  return "$rc"
}

# count_suite_results XML_FOLDER CTEST_LOG: counts the tests of the suites ctest ran (one process a
# suite, each leaving its XML result). A suite that failed without a failing test (it crashed, or
# a sanitizer stopped it) counts as one failure.
count_suite_results() {
  local folder="$1" log="$2" passed=0 failed=0 tests failures disabled name xml
  for xml in "$folder"/*.xml; do
    [ -f "$xml" ] || continue
    read -r tests failures disabled < <(sed -nE 's/^<testsuites tests="([0-9]+)" failures="([0-9]+)" disabled="([0-9]+)".*/\1 \2 \3/p' "$xml")
    passed=$((passed + ${tests:-0} - ${failures:-0} - ${disabled:-0}))
    failed=$((failed + ${failures:-0}))
  done
  while read -r name; do
    xml="$folder/$(echo "${name/:/.}" | tr / -).xml"
    grep -qE '^<testsuites tests="[0-9]+" failures="[1-9]' "$xml" 2>/dev/null || failed=$((failed + 1))
  done < <(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*/\1/p')
  [ "$passed" -gt 0 ] || [ "$failed" -gt 0 ] || failed=1
  count_tests "$passed" "$failed"
}

# in_pool LIMIT FUNCTION ITEM...: runs FUNCTION ITEM for every item, at most LIMIT at once; fails
# when any failed. A subshell of its own, so that it waits only for its own jobs.
in_pool() (
  local limit="$1" fn="$2" running=0 rc=0
  shift 2
  for item in "$@"; do
    if [ "$running" -ge "$limit" ]; then
      wait -n || rc=1
      running=$((running - 1))
    fi
    "$fn" "$item" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || rc=1
    running=$((running - 1))
  done
  return "$rc"
)

# longest_first PROGRAM...: the test programs, longest first, so the long ones do not start last.
# A program's length is the sum of its suites' times in the ctest run just made (ctest names them
# PROGRAM:Suite), less the start of a process each (its quickest suite), which one process of all
# its tests pays once.
longest_first() {
  local costs="$build/Testing/Temporary/CTestCostData.txt"
  for name in "$@"; do
    awk -v name="$name" '$0 == "---" { exit }
      index($1, name ":") == 1 { t = $NF; total += t; count++; if (count == 1 || t < quickest) quickest = t }
      END { printf "%d %s\n", total - count * quickest, name }' "$costs"
  done | sort -rn | cut -d' ' -f2
}

# with_xvfb COMMAND...: runs the command with DISPLAY on a private Xvfb that does not reset.
with_xvfb() {
  local fifo="$logs/xvfb-display" display rc
  rm -f "$fifo" && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3> "$fifo" 2> "$logs/xvfb.log" &
  local server=$!
  read -r display < "$fifo" || { echo "Xvfb did not start:"; cat "$logs/xvfb.log"; return 1; }
  DISPLAY=":$display" "$@"
  rc=$?
  kill "$server" && wait "$server" 2>/dev/null
  return "$rc"
}

# finish: the time of every step and the count of every test, then the exit status.
finish() {
  local passed failed shell=$BASHPID
  echo
  cat "$logs/times"
  printf '%-16s %3d min %02d s   CPU %6d s\n' total $((SECONDS / 60)) $((SECONDS % 60)) "$(cpu_seconds "$shell")"
  passed=$(awk '{s += $1} END {print s + 0}' "$logs/counts" 2>/dev/null || echo 0)
  failed=$(awk '{s += $2} END {print s + 0}' "$logs/counts" 2>/dev/null || echo 0)
  echo "$passed passed, $failed failed"
  [ "$failed_steps" -eq 0 ] && [ "$failed" -eq 0 ]
  exit $?
}

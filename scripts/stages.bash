# Sourced by scripts/test and scripts/fuzz: each stage prints its time when it ends
# ("== build: 4m12s"), and the times and the summaries of the test passes are kept
# in one folder for the whole run, so the last lines can repeat them.
if [[ -z "${QV_STAGE_DIR:-}" ]]; then
  QV_STAGE_DIR="$(mktemp -d "${TMPDIR:-/tmp}/qvstages.XXXXXX")"
  export QV_STAGE_DIR
  qv_stage_owner=1
fi

# stage NAME COMMAND...: runs the command and prints its time, also when it fails.
stage() {
  local name="$1" start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  local s=$((SECONDS - start))
  printf '== %s: %dm%02ds%s\n' "$name" $((s / 60)) $((s % 60)) \
    "$( ((rc)) && echo " (failed, exit $rc)")" | tee -a "$QV_STAGE_DIR/times"
  return "$rc"
}

# ctest_pass NAME DIR CTEST-ARGS...: ctest in DIR, its output kept for the recap.
ctest_pass() {
  local name="$1" dir="$2"
  shift 2
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@") 2>&1 |
    tee "$QV_STAGE_DIR/ctest-$(printf '%02d' "$(ls "$QV_STAGE_DIR" | grep -c '^ctest-')")-$name"
}

# failed_tails FILE: the last lines each failed test printed, from ctest's output
# (--output-on-failure prints them right after the test's result line).
failed_tails() {
  awk '
    /^ *Start +[0-9]+:/ || /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
      if (n) { flush() }
      if ($0 ~ /Test +#[0-9]+:.*\*\*\*/) { name = $0; n = 0; keep = 1 }
      else keep = 0
      next
    }
    /^The following tests FAILED:/ { if (n) flush(); keep = 0 }
    keep { buf[n++ % 40] = $0 }
    function flush(  i, s) {
      print "---- " name
      s = n > 40 ? n - 40 : 0
      for (i = s; i < n; i++) print buf[i % 40]
      n = 0; keep = 0
    }
    END { if (n) flush() }
  ' "$1"
}

# The stage times, then each test pass's summary lines, as the run's last lines;
# a failed test is named there with the end of its output, since a CI page may
# show only the run's last lines.
stage_recap() {
  echo "== stage times"
  cat "$QV_STAGE_DIR/times"
  for f in "$QV_STAGE_DIR"/ctest-*; do
    [[ -f "$f" ]] || continue
    echo "== ${f##*/ctest-??-}"
    grep -E 'tests passed|tests failed|Total Test time' "$f" || true
    if grep -q '^The following tests FAILED:' "$f"; then
      failed_tails "$f" | cut -c1-300
      sed -n '/^The following tests FAILED:/,/^[^[:space:]]/p' "$f" | grep -E '^[[:space:]]' || true
    fi
  done
}

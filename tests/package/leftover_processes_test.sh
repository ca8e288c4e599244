#!/usr/bin/env bash
# scripts/leftover-processes, which ends scripts/test: a process carrying the run's mark is listed,
# killed with --end (and the exit status says so), a process without the mark and the checker's
# own ancestors (this script carries the mark too) are never listed.
#
# Usage: leftover_processes_test.sh SOURCE_DIR
set -euo pipefail
checker=$1/scripts/leftover-processes
fail() { echo "FAIL: $*" >&2; exit 1; }

mark="leftover-test-$$-$RANDOM"
export QUILLET_TEST_RUN=$mark
QUILLET_TEST_RUN=$mark sleep 300 & marked=$!
QUILLET_TEST_RUN=other sleep 300 & unmarked=$!
# Both sleeps end with this script whatever happens.
trap 'kill "$marked" "$unmarked" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
# The marked sleep is listed once it runs (its environment is readable after exec).
listed=
for _ in $(seq 1 100); do
  listed=$(python3 "$checker" "$mark")
  grep -q "^$marked sleep 300$" <<<"$listed" && break
  sleep 0.05
done
[ "$listed" = "$marked sleep 300" ] || fail "listed: '$listed'"
echo "ok: the marked process is listed, nothing else (not this script, not the unmarked one)"

status=0
python3 "$checker" "$mark" --end >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "--end with a leftover exited $status"
ended=0
wait "$marked" || ended=$?
[ "$ended" -eq 137 ] || fail "the leftover was not killed: $ended"
kill -0 "$unmarked" || fail "the unmarked process was touched"
[ -z "$(python3 "$checker" "$mark" --end)" ] || fail "still listed after --end"
echo "ok: --end kills it and fails; afterwards nothing is left"

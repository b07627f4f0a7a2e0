#!/usr/bin/env bash
# Runs one shard of a test suite under valgrind and, when it fails, prints what
# failed instead of the whole shard's output: the failing tests' messages,
# valgrind's reports and the output's last lines. A shard prints thousands of
# lines, and a CI log shows only its start and end.
# Usage: valgrind-shard.sh <time limit in seconds> <test binary> [args...]
set -uo pipefail
limit="$1"
shift
work="$(mktemp -d /tmp/quillmoss-shard-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Its own limit, under CTest's, so that a shard that hangs still says where.
timeout --kill-after=10 "$limit" \
  valgrind --error-exitcode=99 --leak-check=no --track-origins=no --quiet \
  "$@" --gtest_output="json:$work/results.json" >"$work/output.log" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  exit 0
fi

echo "exit status $status$([ "$status" -eq 124 ] && echo ": the shard ran out of its ${limit} s")"
if grep -q '^==[0-9]*==' "$work/output.log"; then
  echo "--- valgrind's reports, each under the test it came in"
  awk '/^\[ RUN /{run=$0; told=0} /^==[0-9]+==/{if(!told){print run; told=1} print; if(++n==200) exit}' "$work/output.log"
fi
if [ -s "$work/results.json" ]; then
  echo "--- failed tests"
  python3 - "$work/results.json" <<'EOF'
import json, sys
for suite in json.load(open(sys.argv[1])).get("testsuites", []):
    for test in suite.get("testsuite", []):
        for failure in test.get("failures", []):
            print(f"{suite['name']}.{test['name']}:")
            print("  " + failure.get("failure", "").replace("\n", "\n  "))
EOF
fi
echo "--- the output's last lines"
tail -n 40 "$work/output.log"
exit "$status"

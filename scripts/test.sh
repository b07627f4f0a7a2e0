#!/usr/bin/env bash
# Checks the sources, installs what is missing, builds everything (benchmarks
# included) and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLMOSS_BUILD_DIR:-$here/build}"
# Two jobs a core: the build and the tests wait on the disk and on one another
# at times, and on a machine that runs other work too they get a fairer share.
jobs="$(( $(nproc) * 2 ))"

# The source checks come first: they take a second and fail the run as a test would.
# No include runs against the layer order; no store shows a JSON type; no
# coroutine returns an object that outlives it.
python3 "$here/scripts/check-layers.py" "$here/src" --quiet
python3 "$here/scripts/check-store-api.py" "$here/src/providers"
python3 "$here/scripts/check-co-return.py" --self-test
python3 "$here/scripts/check-co-return.py" "$here/src" "$here/tools" "$here/tests" "$here/bench"

bash "$here/scripts/install-deps.sh"
# -g1 keeps the line tables valgrind's reports need and makes objects and links far smaller.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$jobs"

# Tests run against a private D-Bus session with an unlocked keyring, so the
# secret-store tests use a real Secret Service and nothing touches the user's own.
exec bash "$here/scripts/with-test-session.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

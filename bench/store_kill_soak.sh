#!/usr/bin/env bash
# The store's kill test at soak length: a writer of one-field transactions on a
# 20,000-member document killed with SIGKILL 1,000 times (QV_KILL_ROUNDS to
# change it); after each kill the document must load and hold every transaction
# whose tx had returned. Prints the count at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
[[ -x "$build/bin/test_store_kill" ]] || "$root/scripts/build"
QV_KILL_ROUNDS="${QV_KILL_ROUNDS:-1000}" "$build/bin/test_store_kill" --gtest_brief=1

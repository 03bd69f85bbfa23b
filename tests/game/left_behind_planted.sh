#!/usr/bin/env bash
# left_behind_planted.sh GAME_TESTS
#
# The left-behind check on tests with leftovers planted in them
# (left_behind_planted_test.cpp): each planted test fails naming what it
# left, and the tidy one passes.
set -uo pipefail
out=$("$1" --gtest_also_run_disabled_tests --gtest_filter='LeftBehindPlanted.DISABLED_*' 2>&1)
status=$?
faults=0
expect() {
  if ! grep -qF -- "$1" <<<"$out"; then echo "expected: $1"; faults=1; fi
}
refuse() {
  if grep -qF -- "$1" <<<"$out"; then echo "not expected: $1"; faults=1; fi
}
# A node holds the director's scheduler, action manager and event
# dispatcher: kept past the director, it keeps them too.
expect "the test left behind 4 objects it made: 1 engine::ActionManager, 1 engine::EventDispatcher, 1 engine::Node, 1 engine::Scheduler"
expect "the test left behind 5 objects it made: 1 engine::ActionManager, 1 engine::EventDispatcher, 1 engine::Node, 1 engine::Scene, 1 engine::Scheduler"
expect "[  FAILED  ] LeftBehindPlanted.DISABLED_ANodeKeptByAStatic"
expect "[  FAILED  ] LeftBehindPlanted.DISABLED_ASceneKeptPastItsDirector"
refuse "[  FAILED  ] LeftBehindPlanted.DISABLED_TidyWithAProcessWideInstance"
if [ "$status" -eq 0 ]; then echo "expected the planted tests to fail"; faults=1; fi
if [ "$faults" -ne 0 ]; then
  echo "$out"
  exit 1
fi
echo "the planted leftovers were named, and only they"

#!/bin/bash
# The programs' modules (platform/modules.h) fit their programs: every symbol a module takes from outside is
# defined by the program it loads into or by a library of either. A module that does not fit
# would fail only when its window first opens.
# Usage: modules.sh PROGRAM MODULE [PROGRAM MODULE ...]
set -u
status=0
defined() { # the dynamic symbols the objects define, without their versions
  nm -D --defined-only "$@" 2>/dev/null | awk 'NF == 3 {print $3}' | sed 's/@.*//'
}
libraries() {
  ldd "$1" | awk '/=> \//{print $3}'
}
while [ $# -ge 2 ]; do
  program=$1 module=$2
  shift 2
  have=$(mktemp)
  # shellcheck disable=SC2046 # one library path a word
  defined "$program" $({ libraries "$program"; libraries "$module"; } | sort -u) | sort -u >"$have"
  # Weak references (w, v) may stay unresolved.
  missing=$(nm -D --undefined-only "$module" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | sort -u |
    comm -23 - "$have")
  rm -f "$have"
  if [ -n "$missing" ]; then
    echo "FAIL $(basename "$module") does not fit $(basename "$program"); missing:"
    c++filt <<<"$missing" | sed 's/^/  /'
    status=1
  else
    echo "ok   $(basename "$module") fits $(basename "$program")"
  fi
done
exit $status

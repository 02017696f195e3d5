#!/usr/bin/env bash
# Texts held by tasks across waits on a small channel, tasks on both sides
# (bench/race/held_texts and chan_texts), at 15 pool threads: a text freed
# under its holder shows as a changed line or a SIGSEGV. Side by side: the
# plain build, ZYL_OPT_OFF=fiberswitch and handoff as controls, and one copy
# under ZYL_GC_STRESS=1. Before a switched-into task put its slot words back
# ahead of settling the one it left, 29-42% of the plain runs and nearly
# every stressed one went bad, none with the words off; now none do.
# Usage: bench/fiber_race.sh [COPIES] [ROUNDS]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
C="${1:-10}" R="${2:-10}"
for p in held_texts chan_texts; do
  "$ROOT/bench/race_hunt.sh" -c "$C" -r "$R" "$p"
  "$ROOT/bench/race_hunt.sh" -c "$C" -r "$R" -e ZYL_OPT_OFF=fiberswitch "$p" | head -n 1
  "$ROOT/bench/race_hunt.sh" -c "$C" -r "$R" -e ZYL_OPT_OFF=handoff "$p" | head -n 1
  "$ROOT/bench/race_hunt.sh" -c 1 -r "$R" -e ZYL_GC_STRESS=1 "$p" | head -n 1
  "$ROOT/bench/race_hunt.sh" -c 1 -r "$R" -e "ZYL_GC_STRESS=1 ZYL_OPT_OFF=fiberswitch" "$p" | head -n 1
done

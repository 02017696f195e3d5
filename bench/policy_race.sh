#!/usr/bin/env bash
# The access policy under a swapping race: the case run/os/std_allow_swaps
# with its figures. For each file operation, a flipper swaps the file (leaf)
# or its folder (parent) for a link out of the grant while confined children
# call the operation; each row prints the flips, the children (each ends at
# its first denial), their tries, whether anything outside changed and how
# many reads showed what lies there. Usage: bench/policy_race.sh [ZYL_EXE]
# [FILTER [FLIPS [CHILDREN]]] (FILTER keeps the rows that contain it, such
# as "set_mode", or "" for all; FLIPS and CHILDREN raise each row's least
# flips and children above the case's 200 and 35).
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$EXE" build "$ROOT/tests/cases/run/os/std_allow_swaps.zyl" -o "$tmp/swaps"
TMPDIR="$tmp" "$tmp/swaps" figures "${2:-}" ${3:+"$3"} ${4:+"$4"}

mir ../run/memory/match_temps.zyl "$ZYL_ROOT/compiler/rt/native"

# The user's own settings of the toolchain and of its programs (ZYL_ALLOW,
# ZYL_TIMEOUT_MS, ZYL_TEST_SEED, ZYL_SCHEDULE, a trace or a record to
# write, ...) change what a run does and prints, so the tests' runs go
# without them: clean_env unsets every ZYL_ variable but those below, and
# ZYL (another compiler for the commands that run tests).
# Kept: what the runners themselves read, and the settings that must leave
# every output as it is (the pool's size, the switches of the optimiser,
# the collector's stress, the pass checks, the compiler's own threads),
# which a run of the tests under them is there to show.
# The locale is C.UTF-8 (glibc's own): bash and perl (the launcher, the
# runner's tools) warn on the run's standard error of one that is named
# but not installed here, as ssh hands on the user's LANG, and wine takes
# its console's code page from it (a plain C locale loses non-ASCII text).
# Sourced by the case runner, the stress round, the doc samples, the
# launcher's tests and the launcher's selftest (for the unit tests and the
# fuzz round).
CLEAN_ENV_KEPT=" ZYL_ROOT ZYL_EXE ZYL_REAL_EXE ZYL_JOBS ZYL_UPDATE ZYL_TIME_SCALE ZYL_UNIT_LIMIT ZYL_SWEEP
  ZYL_CASE_TARGET ZYL_CASE_CACHE ZYL_CASE_LIMIT ZYL_CASE_CPU ZYL_STRESS_TIMES ZYL_WINE_SERVER_DIR ZYL_CMAKE_FLAGS
  ZYL_FUZZ_CAP ZYL_FUZZ_MEM_MB ZYL_FUZZ_MUTANTS
  ZYL_THREADS ZYL_OPT_OFF ZYL_GC_STRESS ZYL_VERIFY_PASSES ZYL_BUILD_THREADS "
clean_env() {
  local v kept
  # The list spans lines: a name at a line's end is followed by a newline.
  kept=" $(echo $CLEAN_ENV_KEPT) "
  unset ZYL LANGUAGE
  export LANG=C.UTF-8
  for v in $(compgen -e); do
    case "$v" in
      ZYL_*) [[ "$kept" == *" $v "* ]] || unset "$v" ;;
      LC_*) unset "$v" ;;
    esac
  done
}

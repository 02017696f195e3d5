#pragma once
// The settings of one build: the rows of passes.def that ZYL_OPT_OFF names,
// and what instrumentation, explanations, the sanitizer, the schedule and
// the build's own checks ask for. The command reads them once (from_env) at
// its start (read, with the environment's lookup) and hands the record down
// to the build, the lowering, the pipeline and the back end; none of these
// reads the environment. The default value turns nothing off and asks for
// nothing.
//
// The table itself is in switch_words.hpp, which a file that tests a word
// includes: a new row then rebuilds those files, not every file that holds
// the record.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zyl::mir {

// Rows passes.def may hold; switch_words.hpp checks the count.
inline constexpr size_t SWITCH_ROOM = 1024;

enum class Pass : uint8_t;

// A switch word written in the code, checked against the table while the
// compiler is built. The constructor is defined in switch_words.hpp: a file
// that tests a word without it does not compile either.
struct SwitchWord {
    size_t row;
    consteval SwitchWord(const char* word);
};

struct OptSwitches {
    std::bitset<SWITCH_ROOM> off_rows;
    // The verifier runs after every pass (ZYL_VERIFY_PASSES, which selftest sets).
    bool verify_each = false;
    // ZYL_OPT_OFF as written, which the build cache's key holds.
    std::string off_text;
    // ZYL_INSTRUMENT: the events instrumented code records; empty for none.
    std::string instrument;
    // ZYL_INSTRUMENT_SITES: the file the lowering lists the sites in.
    std::string instrument_sites;
    // ZYL_PERF_EXPLAIN: whose remarks are shown; empty for none.
    std::string explain;
    // ZYL_SANITIZE and ZYL_SCHEDULE as written.
    std::string sanitize;
    std::string schedule;
    // Loops may run in parallel: unless ZYL_PARALLEL is "0" or
    // ZYL_DETERMINISTIC is set, and the target can.
    bool auto_parallel = true;
    // The build checks the program first, unless ZYL_BUILD_CHECK is "0".
    bool build_check = true;
    // ZYL_IMAGE_WHY: say why a program gets no start-up image.
    bool image_why = false;
    // ZYL_CHECK_GAPS, present with any value (also empty): every check the
    // command makes names each gap it meets on standard error.
    bool check_gaps = false;
    // ZYL_RUNTIME_STORE: where the build cache keeps the parsed runtime
    // instead of its own folder (the test runner shares one between cases).
    std::string runtime_store_given;
    // Where the runtime's parse is kept between builds; empty parses it every
    // time. The build cache sets it for the builds it stores.
    std::string runtime_store;
    // The threads that optimise and generate functions side by side:
    // ZYL_BUILD_THREADS, else the machine's cores up to 8. The output is
    // the same for any count.
    size_t threads = 1;
    // The platform the code is for, as the runtime's target() and cpu()
    // give it (0 Linux x86-64, 1 Linux AArch64, 2 macOS, 3 Windows; the
    // processor 0 x86-64, 1 AArch64): the lowering then reaches no other
    // platform's code. -1 leaves both to the back end.
    int64_t target_os = -1;
    int64_t target_cpu = -1;

    bool instrumented() const { return !instrument.empty(); }
    bool explaining() const { return !explain.empty(); }
    bool race() const { return sanitize == "race"; }
    bool random_schedule() const { return schedule.rfind("random", 0) == 0; }

    bool off(SwitchWord w) const { return off_rows.test(w.row); }
    bool on(SwitchWord w) const { return !off(w); }
    // Whether the pipeline leaves the pass out: only an optional one can be.
    bool skips(Pass p) const;
    bool none_off() const { return off_rows.none(); }
    // A list split at ","; each entry names a row's word exactly. Words no
    // row gives, such as the names of passes that always run, turn nothing off.
    static OptSwitches parse(const std::string& list);
    // Every setting above from the variables `var` gives (none for unset):
    // a command passes the environment's, once, at its start.
    using Lookup = std::optional<std::string> (*)(const std::string& name);
    static OptSwitches read(Lookup var);
};

// Every word ZYL_OPT_OFF can name whose row keeps the output, joined with ",":
// the list the run cases repeat under.
std::string words_keeping_output();

}  // namespace zyl::mir

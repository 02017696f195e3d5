#pragma once
// The optimisation switches of one build: the rows of passes.def that
// ZYL_OPT_OFF names. The driver reads them once (from_env) and hands the
// record down to the lowering, the pipeline and the back end; nothing else
// reads the environment. The default value turns nothing off.
//
// The table itself is in switch_words.hpp, which a file that tests a word
// includes: a new row then rebuilds those files, not every file that holds
// the record.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zyl::mir {

// Rows passes.def may hold; switch_words.hpp checks the count.
inline constexpr size_t SWITCH_ROOM = 192;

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

    bool off(SwitchWord w) const { return off_rows.test(w.row); }
    bool on(SwitchWord w) const { return !off(w); }
    // Whether the pipeline leaves the pass out: only an optional one can be.
    bool skips(Pass p) const;
    bool none_off() const { return off_rows.none(); }
    // A list split at ","; each entry names a row's word exactly. Words no
    // row gives, such as the names of passes that always run, turn nothing off.
    static OptSwitches parse(const std::string& list);
    // ZYL_OPT_OFF and ZYL_VERIFY_PASSES, read now: only the driver calls it.
    static OptSwitches from_env();
};

// Every word ZYL_OPT_OFF can name whose row keeps the output, joined with ",":
// the list the run cases repeat under.
std::string words_keeping_output();

}  // namespace zyl::mir

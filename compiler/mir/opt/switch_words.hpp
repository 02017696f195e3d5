#pragma once
// The rows of passes.def as constants: the passes, every switch word, and
// the compile-time check of a word the code tests (`opts.off("flat")`).
#include <array>
#include <cstddef>
#include <cstdint>

#include "mir/opt/switches.hpp"

namespace zyl::mir {

enum class PassKind : uint8_t { Func, Program, Module };
enum class Stage : uint8_t { Pipeline, CleanUp };
// Whether a rule holds after the first row of a pass or after its last.
enum class After : uint8_t { First, Last };
// Who tests a word: a pass, the lowering or the back end.
enum class Owner : uint8_t { Pipeline, Lower, Back };
enum class Output : uint8_t { Keeps, Changes };

// The passes, in the order of their rows.
enum class Pass : uint8_t {
#define PASS(name, word, off, kind, stage, entry) name,
#define ORDER(first, then, last, why)
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH
};

struct SwitchRow {
    const char* word;
    Owner owner;
    bool optional;  // ZYL_OPT_OFF can name it
    bool keeps;     // a program prints the same with it off
};

// A row per pass first, so a Pass is also its row's index, holding the
// word that leaves it out ("" for none); then the strategy switches. A
// word several passes share is the row of the first.
inline constexpr SwitchRow SWITCH_ROWS[] = {
#define PASS(name, word, off, kind, stage, entry) {off, Owner::Pipeline, off[0] != 0, true},
#define ORDER(first, then, last, why)
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH
#define PASS(name, word, off, kind, stage, entry)
#define SWITCH(name, word, owner, keeps) {word, Owner::owner, true, Output::keeps == Output::Keeps},
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH
};
inline constexpr size_t SWITCH_COUNT = sizeof(SWITCH_ROWS) / sizeof(SWITCH_ROWS[0]);
static_assert(SWITCH_COUNT <= SWITCH_ROOM, "passes.def: more rows than SWITCH_ROOM");
inline constexpr size_t PASS_COUNT = 0
#define PASS(name, word, off, kind, stage, entry) +1
#define ORDER(first, then, last, why)
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH
    ;

constexpr bool same_word(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The row of a word ZYL_OPT_OFF can name, or -1.
constexpr int64_t switch_index(const char* word) {
    for (size_t k = 0; k < SWITCH_COUNT; ++k)
        if (SWITCH_ROWS[k].optional && same_word(SWITCH_ROWS[k].word, word)) return int64_t(k);
    return -1;
}

// Per pass, the row of the word that leaves it out, or -1.
inline constexpr auto PASS_WORD_ROW = [] {
    std::array<int16_t, PASS_COUNT> t{};
    for (size_t k = 0; k < PASS_COUNT; ++k) t[k] = int16_t(switch_index(SWITCH_ROWS[k].word));
    return t;
}();

// Never defined: a compile-time call to it is the error for a word that no
// row of passes.def gives.
void no_row_in_passes_def_for_this_switch_word();

consteval size_t switch_row_of(const char* word) {
    int64_t k = switch_index(word);
    if (k < 0) no_row_in_passes_def_for_this_switch_word();
    return size_t(k);
}

consteval SwitchWord::SwitchWord(const char* word) : row(switch_row_of(word)) {}

}  // namespace zyl::mir

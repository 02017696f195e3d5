#pragma once
// The rows of passes.def as constants: the passes, every switch word, and
// the compile-time check of a word the code tests (`opts.off("flat")`).
#include <cstddef>
#include <cstdint>

#include "mir/opt/switches.hpp"

namespace zyl::mir {

enum class PassKind : uint8_t { Func, Module };
enum class Need : uint8_t { Required, Optional };
// Who tests a word: the pipeline (a pass row), the lowering or the back end.
enum class Owner : uint8_t { Pipeline, Lower, Back };
enum class Output : uint8_t { Keeps, Changes };

// The passes, in the order of their rows.
enum class Pass : uint8_t {
#define PASS(name, word, kind, need, entry) name,
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH
};

struct SwitchRow {
    const char* word;
    Owner owner;
    bool optional;  // ZYL_OPT_OFF can name it
    bool keeps;     // a program prints the same with it off
};

// The pass rows first, so a Pass is also its row's index; then the
// strategy switches.
inline constexpr SwitchRow SWITCH_ROWS[] = {
#define PASS(name, word, kind, need, entry) {word, Owner::Pipeline, Need::need == Need::Optional, true},
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH
#define PASS(name, word, kind, need, entry)
#define SWITCH(name, word, owner, keeps) {word, Owner::owner, true, Output::keeps == Output::Keeps},
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH
};
inline constexpr size_t SWITCH_COUNT = sizeof(SWITCH_ROWS) / sizeof(SWITCH_ROWS[0]);
static_assert(SWITCH_COUNT <= SWITCH_ROOM, "passes.def: more rows than SWITCH_ROOM");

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

// Never defined: a compile-time call to it is the error for a word that no
// row of passes.def gives (or that names a required pass).
void no_row_in_passes_def_for_this_switch_word();

consteval size_t switch_row_of(const char* word) {
    int64_t k = switch_index(word);
    if (k < 0) no_row_in_passes_def_for_this_switch_word();
    return size_t(k);
}

consteval SwitchWord::SwitchWord(const char* word) : row(switch_row_of(word)) {}

}  // namespace zyl::mir

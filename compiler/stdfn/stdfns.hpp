#pragma once
// The table of standard functions (stdfns.def) and the pieces of its type
// and effect texts that the checker and the lowering both read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyl::stdfn {

// How the checker types a call of the row.
enum class Typing : uint8_t { Sig, Own, NotFn };
// How the lowering turns a call of the row into MIR.
enum class Lowering : uint8_t { Row, Declared, Other };
// What a call of the row does under the "record" mode (stdfns.def says
// what each word means).
enum class Recorded : uint8_t { No, Guard, Wrap, Unit, Opt, Str, Text };

struct Row {
    const char* module;
    const char* name;
    const char* params;   // "none" for no parameters
    const char* result;   // "T ! E", "! E", "no value", ...
    const char* effects;  // "" for none, "unlisted" when the table doesn't know
    const char* entry;    // "rt.x", or "" when there is none
    Typing typing;
    Lowering lowering;
    int64_t optional;
    Recorded recorded;
    bool later = false;   // the runtime has no `entry` yet
};

// Every row, in the order of stdfns.def.
const std::vector<Row>& ROWS();
// The row of module.name, or null.
const Row* find(std::string_view module, std::string_view name);

// The parts of a list written "a, b", split at commas outside brackets.
std::vector<std::string> top_parts(std::string_view list);
// The parameter types of a row ("none" is no parameter).
std::vector<std::string> param_texts(const Row& r);
// The parameter names of a row whose parameters are written "name type"
// (a module the build reads from its source, so that a call may label its
// arguments as the source does); empty when the row names them not.
std::vector<std::string> param_names(const Row& r);

// A result text taken apart at its `!`: "str ! fs.IoError" is ok "str" and
// error "fs.IoError"; "! fs.IoError" has an empty ok; "str" no error.
struct ResultText {
    std::string ok;
    std::string error;
    bool fails = false;
};
ResultText result_text(std::string_view text);

// Whether the effect table lists the row; a row it doesn't may do anything.
bool effects_listed(const Row& r);
// The effects of a listed row, in the row's order.
std::vector<std::string> effect_names(const Row& r);

// Whether the entry takes the call's site as its last argument: one that
// fails, or one that may end the program on its own (a signal name it
// doesn't take, a working directory gone, standard input that can't be
// read), so that its trap names the call.
bool takes_site(const Row& r);
bool traps_at_site(std::string_view entry);
// The runtime's wrappers of the rows whose recorded column names a shape,
// as runtime source: `fn rec_x` for entry `rt.x`, in the order of the rows.
std::string recorded_wrappers();

}  // namespace zyl::stdfn

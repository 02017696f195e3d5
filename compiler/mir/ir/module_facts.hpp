#pragma once
// Facts about a module that the back ends read: display names of functions,
// the texts of trap reports and the number of global words in use.
#include <cstdint>
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// The name without a "$" suffix of a generated copy, a trailing ".seq"
// and bracketed parts.
std::string plain_name(const std::string& name);
// A function as a trap's frame line names it: "name(..)", or "name()"
// when it takes no parameters; a module constant computed where it is used
// (the site's function made by `const_frame_func`) by its bare name.
std::string frame_name(const std::string& fn, bool params);
std::string const_frame_func(const std::string& key);
// The texts a trap report prints around its message, made alike by the
// lowering and the image tables: the head "PATH:LINE:COL: trap[RULE]: ",
// which stops after "trap[" without a rule, and a frame line
// "  at [PATH:]LINE:COL in FRAME\n", whose path is empty for the program's
// first file.
std::string trap_head(const std::string& path, int64_t line, int64_t col, const std::string& rule);
std::string trap_frame(const std::string& path, int64_t line, int64_t col, const std::string& frame);
// The runtime's own global words, 0 to RUNTIME_WORDS - 1; the program's
// slots (module constants, shared enum values, memo tables) follow them.
// A runtime that needs another word raises this: the lowering refuses a
// runtime word at or past it.
inline constexpr int64_t RUNTIME_WORDS = 84;
// The global words an image of the module holds: the runtime's, then up to
// the highest constant "global" index; every back end sizes its globals
// area by it and refuses an index past it.
int64_t globals_used(const Module& m);
// Why a constant "global" index of the function lies outside an area of
// `words` words; empty when none does.
std::string global_outside(const Func& f, int64_t words);

}  // namespace zyl::mir

#pragma once
// Optional results of one word through a cell of the caller's frame: the
// "$out" clones of functions that return fresh boxes, the calls that use
// them, and the unboxing of optional block parameters that such calls and
// boxes feed. A boxed optional is 0 for none, else the address of a word
// holding the payload; a cell's address has the same shape.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

// The most calls one function gets cells for.
inline constexpr int64_t OB_MAX_CELLS = 12;

using NameSet = std::set<std::string>;
using ClassMap = std::map<std::string, int64_t>;

// Payload class of a type: 1 an optional of a word (Int, Bool, Char, a
// sized integer), 2 of a float, 0 anything else.
int64_t oq_class(const Ty& t);
// Class of a boxing entry: 1 "rt.box" and "rt.box_bool", 2 "rt.boxf".
int64_t ob_box(const std::string& callee);
// Per value id: operand positions and terminator reads that name it.
Ids ob_counts(const Func& f);
// The index in block b of the instruction whose result b returns (or
// passes straight to a returning block) and nothing else uses, or -1.
int64_t ob_result_at(const Func& f, int64_t b, const Ids& counts);

bool oq_site(const Inst& i, const NameSet& strict);
bool oq_strict(const Func& f, const NameSet& strict);
bool oq_split(Func& f, const ClassMap& classes);
void oq_sweep(Func& f);
int64_t oq_val(Func& f, const Ty& t);

bool ob_site(const Inst& i, const NameSet& conv);
int64_t ob_sites(const Func& f, const NameSet& conv);
Func ob_clone(const Func& f, const NameSet& conv);
bool ob_calls(Func& f, const NameSet& conv);
void ob_used(const Func& f, NameSet& used);
// The functions split on copies, side by side on `threads` threads.
void ob_split_all(Module& m, const NameSet& conv, size_t threads = 1);

}  // namespace zyl::mir

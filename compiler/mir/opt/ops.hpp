#pragma once
// Opcode tests of the clean-up passes, kept together so the passes read no
// opcode text of their own.
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::mir::ops {

inline bool is(const Inst& i, const char* op) { return i.op == op; }

inline bool is_const(const Inst& i) { return is(i, "const"); }
inline bool is_fconst(const Inst& i) { return is(i, "fconst"); }
inline bool is_not(const Inst& i) { return is(i, "not"); }
inline bool is_call(const Inst& i) { return is(i, "call"); }
inline bool is_rem(const Inst& i) { return is(i, "rem"); }
inline bool is_div_or_rem(const Inst& i) { return is(i, "div") || is(i, "rem"); }
inline bool is_eq_or_ne(const Inst& i) { return is(i, "eq") || is(i, "ne"); }
inline bool is_add(const Inst& i) { return is(i, "add"); }
inline bool is_sub(const Inst& i) { return is(i, "sub"); }

// Length and capacity change while the list is used, so equal texts need
// not give equal values.
inline bool reads_list_size(const Inst& i) { return is(i, "len") || is(i, "cap"); }

// Operations that may trap at their site yet still compute a function of
// their operands, so a dominated copy can reuse the first result.
inline bool traps_but_shares(const Inst& i) {
    return is(i, "add") || is(i, "sub") || is(i, "mul") || is(i, "div") || is(i, "rem") ||
           is(i, "neg") || is(i, "shl") || is(i, "shr") || is(i, "ftoi");
}

// The signed integer comparisons whose edges can bound a value.
enum class Cmp { None, Lt, Gt, Le, Ge };
inline Cmp int_cmp(const Inst& i) {
    if (is(i, "lt")) return Cmp::Lt;
    if (is(i, "gt")) return Cmp::Gt;
    if (is(i, "le")) return Cmp::Le;
    if (is(i, "ge")) return Cmp::Ge;
    return Cmp::None;
}

}  // namespace zyl::mir::ops

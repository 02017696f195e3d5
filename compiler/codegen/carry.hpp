#pragma once
// Instructions the back ends emit as one: the high and low words of one
// unsigned product from one wide multiply, and the carry or borrow of an
// add or subtract read from the flags it set, then added in by the
// machine's add of the carry flag.
#include <cstdint>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::codegen {

// Within each block: a product's low word moves next after its high word
// ("prim mulhu" of the same operands) when `wide`; with `carry`, a "prim
// ltu" that compares an add's result with one of its operands, or a
// subtract's operands, moves next after it, and an add of that 0 or 1,
// read nowhere else, moves next after the comparison. All of them are
// unchecked and read no memory, so only their order changes.
mir::Func carry_order(mir::Func g, bool wide, bool carry);

// Within each block: the quotient of a remainder's operands after it moves
// next after it, so one division gives both. It passes only what cannot
// tell the difference: where it is checked (its one failure left, the
// smallest int by -1), pure instructions that cannot trap.
mir::Func pair_divisions(mir::Func g);

// Whether instruction k of blk is a remainder read later and k + 1 the
// quotient of the same operands.
bool rem_then_div(const mir::Block& blk, size_t k, const std::vector<int64_t>& uses);

enum class Fuse : uint8_t {
    None,
    High,      // mulhu, whose multiply also gives the low word of the next
    Low,       // the product's low word: emitted with the mulhu before it
    Source,    // add or subtract whose carry the next instruction reads
    Read,      // ltu from the flags of the instruction before it
    Drop,      // ltu only the next instruction reads: nothing emitted
    AddCarry,  // a value plus the flags' carry (the ltu before it)
};

// The role of each instruction of a block in the shapes carry_order makes.
// `free[k]` is false for instructions the back end emits with others of its
// own; `uses` counts each value's reads in the function.
// Whether instruction k of blk is the address of a text or list (a move of
// it) read only as the address of the load or store after it, which then
// reads the text or list itself.
bool addr_folds(const mir::Block& blk, size_t k, const std::vector<int64_t>& uses);

std::vector<Fuse> carry_roles(const mir::Block& blk, const std::vector<int64_t>& uses, const std::vector<bool>& free,
                              bool wide, bool carry);

}  // namespace zyl::codegen

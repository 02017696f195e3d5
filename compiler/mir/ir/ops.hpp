#pragma once
// The MIR opcodes and the facts about each, generated from ops.def (read
// its header for the meaning of every column and for how to add an
// opcode). Code that chooses per opcode switches on `Opcode` without a
// `default:`, so the compiler names every place a new opcode still misses.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zyl::mir {

enum class Opcode : uint8_t {
#define ZYL_OP(name, text, form, operands, result, imm, trap, pure, share, cmp, alloc) name,
#include "mir/ir/ops.def"
#undef ZYL_OP
    // A text that names no opcode. Only a hand-built instruction can hold
    // it: the reader refuses such a text and the verifier reports it.
    Invalid,
};

// The number of opcodes, Invalid not counted.
inline constexpr size_t OPCODE_COUNT = size_t(Opcode::Invalid);

enum class Form : uint8_t { Plain, Const, Fconst, Str, Named, Indexed, Offset, Select };
enum class Want : uint8_t { Any, Int, Float, Bool, Float2 };
enum class Res : uint8_t { None, Int, Bool, Float, Str, Vec, Same, Given };
enum class Imm : uint8_t { Free, Scale, Bytes };
enum class Trap : uint8_t { None, May, Checks };
enum class Pure : uint8_t { Yes, No, Unchecked };
enum class Share : uint8_t { Yes, No };
enum class Rel : uint8_t { None, Eq, Ne, Lt, Le, Gt, Ge, Ult, Ule };

// The largest stack area one "salloc" reserves (the Bytes rule of the imm
// column): the frame's slots are addressed from the frame pointer with
// 32-bit displacements, and this leaves the rest of the frame room.
inline constexpr int64_t SALLOC_MAX = int64_t(1) << 30;

// The words of the alloc column.
namespace op_alloc {
inline constexpr uint8_t REMAT = 1;
inline constexpr uint8_t TWO_ADDR = 2;
inline constexpr uint8_t COMMUTES = 4;
}  // namespace op_alloc

// One row of ops.def.
struct OpInfo {
    std::string_view text;
    Form form;
    Want operands;
    Res result;
    Imm imm;
    Trap trap;
    Pure pure;
    Share share;
    Rel cmp;
    uint8_t alloc;
};

namespace detail {
using namespace op_alloc;
// Every row, then the row of Invalid: no text, nothing checked, impure,
// never shared.
inline constexpr OpInfo OPS[] = {
#define ZYL_OP(name, text, form, operands, result, imm, trap, pure, share, cmp, alloc)                          \
    {text, Form::form, Want::operands, Res::result, Imm::imm, Trap::trap, Pure::pure, Share::share, Rel::cmp,   \
     uint8_t(alloc)},
#include "mir/ir/ops.def"
#undef ZYL_OP
    {"", Form::Plain, Want::Any, Res::Given, Imm::Free, Trap::May, Pure::No, Share::No, Rel::None, 0},
};
}  // namespace detail

constexpr const OpInfo& op_info(Opcode op) { return detail::OPS[size_t(op)]; }
constexpr std::string_view op_text(Opcode op) { return op_info(op).text; }
// The opcode a text names; Invalid for every other text.
Opcode opcode_of(std::string_view text);

constexpr bool is_remat(Opcode op) { return op_info(op).alloc & op_alloc::REMAT; }
constexpr bool is_two_address(Opcode op) { return op_info(op).alloc & op_alloc::TWO_ADDR; }
constexpr bool commutes(Opcode op) { return op_info(op).alloc & op_alloc::COMMUTES; }
constexpr bool is_compare(Opcode op) { return op_info(op).cmp != Rel::None; }
constexpr bool is_shared(Opcode op) { return op_info(op).share == Share::Yes; }
// The relation a comparison of words (not of floats) tests, signed; None
// for every other opcode, the unsigned ones too.
constexpr Rel int_rel(Opcode op) {
    const OpInfo& r = op_info(op);
    return r.operands == Want::Float || r.cmp == Rel::Ult || r.cmp == Rel::Ule ? Rel::None : r.cmp;
}

}  // namespace zyl::mir

#pragma once
// The primitives of the "prim" instruction, generated from prims.def (read
// its header for the columns). Code that chooses per primitive switches on
// `Prim` without a `default:`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zyl::mir {

enum class Prim : uint8_t {
#define ZYL_PRIM(name, text, min, max, result, effects, rt, regs, sym) name,
#include "mir/ir/prims.def"
#undef ZYL_PRIM
    // A name that picks no row (a hand-written MIR text, or no "prim" at
    // all): the back ends refuse it.
    Invalid,
};

inline constexpr size_t PRIM_COUNT = size_t(Prim::Invalid);

enum class PrimRes : uint8_t { Int, Float, List, Str, Unit };
enum class PrimFx : uint8_t { Pure, Inert, Reads, Writes, Control };
enum class PrimRegs : uint8_t { Keeps, Clobbers };

// One row of prims.def.
struct PrimInfo {
    std::string_view text;
    int8_t min;
    int8_t max;
    PrimRes result;
    PrimFx effects;
    bool rt;
    PrimRegs regs;
    bool sym;
};

namespace detail {
inline constexpr bool Yes = true, No = false;
inline constexpr PrimInfo PRIM_ROWS[] = {
#define ZYL_PRIM(name, text, min, max, result, effects, rt, regs, sym) \
    {text, int8_t(min), int8_t(max), PrimRes::result, PrimFx::effects, rt, PrimRegs::regs, sym},
#include "mir/ir/prims.def"
#undef ZYL_PRIM
    {"", 0, -1, PrimRes::Int, PrimFx::Control, false, PrimRegs::Keeps, false},
};
}  // namespace detail

constexpr const PrimInfo& prim_info(Prim p) { return detail::PRIM_ROWS[size_t(p)]; }
constexpr std::string_view prim_text(Prim p) { return prim_info(p).text; }
constexpr bool prim_pure(Prim p) { return prim_info(p).effects == PrimFx::Pure; }
// A store of the plain kind: address (and index), then the value.
constexpr bool prim_plain_store(Prim p) {
    return p == Prim::Store64 || p == Prim::Store8 || p == Prim::Storef || p == Prim::Storef32;
}
constexpr bool prim_clobbers(Prim p) { return prim_info(p).regs == PrimRegs::Clobbers; }
// The row whose text is `text`; Invalid for any other text.
Prim prim_by_text(std::string_view text);
// The row an instruction's name picks: its text, then ":" and the symbol
// for a row that carries one; Invalid for any other name.
Prim prim_of(std::string_view name);
// The symbol an instruction's name carries after its colon, as a string.
std::string prim_symbol(std::string_view name);

}  // namespace zyl::mir

#pragma once
// The primitives of the "prim" instruction, generated from prims.def (read
// its header for the columns). Code that chooses per primitive switches on
// `Prim` without a `default:`.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zyl::mir {

enum class Prim : uint8_t {
#define ZYL_PRIM(name, text, min, max, result, effects, rt) name,
#include "mir/ir/prims.def"
#undef ZYL_PRIM
    // A name that picks no row (a hand-written MIR text, or no "prim" at
    // all): the back ends refuse it.
    Invalid,
};

inline constexpr size_t PRIM_COUNT = size_t(Prim::Invalid);

enum class PrimRes : uint8_t { Int, Float, List, Str, Unit };
enum class PrimFx : uint8_t { Pure, Reads, Writes, Control };

// One row of prims.def.
struct PrimInfo {
    std::string_view text;
    int8_t min;
    int8_t max;
    PrimRes result;
    PrimFx effects;
    bool rt;
};

namespace detail {
inline constexpr bool Yes = true, No = false;
inline constexpr PrimInfo PRIM_ROWS[] = {
#define ZYL_PRIM(name, text, min, max, result, effects, rt) \
    {text, int8_t(min), int8_t(max), PrimRes::result, PrimFx::effects, rt},
#include "mir/ir/prims.def"
#undef ZYL_PRIM
    {"", 0, -1, PrimRes::Int, PrimFx::Control, false},
};
}  // namespace detail

constexpr const PrimInfo& prim_info(Prim p) { return detail::PRIM_ROWS[size_t(p)]; }
constexpr std::string_view prim_text(Prim p) { return prim_info(p).text; }
// The row a primitive's name picks, the part before a ":" when it carries a
// symbol; Invalid for any other name.
Prim prim_of(std::string_view name);

}  // namespace zyl::mir

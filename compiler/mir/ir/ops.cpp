#include "mir/ir/ops.hpp"

#include <unordered_map>

namespace zyl::mir {

namespace {

// The rules the rows of ops.def keep, checked while the compiler is built.
constexpr bool rows_agree() {
    for (size_t k = 0; k < OPCODE_COUNT; ++k) {
        const OpInfo& r = detail::OPS[k];
        if (r.text.empty()) return false;
        for (size_t j = 0; j < k; ++j)
            if (detail::OPS[j].text == r.text) return false;  // one row per text
        // Pure only without a site exactly when a site makes it checked.
        if ((r.pure == Pure::Unchecked) != (r.trap == Trap::Checks)) return false;
        // A rematerialised value is recomputed where used: pure, no operands read.
        if ((r.alloc & op_alloc::REMAT) && (r.pure != Pure::Yes || r.operands != Want::Any)) return false;
        // Only what depends on its operands alone is shared: pure, or
        // failing at a site but otherwise a value of the operands.
        if (r.share == Share::Yes && r.pure == Pure::No && r.trap != Trap::May) return false;
        // A comparison gives a bool.
        if (r.cmp != Rel::None && r.result != Res::Bool) return false;
        // Element bytes are the scale of an indexed access, which the text shows.
        if (r.imm == Imm::Scale && r.form != Form::Indexed) return false;
    }
    return op_info(Opcode::Invalid).text.empty();
}

static_assert(sizeof(detail::OPS) / sizeof(detail::OPS[0]) == OPCODE_COUNT + 1, "one row per opcode");
static_assert(rows_agree(), "ops.def: a row breaks a rule of the table");

}  // namespace

Opcode opcode_of(std::string_view text) {
    static const std::unordered_map<std::string_view, Opcode> BY_TEXT = [] {
        std::unordered_map<std::string_view, Opcode> m;
        for (size_t k = 0; k < OPCODE_COUNT; ++k) m.emplace(detail::OPS[k].text, Opcode(k));
        return m;
    }();
    auto it = BY_TEXT.find(text);
    return it == BY_TEXT.end() ? Opcode::Invalid : it->second;
}

}  // namespace zyl::mir

// Narrowing reads: where the checker knows an optional local to hold a
// value, the read that uses it as its inner value gets the unwrapped value.
// The syntax walker records those reads by position, for every file.
#include "mir/lower/control/control.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

ast::NarrowMap narrow_sources(const std::vector<Source>& srcs) {
    ast::NarrowMap out;
    for (size_t i = 0; i < srcs.size(); i++)
        ast::narrow_program(srcs[i].prog, (int64_t)i * ast::NARROW_FILE, out);
    return out;
}

Val narrow_read(Lower& lw, const Val& v, const ast::Pos& pos, const std::optional<Ty>& want) {
    if (lw.in_rt || lw.narrow.empty() || v.ty.tag != TyTag::Opt) return v;
    const int64_t* kind = lw.narrow.find(lw.file * ast::NARROW_FILE + ast::narrow_key(pos));
    if (!kind) return v;
    Ty inner = v.ty.t();
    bool unwrap = *kind == ast::NARROW_VALUE ||
                  (want && !want->is_unknown() && want->tag != TyTag::Opt && same_ty(*want, inner));
    if (!unwrap) return v;
    return mir::unwrap(lw, v);
}

}  // namespace zyl::mir

// `cmp`: the Ordering of two values (Less 0, Equal 1, Greater 2). Strings
// and integers ask the runtime, floats compare inline with the float
// operators, lists and structs call a generated "cmp." function that
// orders them field by field, or element by element and then by length.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

bool orderable(const Lower& lw, const Ty& t) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Float:
        case TyTag::Str: return true;
        case TyTag::Enum: return lw.is_flat(t.n);
        case TyTag::List: return !t.e().is_unknown() && orderable(lw, t.e());
        case TyTag::Struct: {
            const auto* slots = lw.structs.find(t.n);
            if (!slots) return false;
            for (const auto& s : *slots)
                if (s.second.tag == TyTag::Struct && s.second.n == t.n) return false;
            for (const auto& s : *slots)
                if (!(s.second.tag == TyTag::Struct && s.second.n == t.n) && !orderable(lw, s.second)) return false;
            return true;
        }
        default: return false;
    }
}

}  // namespace

Val Lower::ordering(int64_t tag) {
    Ty o = Ty::Enum("Ordering");
    return Val{op("copy", {tag}, o), o};
}

std::string Lower::cmp_fn(const Ty& t) {
    std::string name = "cmp." + t.name();
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{t, t}, Ty::Enum("Ordering"), false});
        eq_tys.set(name, t);
    }
    return name;
}

namespace {

// The tag of the Ordering of x and y, emitted into the current block.
int64_t cmp_tag(Lower& lw, const Ty& t, int64_t x, int64_t y) {
    switch (t.tag) {
        case TyTag::Str: {
            int64_t r = lw.call("rt.str_cmp", {x, y}, Ty::Int());
            return lw.op("add", {r, lw.konst(1, Ty::Int())}, Ty::Int());
        }
        case TyTag::Float: {
            // Less and Greater exactly when `<` and `>` hold; a NaN on
            // either side is neither.
            int64_t lt = lw.op("flt", {x, y}, Ty::Bool());
            int64_t gt = lw.op("fgt", {x, y}, Ty::Bool());
            int64_t one = lw.konst(1, Ty::Int());
            int64_t up = lw.op("select", {gt, lw.konst(2, Ty::Int()), one}, Ty::Int());
            return lw.op("select", {lt, lw.konst(0, Ty::Int()), up}, Ty::Int());
        }
        case TyTag::List:
        case TyTag::Struct: return lw.call_guarded(lw.cmp_fn(t), {x, y}, Ty::Enum("Ordering"));
        default: return lw.call("rt.int_cmp", {x, y}, Ty::Int());
    }
}

}  // namespace

OptVal Lower::lower_cmp(const Val& a, const Val& b, const ast::Pos& pos) {
    if (!(a.ty == b.ty) || !enums.has("Ordering") || !orderable(*this, a.ty))
        return unsupported(pos, "`.cmp()` on `" + a.ty.name() + "`");
    return ordering(cmp_tag(*this, a.ty, a.id, b.id));
}

// `<`, `<=`, `>`, `>=` on a type that declares its own `cmp`.
OptVal Lower::cmp_operator(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    if (opr < ast::BinOp::Lt || opr > ast::BinOp::Ge) return std::nullopt;
    if (!tag_in(a.ty, {TyTag::Struct, TyTag::Enum}) || !sigs.has(a.ty.n + ".cmp")) return std::nullopt;
    int64_t c = call_direct(a.ty.n + ".cmp", {a.id, b.id}, Ty::Enum("Ordering"), pos, "cmp");
    struct Row {
        const char* test;
        int64_t tag;
    };
    static const Row rows[] = {{"eq", 0}, {"ne", 2}, {"eq", 2}, {"ne", 0}};  // lt, le, gt, ge
    const Row& r = rows[(int)opr - (int)ast::BinOp::Lt];
    return Val{op(r.test, {c, konst(r.tag, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

// Field by field (or element by element): the first part that is not
// Equal decides; lists then order by length.
void Lower::gen_cmp(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Enum("Ordering"), {t, t});
    Ty o = Ty::Enum("Ordering");
    auto decide = [&](const Ty& pt, int64_t x, int64_t y) {
        int64_t c = cmp_tag(*this, pt, x, y);
        int64_t out = new_block(), next = new_block();
        branch(op("ne", {c, konst(1, Ty::Int())}, Ty::Bool()), out, {}, next, {});
        cur = out;
        finish(return_of(op("copy", {c}, o)));
        cur = next;
    };
    if (t.tag == TyTag::Struct) {
        const auto slots = structs.get_or(t.n, {});
        for (size_t k = 0; k < slots.size(); k++)
            decide(slots[k].second, load(ps[0], (int64_t)k, slots[k].second), load(ps[1], (int64_t)k, slots[k].second));
        finish(return_of(konst(1, o)));
    } else {
        int64_t na = op("len", {ps[0]}, Ty::Int());
        int64_t nb = op("len", {ps[1]}, Ty::Int());
        int64_t n = op("select", {op("lt", {na, nb}, Ty::Bool()), na, nb}, Ty::Int());
        index_loop(n, [&](int64_t i) { decide(t.e(), op("get", {ps[0], i}, t.e()), op("get", {ps[1], i}, t.e())); });
        finish(return_of(op("copy", {call("rt.int_cmp", {na, nb}, Ty::Int())}, o)));
    }
    for (size_t b = 0; b < sealed.size(); b++)
        sealed[b] = true;
    end_fn(name, {1, 1});
}

}  // namespace zyl::mir

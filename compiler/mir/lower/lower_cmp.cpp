// Ordering: `cmp` gives an Ordering (Less 0, Equal 1, Greater 2). Strings
// and integers ask the runtime, floats compare inline with the float
// operators; lists, structs and enums with fields call a generated "cmp."
// function built on the type's generated strict less-than, "lt.", which
// also serves `<`, `<=`, `>` and `>=` on them.
#include <cstdint>
#include <set>

#include "mir/lower/enums.hpp"
#include "mir/lower/flat.hpp"
#include "mir/lower/lists.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// Whether values of the type can be ordered; a struct reached again
// through its own fields is ordered by the function being asked about.
bool orderable(const Lower& lw, const Ty& t, std::set<std::string>& seen) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Bool:
        case TyTag::U8:
        case TyTag::Sized:
        case TyTag::Float:
        case TyTag::F32:
        case TyTag::Str:
        case TyTag::Bytes: return true;
        case TyTag::List: return !t.e().is_unknown() && orderable(lw, t.e(), seen);
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (!orderable(lw, e, seen)) return false;
            return true;
        case TyTag::Struct:
        case TyTag::Enum: {
            if (lw.sigs.has(t.n + ".cmp")) return true;
            if (t.tag == TyTag::Enum && is_flat(lw, t.n)) return true;
            if (!seen.insert(t.n).second) return true;
            if (t.tag == TyTag::Struct) {
                const auto* slots = lw.structs.find(t.n);
                if (!slots) return false;
                for (const auto& s : *slots)
                    if (!orderable(lw, s.second, seen)) return false;
                return true;
            }
            const auto* cases = lw.enums.find(t.n);
            if (!cases) return false;
            for (const auto& c : *cases)
                for (const auto& f : c.fields)
                    if (!orderable(lw, f.ty, seen)) return false;
            return true;
        }
        default: return false;
    }
}

bool orderable(const Lower& lw, const Ty& t) {
    std::set<std::string> seen;
    return orderable(lw, t, seen);
}

}  // namespace

bool Lower::is_orderable(const Ty& t) const { return orderable(*this, t); }

Val Lower::ordering(int64_t tag) {
    Ty o = Ty::Enum("Ordering");
    return Val{this->op("copy", {tag}, o), o};
}

std::string Lower::cmp_fn(const Ty& t) { return this->queued_pair_fn("cmp.", t, Ty::Enum("Ordering")); }

std::string Lower::lt_fn(const Ty& t) { return this->queued_pair_fn("lt.", t, Ty::Bool()); }

// Whether x orders strictly before y. Floats use "flt", so a NaN is never
// before nor after anything, as with the operators.
int64_t Lower::elem_lt(const Ty& t, int64_t x, int64_t y) {
    switch (t.tag) {
        case TyTag::Float:
        case TyTag::F32: return this->op("flt", {x, y}, Ty::Bool());
        // false before true: x < y exactly when x is false and y true.
        case TyTag::Bool: return this->op("select", {x, this->konst(0, Ty::Bool()), y}, Ty::Bool());
        case TyTag::Str:
        case TyTag::Bytes: {
            int64_t c = this->call(t.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {x, y}, Ty::Int());
            return this->op("lt", {c, this->konst(0, Ty::Int())}, Ty::Bool());
        }
        case TyTag::Sized:
            if (t.n == "u64") {
                int64_t top = this->konst(INT64_MIN, Ty::Int());
                return this->op("lt", {this->op("bxor", {x, top}, Ty::Int()), this->op("bxor", {y, top}, Ty::Int())}, Ty::Bool());
            }
            return this->op("lt", {x, y}, Ty::Bool());
        case TyTag::Struct:
        case TyTag::Enum:
            if (this->sigs.has(t.n + ".cmp")) {
                int64_t c = this->call_guarded(t.n + ".cmp", {x, y}, Ty::Enum("Ordering"));
                return this->op("eq", {c, this->konst(0, Ty::Int())}, Ty::Bool());
            }
            if (t.tag == TyTag::Enum && is_flat(t.n)) return this->op("lt", {x, y}, Ty::Bool());
            return this->call_guarded(this->lt_fn(t), {x, y}, Ty::Bool());
        case TyTag::List:
        case TyTag::Tuple: return this->call_guarded(this->lt_fn(t), {x, y}, Ty::Bool());
        default: return this->op("lt", {x, y}, Ty::Bool());
    }
}

OptVal Lower::lower_cmp(const Val& a, const Val& b, const ast::Pos& pos) {
    if (!(a.ty == b.ty) || !this->enums.has("Ordering") || !orderable(*this, a.ty))
        return this->unsupported(pos, "`.cmp()` on `" + a.ty.name() + "`");
    switch (a.ty.tag) {
        case TyTag::Str:
        case TyTag::Bytes: {
            int64_t r = this->call(a.ty.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {a.id, b.id}, Ty::Int());
            return this->ordering(this->op("add", {r, this->konst(1, Ty::Int())}, Ty::Int()));
        }
        case TyTag::Float:
        case TyTag::F32: {
            // Less and Greater exactly when `<` and `>` hold; a NaN on
            // either side is neither.
            int64_t lt = this->op("flt", {a.id, b.id}, Ty::Bool());
            int64_t gt = this->op("fgt", {a.id, b.id}, Ty::Bool());
            int64_t up = this->op("select", {gt, this->konst(2, Ty::Int()), this->konst(1, Ty::Int())}, Ty::Int());
            return this->ordering(this->op("select", {lt, this->konst(0, Ty::Int()), up}, Ty::Int()));
        }
        case TyTag::List:
        case TyTag::Tuple:
        case TyTag::Struct: return Val{this->call_guarded(this->cmp_fn(a.ty), {a.id, b.id}, Ty::Enum("Ordering")), Ty::Enum("Ordering")};
        case TyTag::Enum:
            if (!is_flat(a.ty.n)) return Val{this->call_guarded(this->cmp_fn(a.ty), {a.id, b.id}, Ty::Enum("Ordering")), Ty::Enum("Ordering")};
            break;
        default: break;
    }
    return this->ordering(this->call("rt.int_cmp", {a.id, b.id}, Ty::Int()));
}

// `<`, `<=`, `>`, `>=` on structs, lists and enums with fields, through
// the type's "lt." function. `<=` is "less or equal", not "not greater":
// with a NaN inside, both are false, as with plain floats.
OptVal Lower::lt_operator(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    if (opr < ast::BinOp::Lt || opr > ast::BinOp::Ge) return std::nullopt;
    bool composite = a.ty.tag == TyTag::Struct || a.ty.tag == TyTag::List || a.ty.tag == TyTag::Tuple ||
                     (a.ty.tag == TyTag::Enum && !is_flat(a.ty.n));
    if (!composite || (a.ty.tag == TyTag::List && a.ty.e().is_unknown())) return std::nullopt;
    if (!same_ty(a.ty, b.ty) || !orderable(*this, a.ty)) {
        // Refused here: the operator lowering must not go on to refuse it again.
        this->unsupported(pos, "ordering values of `" + a.ty.name() + "`");
        return Val{this->konst(0, Ty::Bool()), Ty::Bool()};
    }
    bool flip = opr == ast::BinOp::Gt || opr == ast::BinOp::Ge;
    int64_t x = flip ? b.id : a.id, y = flip ? a.id : b.id;
    int64_t lt = this->elem_lt(a.ty, x, y);
    if (opr == ast::BinOp::Lt || opr == ast::BinOp::Gt) return Val{lt, Ty::Bool()};
    int64_t eq = this->field_eq(a.ty, x, y);
    return Val{this->op("select", {lt, this->konst(1, Ty::Bool()), eq}, Ty::Bool()), Ty::Bool()};
}

// `<`, `<=`, `>`, `>=` on a type that declares its own `cmp`.
OptVal Lower::cmp_operator(ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    if (opr < ast::BinOp::Lt || opr > ast::BinOp::Ge) return std::nullopt;
    if (!tag_in(a.ty, {TyTag::Struct, TyTag::Enum}) || !this->sigs.has(a.ty.n + ".cmp")) return std::nullopt;
    int64_t c = this->call_direct(a.ty.n + ".cmp", {a.id, b.id}, Ty::Enum("Ordering"), pos, "cmp");
    struct Row {
        const char* test;
        int64_t tag;
    };
    static const Row rows[] = {{"eq", 0}, {"ne", 2}, {"eq", 2}, {"ne", 0}};  // lt, le, gt, ge
    const Row& r = rows[(int)opr - (int)ast::BinOp::Lt];
    return Val{this->op(r.test, {c, this->konst(r.tag, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

// Less when a orders before b, Greater when b orders before a, else Equal.
void Lower::gen_cmp(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Enum("Ordering"), {t, t});
    Ty o = Ty::Enum("Ordering");
    int64_t less = this->new_block(), rest = this->new_block(), greater = this->new_block(), equal = this->new_block();
    this->branch(this->elem_lt(t, ps[0], ps[1]), less, {}, rest, {});
    this->cur = rest;
    this->branch(this->elem_lt(t, ps[1], ps[0]), greater, {}, equal, {});
    const std::pair<int64_t, int64_t> ends[] = {{less, 0}, {greater, 2}, {equal, 1}};
    for (const auto& [b, tag] : ends) {
        this->cur = b;
        this->finish(return_of(this->konst(tag, o)));
    }
    this->end_generated(name);
}

// Field by field, element by element, or by tag and then the variant's
// fields: the first part where one side orders first decides.
void Lower::gen_lt(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = this->new_block(), no = this->new_block();
    auto decide = [&](const Ty& pt, int64_t x, int64_t y) {
        int64_t other = this->new_block(), next = this->new_block();
        this->branch(this->elem_lt(pt, x, y), yes, {}, other, {});
        this->cur = other;
        this->branch(this->elem_lt(pt, y, x), no, {}, next, {});
        this->cur = next;
    };
    if (t.tag == TyTag::Struct) {
        const auto slots = this->structs.get_or(t.n, {});
        for (size_t k = 0; k < slots.size(); k++)
            decide(slots[k].second, this->load(ps[0], (int64_t)k, slots[k].second), this->load(ps[1], (int64_t)k, slots[k].second));
        this->jump(no, {});
    } else if (t.tag == TyTag::Tuple) {
        for (size_t k = 0; k < t.ts.size(); k++)
            decide(t.ts[k], this->load(ps[0], (int64_t)k, t.ts[k]), this->load(ps[1], (int64_t)k, t.ts[k]));
        this->jump(no, {});
    } else if (t.tag == TyTag::Enum) {
        int64_t ta = this->load(ps[0], 0, Ty::Int()), tb = this->load(ps[1], 0, Ty::Int());
        decide(Ty::Int(), ta, tb);
        this->variant_walk(t.n, ta, ps[0], ps[1], no, decide);
    } else {
        int64_t na = this->op("len", {ps[0]}, Ty::Int());
        int64_t nb = this->op("len", {ps[1]}, Ty::Int());
        int64_t n = this->op("select", {this->op("lt", {na, nb}, Ty::Bool()), na, nb}, Ty::Int());
        index_loop(*this, n, [&](int64_t i) {
            decide(t.e(), list_elem_in_range(*this, ps[0], i, t.e()), list_elem_in_range(*this, ps[1], i, t.e()));
        });
        this->branch(this->op("lt", {na, nb}, Ty::Bool()), yes, {}, no, {});
    }
    this->end_eq(name, yes, no);
}

}  // namespace zyl::mir

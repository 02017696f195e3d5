// Ordering: `cmp` gives an Ordering (Less 0, Equal 1, Greater 2). Strings
// and integers ask the runtime, floats compare inline with the float
// operators; lists, structs and enums with fields call a generated "cmp."
// function built on the type's generated strict less-than, "lt.", which
// also serves `<`, `<=`, `>` and `>=` on them.
#include <cstdint>
#include <functional>
#include <set>

#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// Whether values of the type can be ordered; a struct reached again
// through its own fields is ordered by the function being asked about.
// The scalars whose order is total: any two are equal or one is first.
bool total_scalar(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Bool:
        case TyTag::U8:
        case TyTag::Sized:
        case TyTag::Str:
        case TyTag::Bytes: return true;
        default: return false;
    }
}

bool orderable(const Lower& lw, const Ty& t, std::set<std::string>& seen) {
    if (total_scalar(t)) return true;
    switch (t.tag) {
        case TyTag::Float:
        case TyTag::F32: return true;
        case TyTag::List: return !t.e().is_unknown() && orderable(lw, t.e(), seen);
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (!orderable(lw, e, seen)) return false;
            return true;
        case TyTag::Struct:
        case TyTag::Enum: {
            if (declares_method(lw, t, "cmp")) return true;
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

// Whether the fields' order is total: two values neither before the other
// are equal. No float (a NaN is neither before nor equal), no type with a
// `cmp` or an `eq` of its own; a struct reached again is refused.
bool total_order(const Lower& lw, const Ty& t, std::set<std::string>& seen) {
    if (total_scalar(t)) return true;
    switch (t.tag) {
        case TyTag::List: return !t.e().is_unknown() && total_order(lw, t.e(), seen);
        case TyTag::Tuple:
            for (const Ty& e : t.ts)
                if (!total_order(lw, e, seen)) return false;
            return true;
        case TyTag::Enum: return is_flat(lw, t.n) && !declares_method(lw, t, "cmp") && !declares_method(lw, t, "eq");
        case TyTag::Struct: {
            if (declares_method(lw, t, "cmp") || declares_method(lw, t, "eq") || !seen.insert(t.n).second) return false;
            const auto* slots = lw.structs.find(t.n);
            if (!slots) return false;
            for (const auto& s : *slots)
                if (!total_order(lw, s.second, seen)) return false;
            return true;
        }
        default: return false;
    }
}

}  // namespace

bool is_orderable(const Lower& lw, const Ty& t) { return orderable(lw, t); }

Val ordering(Lower& lw, int64_t tag) {
    Ty o = Ty::Enum("Ordering");
    return Val{lw.op(Opcode::Copy, {tag}, o), o};
}

std::string cmp_fn(Lower& lw, const Ty& t) { return queued_pair_fn(lw, "cmp.", t, Ty::Enum("Ordering")); }

std::string lt_fn(Lower& lw, const Ty& t) { return queued_pair_fn(lw, "lt.", t, Ty::Bool()); }

// Whether x orders strictly before y. Floats use "flt", so a NaN is never
// before nor after anything, as with the operators.
int64_t elem_lt(Lower& lw, const Ty& t, int64_t x, int64_t y) {
    switch (t.tag) {
        case TyTag::Float:
        case TyTag::F32: return lw.op(Opcode::Flt, {x, y}, Ty::Bool());
        // false before true: x < y exactly when x is false and y true.
        case TyTag::Bool: return lw.op(Opcode::Select, {x, lw.konst(0, Ty::Bool()), y}, Ty::Bool());
        case TyTag::Str:
        case TyTag::Bytes: {
            int64_t c = lw.call(t.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {x, y}, Ty::Int());
            return lw.op(Opcode::Lt, {c, lw.konst(0, Ty::Int())}, Ty::Bool());
        }
        case TyTag::Sized:
            if (t.is_sized(IntKind::U64)) {
                int64_t top = lw.konst(INT64_MIN, Ty::Int());
                return lw.op(Opcode::Lt, {lw.op(Opcode::Bxor, {x, top}, Ty::Int()), lw.op(Opcode::Bxor, {y, top}, Ty::Int())}, Ty::Bool());
            }
            return lw.op(Opcode::Lt, {x, y}, Ty::Bool());
        case TyTag::Struct:
        case TyTag::Enum:
            if (auto key = own_method(lw, t, "cmp")) {
                int64_t c = call_guarded(lw, *key, {x, y}, Ty::Enum("Ordering"));
                return lw.op(Opcode::Eq, {c, lw.konst(0, Ty::Int())}, Ty::Bool());
            }
            // A flat enum orders by its tag, read as an int.
            if (t.tag == TyTag::Enum && is_flat(lw, t.n))
                return lw.op(Opcode::Lt, {lw.op(Opcode::Copy, {x}, Ty::Int()), lw.op(Opcode::Copy, {y}, Ty::Int())},
                             Ty::Bool());
            return call_guarded(lw, lt_fn(lw, t), {x, y}, Ty::Bool());
        case TyTag::List:
        case TyTag::Tuple: return call_guarded(lw, lt_fn(lw, t), {x, y}, Ty::Bool());
        default: return lw.op(Opcode::Lt, {x, y}, Ty::Bool());
    }
}

OptVal lower_cmp(Lower& lw, const Val& a, const Val& b, const ast::Pos& pos) {
    if (!(a.ty == b.ty) || !lw.enums.has("Ordering") || !orderable(lw, a.ty))
        return lw.unsupported(pos, "`.cmp()` on `" + a.ty.name() + "`");
    switch (a.ty.tag) {
        case TyTag::Str:
        case TyTag::Bytes: {
            int64_t r = lw.call(a.ty.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {a.id, b.id}, Ty::Int());
            return ordering(lw, lw.op(Opcode::Add, {r, lw.konst(1, Ty::Int())}, Ty::Int()));
        }
        case TyTag::Float:
        case TyTag::F32: {
            // Less and Greater exactly when `<` and `>` hold; a NaN on
            // either side is neither.
            int64_t lt = lw.op(Opcode::Flt, {a.id, b.id}, Ty::Bool());
            int64_t gt = lw.op(Opcode::Fgt, {a.id, b.id}, Ty::Bool());
            int64_t up = lw.op(Opcode::Select, {gt, lw.konst(2, Ty::Int()), lw.konst(1, Ty::Int())}, Ty::Int());
            return ordering(lw, lw.op(Opcode::Select, {lt, lw.konst(0, Ty::Int()), up}, Ty::Int()));
        }
        case TyTag::List:
        case TyTag::Tuple:
        case TyTag::Struct: return Val{call_guarded(lw, cmp_fn(lw, a.ty), {a.id, b.id}, Ty::Enum("Ordering")), Ty::Enum("Ordering")};
        case TyTag::Enum:
            if (!is_flat(lw, a.ty.n)) return Val{call_guarded(lw, cmp_fn(lw, a.ty), {a.id, b.id}, Ty::Enum("Ordering")), Ty::Enum("Ordering")};
            break;
        default: break;
    }
    // A u64 above the largest int orders after every other: flip the sign
    // bits to compare as signed words.
    if (a.ty.is_sized(IntKind::U64)) {
        int64_t top = lw.konst(INT64_MIN, Ty::Int());
        int64_t x = lw.op(Opcode::Bxor, {a.id, top}, Ty::Int()), y = lw.op(Opcode::Bxor, {b.id, top}, Ty::Int());
        return ordering(lw, lw.call("rt.int_cmp", {x, y}, Ty::Int()));
    }
    return ordering(lw, lw.call("rt.int_cmp", {a.id, b.id}, Ty::Int()));
}

// `<`, `<=`, `>`, `>=` on structs, lists and enums with fields, through
// the type's "lt." function. `<=` is "less or equal", not "not greater":
// with a NaN inside, both are false, as with plain floats.
OptVal lt_operator(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    if (opr < ast::BinOp::Lt || opr > ast::BinOp::Ge) return std::nullopt;
    // A flat enum orders by its tag, read as an int.
    if (a.ty.tag == TyTag::Enum && is_flat(lw, a.ty.n) && same_ty(a.ty, b.ty)) {
        static const Opcode ops[] = {Opcode::Lt, Opcode::Le, Opcode::Gt, Opcode::Ge};
        Opcode o = ops[(int)opr - (int)ast::BinOp::Lt];
        return Val{lw.op(o, {lw.op(Opcode::Copy, {a.id}, Ty::Int()), lw.op(Opcode::Copy, {b.id}, Ty::Int())}, Ty::Bool()),
                   Ty::Bool()};
    }
    bool composite = a.ty.tag == TyTag::Struct || a.ty.tag == TyTag::List || a.ty.tag == TyTag::Tuple ||
                     (a.ty.tag == TyTag::Enum && !is_flat(lw, a.ty.n));
    if (!composite || (a.ty.tag == TyTag::List && a.ty.e().is_unknown())) return std::nullopt;
    if (!same_ty(a.ty, b.ty) || !orderable(lw, a.ty)) {
        // Refused here: the operator lowering must not go on to refuse it again.
        lw.unsupported(pos, "ordering values of `" + a.ty.name() + "`");
        return Val{lw.konst(0, Ty::Bool()), Ty::Bool()};
    }
    bool flip = opr == ast::BinOp::Gt || opr == ast::BinOp::Ge;
    int64_t x = flip ? b.id : a.id, y = flip ? a.id : b.id;
    // Over a total order "less or equal" is "not greater": one pass of the
    // less-than, where the less-than and then the equality made two. An
    // enum with fields keeps both: its variants' fields are walked apart.
    std::set<std::string> seen;
    if ((opr == ast::BinOp::Le || opr == ast::BinOp::Ge) && lw.opts.on("leonce") && total_order(lw, a.ty, seen)) {
        return Val{lw.op(Opcode::Not, {elem_lt(lw, a.ty, y, x)}, Ty::Bool()), Ty::Bool()};
    }
    int64_t lt = elem_lt(lw, a.ty, x, y);
    if (opr == ast::BinOp::Lt || opr == ast::BinOp::Gt) return Val{lt, Ty::Bool()};
    int64_t eq = field_eq(lw, a.ty, x, y);
    return Val{lw.op(Opcode::Select, {lt, lw.konst(1, Ty::Bool()), eq}, Ty::Bool()), Ty::Bool()};
}

// `<`, `<=`, `>`, `>=` on a type that declares its own `cmp`.
OptVal cmp_operator(Lower& lw, ast::BinOp opr, const Val& a, const Val& b, const ast::Pos& pos) {
    if (opr < ast::BinOp::Lt || opr > ast::BinOp::Ge) return std::nullopt;
    auto key = own_method(lw, a.ty, "cmp");
    if (!key) return std::nullopt;
    int64_t c = lw.call_direct(*key, {a.id, b.id}, Ty::Enum("Ordering"), pos, "cmp");
    struct Row {
        Opcode test;
        int64_t tag;
    };
    static const Row rows[] = {{Opcode::Eq, 0}, {Opcode::Ne, 2}, {Opcode::Eq, 2}, {Opcode::Ne, 0}};  // lt, le, gt, ge
    const Row& r = rows[(int)opr - (int)ast::BinOp::Lt];
    return Val{lw.op(r.test, {c, lw.konst(r.tag, Ty::Int())}, Ty::Bool()), Ty::Bool()};
}

// The parts of two values of t in order, each given to `part` with its
// type, both sides and whether it is a record's or tuple's last field, then
// a jump to `done`; a list's elements up to the shorter length, then both
// lengths to `lens`, which ends the block.
namespace {

using PartFn = std::function<void(const Ty&, int64_t, int64_t, bool)>;
void walk_parts(Lower& lw, const Ty& t, const Ids& ps, int64_t done, const PartFn& part,
                const std::function<void(int64_t, int64_t)>& lens) {
    if (t.tag == TyTag::Struct) {
        const auto slots = lw.structs.get_or(t.n, {});
        for (size_t k = 0; k < slots.size(); k++)
            part(slots[k].second, load(lw, ps[0], (int64_t)k, slots[k].second),
                 load(lw, ps[1], (int64_t)k, slots[k].second), k + 1 == slots.size());
        lw.jump(done, {});
    } else if (t.tag == TyTag::Tuple) {
        for (size_t k = 0; k < t.ts.size(); k++)
            part(t.ts[k], load(lw, ps[0], (int64_t)k, t.ts[k]), load(lw, ps[1], (int64_t)k, t.ts[k]), k + 1 == t.ts.size());
        lw.jump(done, {});
    } else if (t.tag == TyTag::Enum) {
        int64_t ta = load(lw, ps[0], 0, Ty::Int()), tb = load(lw, ps[1], 0, Ty::Int());
        part(Ty::Int(), ta, tb, false);
        variant_walk(lw, t.n, ta, ps[0], ps[1], done, [&](const Ty& ft, int64_t x, int64_t y) { part(ft, x, y, false); });
    } else {
        int64_t na = lw.op(Opcode::Len, {ps[0]}, Ty::Int());
        int64_t nb = lw.op(Opcode::Len, {ps[1]}, Ty::Int());
        int64_t n = lw.op(Opcode::Select, {lw.op(Opcode::Lt, {na, nb}, Ty::Bool()), na, nb}, Ty::Int());
        index_loop(lw, n, [&](int64_t i) {
            part(t.e(), list_elem_in_range(lw, ps[0], i, t.e()), list_elem_in_range(lw, ps[1], i, t.e()), false);
        });
        lens(na, nb);
    }
}

}  // namespace

// Less when a orders before b, Greater when b orders before a, else Equal.
// One pass: the first part where either side orders first decides both
// ways, so a text asks the runtime once and a part that is itself a list,
// tuple, record or enum with fields asks its own three-way compare once. A
// part whose type has its own `cmp` is asked both ways, as the less-than
// asks it; a NaN orders neither way and the next part decides.
void gen_cmp(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Enum("Ordering"), {t, t});
    Ty o = Ty::Enum("Ordering");
    int64_t less = lw.new_block(), greater = lw.new_block(), equal = lw.new_block();
    bool own = (t.tag == TyTag::Struct || t.tag == TyTag::Enum) && own_method(lw, t, "cmp");
    // Less where `before` holds, else Greater where `after` does, else on.
    auto two_ways = [&](int64_t before, const std::function<int64_t()>& after) {
        int64_t other = lw.new_block(), next = lw.new_block();
        lw.branch(before, less, {}, other, {});
        lw.cur = other;
        lw.branch(after(), greater, {}, next, {});
        lw.cur = next;
    };
    auto part = [&](const Ty& pt, int64_t x, int64_t y) {
        bool nested = pt.tag == TyTag::List || pt.tag == TyTag::Tuple ||
                      ((pt.tag == TyTag::Struct || (pt.tag == TyTag::Enum && !is_flat(lw, pt.n))) &&
                       !own_method(lw, pt, "cmp"));
        if (pt.tag == TyTag::Str || pt.tag == TyTag::Bytes) {
            int64_t c = lw.call(pt.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {x, y}, Ty::Int());
            int64_t zero = lw.konst(0, Ty::Int());
            two_ways(lw.op(Opcode::Lt, {c, zero}, Ty::Bool()), [&] { return lw.op(Opcode::Lt, {zero, c}, Ty::Bool()); });
        } else if (nested) {
            int64_t c = call_guarded(lw, cmp_fn(lw, pt), {x, y}, o);
            two_ways(lw.op(Opcode::Eq, {c, lw.konst(0, Ty::Int())}, Ty::Bool()),
                     [&] { return lw.op(Opcode::Eq, {c, lw.konst(2, Ty::Int())}, Ty::Bool()); });
        } else {
            two_ways(elem_lt(lw, pt, x, y), [&] { return elem_lt(lw, pt, y, x); });
        }
    };
    if (own || !lw.opts.on("cmponce")) {
        two_ways(elem_lt(lw, t, ps[0], ps[1]), [&] { return elem_lt(lw, t, ps[1], ps[0]); });
        lw.jump(equal, {});
    } else {
        walk_parts(lw, t, ps, equal, [&](const Ty& pt, int64_t x, int64_t y, bool) { part(pt, x, y); },
                   [&](int64_t na, int64_t nb) {
                       two_ways(lw.op(Opcode::Lt, {na, nb}, Ty::Bool()),
                                [&] { return lw.op(Opcode::Lt, {nb, na}, Ty::Bool()); });
                       lw.jump(equal, {});
                   });
    }
    const std::pair<int64_t, int64_t> ends[] = {{less, 0}, {greater, 2}, {equal, 1}};
    for (const auto& [b, tag] : ends) {
        lw.cur = b;
        lw.finish(return_of(lw.konst(tag, o)));
    }
    end_generated(lw, name);
}

// Field by field, element by element, or by tag and then the variant's
// fields: the first part where one side orders first decides.
void gen_lt(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    // A type with its own `cmp` orders by it, not by its fields: a sort key
    // or a `min(by:)` of it reaches this function, not the operators.
    if ((t.tag == TyTag::Struct || t.tag == TyTag::Enum) && own_method(lw, t, "cmp")) {
        lw.branch(elem_lt(lw, t, ps[0], ps[1]), yes, {}, no, {});
        end_eq(lw, name, yes, no);
        return;
    }
    auto decide = [&](const Ty& pt, int64_t x, int64_t y) {
        int64_t other = lw.new_block(), next = lw.new_block();
        lw.branch(elem_lt(lw, pt, x, y), yes, {}, other, {});
        lw.cur = other;
        lw.branch(elem_lt(lw, pt, y, x), no, {}, next, {});
        lw.cur = next;
    };
    // A text asks the runtime once for both ways; the last field only one
    // way, as its tie is false too (a sort by a key of a number and a name).
    bool once = lw.opts.on("ltonce");
    auto field = [&](const Ty& pt, int64_t x, int64_t y, bool last) {
        if (once && last) {
            lw.branch(elem_lt(lw, pt, x, y), yes, {}, no, {});
            lw.cur = lw.new_block();
            return;
        }
        if (once && (pt.tag == TyTag::Str || pt.tag == TyTag::Bytes)) {
            int64_t c = lw.call(pt.tag == TyTag::Str ? "rt.str_cmp" : "rt.bytes_cmp", {x, y}, Ty::Int());
            int64_t zero = lw.konst(0, Ty::Int());
            int64_t other = lw.new_block(), next = lw.new_block();
            lw.branch(lw.op(Opcode::Lt, {c, zero}, Ty::Bool()), yes, {}, other, {});
            lw.cur = other;
            lw.branch(lw.op(Opcode::Lt, {zero, c}, Ty::Bool()), no, {}, next, {});
            lw.cur = next;
            return;
        }
        decide(pt, x, y);
    };
    walk_parts(lw, t, ps, no, field, [&](int64_t na, int64_t nb) {
        lw.branch(lw.op(Opcode::Lt, {na, nb}, Ty::Bool()), yes, {}, no, {});
    });
    end_eq(lw, name, yes, no);
}

}  // namespace zyl::mir

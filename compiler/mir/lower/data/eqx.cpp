// Equality of composite values: `==` on lists, maps, sets, structs and
// enums with fields calls a generated "eq." function per type, queued by
// name on first use and generated after the program's functions. Floats
// inside compare with "feq", as the operator does on plain floats, so a NaN
// field makes two values unequal, even a value and itself.
#include "host/text.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// Makes a block whose parameters carry values that differ by incoming edge, such as a loop index.
// Every jump to it must pass one argument per type, in the same order.
int64_t param_block(Lower& lw, const std::vector<Ty>& params) {
    int64_t b = lw.new_block();
    for (const Ty& t : params)
        lw.blocks[b].params.push_back(lw.new_value(t, ""));
    return b;
}

}  // namespace

// Returns the name of the function to call, either a declared method or a generated "eq." one.
// eq_operator compares the result with "eq." plus the type's name to learn which of the two it
// got.
std::string eq_fn_name(Lower& lw, const Ty& t) {
    // A declared `eq` serves only with the shape of an equality test.
    if (auto key = own_method(lw, t, "eq"))
        if (const Sig* own = lw.sigs.find(*key))
            if (own->params.size() == 2 && own->ret.tag == TyTag::Bool && !own->fails) return *key;
    return queued_pair_fn(lw, "eq.", t, Ty::Bool());
}

// Registers the signature before any body exists. That lets a type that contains itself work:
// while its function is generated, field_eq asks for the same name, finds it registered and just
// emits a call.
std::string queued_pair_fn(Lower& lw, const std::string& prefix, const Ty& t, const Ty& result) {
    std::string name = prefix + t.name();
    if (!lw.sigs.has(name)) {
        lw.sigs.set(name, Sig{{t, t}, result, false});
        lw.eq_tys.set(name, t);
    }
    return name;
}

// Compares two words of type t and yields a Bool value, in whatever block is current. The
// generators below use it for elements and fields, which is how nested types pull in further
// generated functions.
int64_t field_eq(Lower& lw, const Ty& t, int64_t x, int64_t y) {
    switch (t.tag) {
        case TyTag::Float:
        case TyTag::F32: return lw.op(Opcode::Feq, {x, y}, Ty::Bool());
        case TyTag::Str: return lw.call("rt.str_eq", {x, y}, Ty::Bool());
        case TyTag::Bytes: return lw.call("rt.bytes_eq", {x, y}, Ty::Bool());
        case TyTag::List:
        case TyTag::Struct: return call_guarded(lw, eq_fn_name(lw, t), {x, y}, Ty::Bool());
        case TyTag::Enum:
            if (!is_flat(lw, t.n)) return call_guarded(lw, eq_fn_name(lw, t), {x, y}, Ty::Bool());
            // A flat enum is its tag, with no object behind it, so comparing the words is enough.
            return lw.op(Opcode::Eq, {x, y}, Ty::Bool());
        case TyTag::Opt:
        case TyTag::Map:
        case TyTag::Set:
        case TyTag::Tuple: return call_guarded(lw, eq_fn_name(lw, t), {x, y}, Ty::Bool());
        // Tensors are equal as `a == b` says: same shape, same elements.
        case TyTag::Tensor: return lw.call("rt.tensor_eq", {x, y}, Ty::Bool());
        default: return lw.op(Opcode::Eq, {x, y}, Ty::Bool());
    }
}

// An empty result without a reported problem means the operands aren't handled here, as for plain
// numbers, strings and optionals. Only a type mismatch reports a problem as well.
OptVal eq_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    if (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) return std::nullopt;
    if (!tag_in(l.ty, {TyTag::List, TyTag::Struct, TyTag::Enum, TyTag::Tuple, TyTag::Map, TyTag::Set}))
        return std::nullopt;
    if (l.ty.tag == TyTag::List && l.ty.e().is_unknown()) return std::nullopt;
    if (!same_ty(l.ty, r.ty)) {
        lw.problem(pos, "expected `" + l.ty.name() + "`, found `" + r.ty.name() + "`");
        return std::nullopt;
    }
    if (auto v = list_equal(lw, opr, l, r)) return v;
    // The tag shortcuts in enum_compare know nothing of a declared `eq`, so they apply only when
    // the generated function would be used. With a declared one, control goes on to field_eq,
    // which calls it.
    if (l.ty.tag == TyTag::Enum && !is_flat(lw, l.ty.n) && eq_fn_name(lw, l.ty) == "eq." + l.ty.name())
        return Val{enum_compare(lw, opr == ast::BinOp::Eq, l, r), Ty::Bool()};
    int64_t eq = field_eq(lw, l.ty, l.id, r.id);
    // Inequality is the negated equality, so a value with a NaN field gives true for `!=` against
    // itself.
    if (opr == ast::BinOp::Ne) eq = lw.op(Opcode::Not, {eq}, Ty::Bool());
    return Val{eq, Ty::Bool()};
}

// Fills the two shared exits and closes the function. It must come last, since the generators keep
// adding branches to yes and no until then.
void end_eq(Lower& lw, const std::string& name, int64_t yes, int64_t no) {
    lw.cur = yes;
    lw.finish(return_of(lw.konst(1, Ty::Bool())));
    lw.cur = no;
    lw.finish(return_of(lw.konst(0, Ty::Bool())));
    end_generated(lw, name);
}

// The generators in this file don't seal blocks as they go: yes, no and loop heads gain
// predecessors until the end. Once the body is complete no edge can be added, so everything is
// sealed together.
void end_generated(Lower& lw, const std::string& name) {
    for (size_t b = 0; b < lw.sealed.size(); b++)
        lw.sealed[b] = true;
    lw.end_fn(name, {1, 1});
}

// Emits a length test and then a loop that leaves for no at the first unequal pair. For [1, 2] and
// [1, 3], the lengths match, index 0 passes, and index 1 branches to no. Two empty lists go from
// head straight to yes, as 0 < 0 is false.
void gen_list_eq(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    // Computed in the entry block, ahead of the loop, so head can use it on every round without
    // reading the length again.
    int64_t n = lw.op(Opcode::Len, {ps[0]}, Ty::Int());
    int64_t head = param_block(lw, {Ty::Int()});
    int64_t nb = lw.op(Opcode::Len, {ps[1]}, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {n, nb}, Ty::Bool()), head, {lw.konst(0, Ty::Int())}, no, {});
    lw.cur = head;
    int64_t i = lw.blocks[head].params[0];
    int64_t body = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, yes, {});
    lw.cur = body;
    // No bounds check is needed for either list: i is below n, and the entry test has shown that
    // both lengths equal n.
    int64_t x = list_elem_in_range(lw, ps[0], i, t.e());
    int64_t y = list_elem_in_range(lw, ps[1], i, t.e());
    int64_t next = lw.new_block();
    lw.branch(field_eq(lw, t.e(), x, y), next, {}, no, {});
    lw.cur = next;
    // The back edge passes i + 1 as the new value of head's parameter.
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    end_eq(lw, name, yes, no);
}

// Two nones are equal, a none and a value are not, and two values compare
// their contents. There is no identity shortcut: one boxed NaN is not equal
// to itself, as with plain floats.
void gen_opt_eq(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t first_none = lw.new_block(), first_some = lw.new_block(), both = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {ps[0], zero}, Ty::Bool()), first_none, {}, first_some, {});
    lw.cur = first_none;
    lw.branch(lw.op(Opcode::Eq, {ps[1], zero}, Ty::Bool()), yes, {}, no, {});
    lw.cur = first_some;
    lw.branch(lw.op(Opcode::Eq, {ps[1], zero}, Ty::Bool()), no, {}, both, {});
    lw.cur = both;
    const Ty& in = t.t();
    // For these types 0 can be an ordinary value, so a present value is kept in a box and the
    // optional holds the box's address. An optional Int holding 0 is thus a nonzero word whose
    // word 0 is 0, distinct from none. Other types use their own word as the optional's word.
    bool boxed = tag_in(in, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char, TyTag::U8, TyTag::Sized, TyTag::F32,
                             TyTag::Opt}) ||
                 (in.tag == TyTag::Enum && is_flat(lw, in.n));
    // Reached only when both sides are present, so loading from the box can't go through a none.
    // The unboxed case copies the word to give it the inner type.
    int64_t a = boxed ? load(lw, ps[0], 0, in) : lw.op(Opcode::Copy, {ps[0]}, in);
    int64_t b = boxed ? load(lw, ps[1], 0, in) : lw.op(Opcode::Copy, {ps[1]}, in);
    lw.branch(field_eq(lw, in, a, b), yes, {}, no, {});
    end_eq(lw, name, yes, no);
}

// Fields are compared in slot order, and the first unequal pair leaves for no. They start at word
// 0, as a struct has no tag word. With no fields the entry block jumps straight to yes, so two
// such values are equal.
void gen_struct_eq(Lower& lw, const std::string& name, const std::string& key) {
    Ty t = Ty::Struct(key);
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    const auto slots = lw.structs.get_or(key, {});
    for (size_t k = 0; k < slots.size(); k++) {
        int64_t x = load(lw, ps[0], (int64_t)k, slots[k].second);
        int64_t y = load(lw, ps[1], (int64_t)k, slots[k].second);
        int64_t next = lw.new_block();
        lw.branch(field_eq(lw, slots[k].second, x, y), next, {}, no, {});
        lw.cur = next;
    }
    lw.jump(yes, {});
    end_eq(lw, name, yes, no);
}

// No shortcut on identity: a value whose fields hold a NaN is unequal to
// itself, as the float is.
void gen_eq(Lower& lw, const std::string& name, const std::string& en) {
    Ty t = Ty::Enum(en);
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    int64_t ta = load(lw, ps[0], 0, Ty::Int());
    int64_t tb = load(lw, ps[1], 0, Ty::Int());
    int64_t same = lw.new_block();
    // Tags must match before any field is read: variant_walk picks the layout from the first
    // value's tag and loads both objects by it.
    lw.branch(lw.op(Opcode::Eq, {ta, tb}, Ty::Bool()), same, {}, no, {});
    lw.cur = same;
    // The callback has to leave the current block at ok, because variant_walk emits the next
    // field's loads, or the final jump to done, wherever it ends.
    variant_walk(lw, en, ta, ps[0], ps[1], yes, [&](const Ty& ft, int64_t x, int64_t y) {
        int64_t ok = lw.new_block();
        lw.branch(field_eq(lw, ft, x, y), ok, {}, no, {});
        lw.cur = ok;
    });
    end_eq(lw, name, yes, no);
}

// Emits one test per variant that has fields. With variants A, B(Int) and C(Str, Int), only tags 1
// and 2 are tested; tag 0 fails both and takes the last jump to done. Both objects must carry this
// tag, and done stays unsealed for the caller.
void variant_walk(Lower& lw, const std::string& en, int64_t tag, int64_t a, int64_t b, int64_t done,
                         const std::function<void(const Ty&, int64_t, int64_t)>& field) {
    const auto cases = lw.enums.get_or(en, {});
    for (size_t k = 0; k < cases.size(); k++) {
        if (cases[k].fields.empty()) continue;
        int64_t here = lw.new_block(), next = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)k, Ty::Int())}, Ty::Bool()), here, {}, next, {});
        lw.cur = here;
        for (size_t j = 0; j < cases[k].fields.size(); j++) {
            const Ty& ft = cases[k].fields[j].ty;
            // Word 0 holds the tag, so field j is at word j + 1.
            field(ft, load(lw, a, (int64_t)j + 1, ft), load(lw, b, (int64_t)j + 1, ft));
        }
        lw.jump(done, {});
        lw.cur = next;
    }
    lw.jump(done, {});
}

// The queue also holds ordering and sorting functions, and the name's prefix tells them apart,
// since one type may be queued under several. Generating a body can add names to the queue through
// field_eq while this runs.
void gen_enum_eqs(Lower& lw) {
    drain(lw.eq_tys, lw.eqs_done, [&](const std::string& name, const Ty& t) {
        if (text::starts_with(name, "cmp.")) {
            gen_cmp(lw, name, t);
            return;
        }
        if (text::starts_with(name, "sort.")) {
            gen_list_sort(lw, name, t);
            return;
        }
        if (text::starts_with(name, "lt.")) {
            gen_lt(lw, name, t);
            return;
        }
        switch (t.tag) {
            case TyTag::List: gen_list_eq(lw, name, t); break;
            case TyTag::Struct: gen_struct_eq(lw, name, t.n); break;
            case TyTag::Enum: gen_eq(lw, name, t.n); break;
            case TyTag::Opt: gen_opt_eq(lw, name, t); break;
            case TyTag::Map:
            case TyTag::Set: gen_table_eq(lw, name, t); break;
            case TyTag::Tuple: gen_tuple_eq(lw, name, t); break;
            default:
                // field_eq asks for functions only for the kinds handled above, so another kind
                // here means the queue and this switch disagree. It is reported as a problem,
                // since the queued name would otherwise have no body.
                lw.problems.push_back(
                    Problem{RULE_BUILD, {1, 1}, "internal error: no equality generator for `" + t.name() + "`"});
                break;
        }
    });
}

}  // namespace zyl::mir

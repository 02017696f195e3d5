// Equality of composite values: `==` on lists, maps, sets, structs and
// enums with fields calls a generated "eq." function per type, queued by
// name on first use and generated after the program's functions. Floats
// inside compare with "feq", as the operator does on plain floats, so a NaN
// field makes two values unequal, even a value and itself.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

// Makes a block with one fresh value per type as its parameters. Each jump to the block must pass
// that many arguments in the same order; gen_list_eq uses this for its loop index.
int64_t param_block(Lower& lw, const std::vector<Ty>& params) {
    int64_t b = lw.new_block();
    for (const Ty& t : params)
        lw.blocks[b].params.push_back(lw.new_value(t, ""));
    return b;
}

}  // namespace

// Picks the function that compares two values of t. If the answer is a generated one, asking for
// its name also registers and queues it, so this is more than a lookup.
std::string Lower::eq_fn_name(const Ty& t) {
    // A declared `eq` serves only with the shape of an equality test.
    if (tag_in(t, {TyTag::Struct, TyTag::Enum}))
        if (const Sig* own = sigs.find(t.n + ".eq"))
            if (own->params.size() == 2 && own->ret.tag == TyTag::Bool && !own->fails) return t.n + ".eq";
    return queued_pair_fn("eq.", t, Ty::Bool());
}

// The signature doubles as the mark that a name is already queued. It is set before any body
// exists, so a type that contains itself finds its own name on the second request instead of
// queuing again.
std::string Lower::queued_pair_fn(const std::string& prefix, const Ty& t, const Ty& result) {
    std::string name = prefix + t.name();
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{t, t}, result, false});
        // One table serves the names of several generators; gen_enum_eqs tells them apart by the
        // prefix of the name.
        eq_tys.set(name, t);
    }
    return name;
}

// Compares two values of type t and returns the id of a bool. The generators below use it for each
// element or field, and it may queue further functions for nested types.
int64_t Lower::field_eq(const Ty& t, int64_t x, int64_t y) {
    switch (t.tag) {
        case TyTag::Float:
        case TyTag::F32: return op(Opcode::Feq, {x, y}, Ty::Bool());
        case TyTag::Str: return call("rt.str_eq", {x, y}, Ty::Bool());
        case TyTag::Bytes: return call("rt.bytes_eq", {x, y}, Ty::Bool());
        case TyTag::List:
        case TyTag::Struct: return call_guarded(eq_fn_name(t), {x, y}, Ty::Bool());
        case TyTag::Enum:
            // A flat enum is a plain number, so a word compare is enough. Another enum is an
            // object with a tag and fields, where a word compare would test the reference and not
            // the contents.
            if (!is_flat(t.n)) return call_guarded(eq_fn_name(t), {x, y}, Ty::Bool());
            return op(Opcode::Eq, {x, y}, Ty::Bool());
        case TyTag::Opt:
        case TyTag::Map:
        case TyTag::Set:
        case TyTag::Tuple: return call_guarded(eq_fn_name(t), {x, y}, Ty::Bool());
        case TyTag::Tensor:
            problem({1, 1}, "comparing a `" + t.name() + "` inside a value isn't in the native subset yet");
            // The problem is already recorded; a value is still returned so that the caller can go
            // on building its branch.
            return op(Opcode::Eq, {x, y}, Ty::Bool());
        default: return op(Opcode::Eq, {x, y}, Ty::Bool());
    }
}

// An empty result has two meanings: the operator or type is not handled here, or a problem was
// reported. Optionals fall in the first group, although field_eq accepts them inside other values.
OptVal Lower::eq_operator(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    if (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) return std::nullopt;
    if (!tag_in(l.ty, {TyTag::List, TyTag::Struct, TyTag::Enum, TyTag::Tuple, TyTag::Map, TyTag::Set}))
        return std::nullopt;
    // Without an element type there is no way to choose how elements compare.
    if (l.ty.tag == TyTag::List && l.ty.e().is_unknown()) return std::nullopt;
    if (!same_ty(l.ty, r.ty)) {
        problem(pos, "expected `" + l.ty.name() + "`, found `" + r.ty.name() + "`");
        return std::nullopt;
    }
    if (auto v = list_equal(opr, l, r)) return v;
    // This test holds when the type has no fitting `eq` of its own; a declared one makes the names
    // differ and is called through field_eq below.
    if (l.ty.tag == TyTag::Enum && !is_flat(l.ty.n) && eq_fn_name(l.ty) == "eq." + l.ty.name())
        return Val{enum_compare(opr == ast::BinOp::Eq, l, r), Ty::Bool()};
    int64_t eq = field_eq(l.ty, l.id, r.id);
    // `!=` is the negated equality, so a value with a NaN field gives true for `v != v`.
    if (opr == ast::BinOp::Ne) eq = op(Opcode::Not, {eq}, Ty::Bool());
    return Val{eq, Ty::Bool()};
}

// Fills the two shared exit blocks, returning 1 from `yes` and 0 from `no`. It comes last in a
// generator, when the branches to both blocks are in place.
void Lower::end_eq(const std::string& name, int64_t yes, int64_t no) {
    cur = yes;
    finish(return_of(konst(1, Ty::Bool())));
    cur = no;
    finish(return_of(konst(0, Ty::Bool())));
    end_generated(name);
}

// The equality generators don't seal blocks as they go, since `no` and a loop head gain
// predecessors until the end. Here every block is marked in one pass, just before the function is
// closed.
void Lower::end_generated(const std::string& name) {
    for (size_t b = 0; b < sealed.size(); b++)
        sealed[b] = true;
    end_fn(name, {1, 1});
}

void Lower::gen_list_eq(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    int64_t n = op(Opcode::Len, {ps[0]}, Ty::Int());
    int64_t head = param_block(*this, {Ty::Int()});
    int64_t nb = op(Opcode::Len, {ps[1]}, Ty::Int());
    // Unequal lengths leave before any element is read. From here on n stands for both lengths,
    // and the loop starts with index 0.
    branch(op(Opcode::Eq, {n, nb}, Ty::Bool()), head, {konst(0, Ty::Int())}, no, {});
    cur = head;
    int64_t i = blocks[head].params[0];
    int64_t body = new_block();
    // Two empty lists give 0 < 0, which is false, so they go straight to `yes`. For [1, 2] and [1,
    // 3], index 0 matches, index 1 differs and the loop leaves through `no`.
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, yes, {});
    cur = body;
    // The test in the loop head keeps i below n, and n equals the other length, so the index fits
    // both lists.
    int64_t x = list_elem_in_range(ps[0], i, t.e());
    int64_t y = list_elem_in_range(ps[1], i, t.e());
    int64_t next = new_block();
    branch(field_eq(t.e(), x, y), next, {}, no, {});
    cur = next;
    jump(head, {op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int())});
    end_eq(name, yes, no);
}

// Two nones are equal, a none and a value are not, and two values compare
// their contents. There is no identity shortcut: one boxed NaN is not equal
// to itself, as with plain floats.
void Lower::gen_opt_eq(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    // A none is the zero word, so absence is tested without reading memory.
    int64_t zero = konst(0, Ty::Int());
    int64_t first_none = new_block(), first_some = new_block(), both = new_block();
    branch(op(Opcode::Eq, {ps[0], zero}, Ty::Bool()), first_none, {}, first_some, {});
    cur = first_none;
    branch(op(Opcode::Eq, {ps[1], zero}, Ty::Bool()), yes, {}, no, {});
    cur = first_some;
    branch(op(Opcode::Eq, {ps[1], zero}, Ty::Bool()), no, {}, both, {});
    cur = both;
    const Ty& in = t.t();
    // These kinds can have a zero word as a real value, such as the int 0, which would look like
    // none. They therefore sit in a box and are read from its slot 0; for other kinds the optional
    // is the reference itself, and a copy just changes its type.
    bool boxed = tag_in(in, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char, TyTag::U8, TyTag::Sized, TyTag::F32,
                             TyTag::Opt}) ||
                 (in.tag == TyTag::Enum && is_flat(in.n));
    int64_t a = boxed ? load(ps[0], 0, in) : op(Opcode::Copy, {ps[0]}, in);
    int64_t b = boxed ? load(ps[1], 0, in) : op(Opcode::Copy, {ps[1]}, in);
    branch(field_eq(in, a, b), yes, {}, no, {});
    end_eq(name, yes, no);
}

void Lower::gen_struct_eq(const std::string& name, const std::string& key) {
    Ty t = Ty::Struct(key);
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    // Slots follow the order of the fields and start at 0, as a struct has no tag. With no slots
    // the loop adds nothing and two values are equal.
    const auto slots = structs.get_or(key, {});
    for (size_t k = 0; k < slots.size(); k++) {
        int64_t x = load(ps[0], (int64_t)k, slots[k].second);
        int64_t y = load(ps[1], (int64_t)k, slots[k].second);
        int64_t next = new_block();
        branch(field_eq(slots[k].second, x, y), next, {}, no, {});
        cur = next;
    }
    jump(yes, {});
    end_eq(name, yes, no);
}

// No shortcut on identity: a value whose fields hold a NaN is unequal to
// itself, as the float is.
void Lower::gen_eq(const std::string& name, const std::string& en) {
    Ty t = Ty::Enum(en);
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    int64_t ta = load(ps[0], 0, Ty::Int());
    int64_t tb = load(ps[1], 0, Ty::Int());
    int64_t same = new_block();
    // Different variants are unequal at once. Past this branch both values share a variant, so the
    // walk needs just one tag and may read the same slots from both.
    branch(op(Opcode::Eq, {ta, tb}, Ty::Bool()), same, {}, no, {});
    cur = same;
    variant_walk(en, ta, ps[0], ps[1], yes, [&](const Ty& ft, int64_t x, int64_t y) {
        int64_t ok = new_block();
        branch(field_eq(ft, x, y), ok, {}, no, {});
        cur = ok;
    });
    end_eq(name, yes, no);
}

// Emits a chain of tag tests and calls `field` for each field pair of the variant that matches.
// The callback may end the current block, but must leave `cur` on an open one, where the next load
// is placed.
void Lower::variant_walk(const std::string& en, int64_t tag, int64_t a, int64_t b, int64_t done,
                         const std::function<void(const Ty&, int64_t, int64_t)>& field) {
    const auto cases = enums.get_or(en, {});
    for (size_t k = 0; k < cases.size(); k++) {
        // A variant without fields needs no test, as equal tags already settle it; it falls
        // through the chain to the last jump. With A, B(int) and C(str, int), tags 1 and 2 are
        // tested and tag 0 reaches `done` untested.
        if (cases[k].fields.empty()) continue;
        int64_t here = new_block(), next = new_block();
        branch(op(Opcode::Eq, {tag, konst((int64_t)k, Ty::Int())}, Ty::Bool()), here, {}, next, {});
        cur = here;
        for (size_t j = 0; j < cases[k].fields.size(); j++) {
            const Ty& ft = cases[k].fields[j].ty;
            // Slot 0 holds the tag, so field j is in slot j + 1.
            field(ft, load(a, (int64_t)j + 1, ft), load(b, (int64_t)j + 1, ft));
        }
        jump(done, {});
        cur = next;
    }
    jump(done, {});
}

void Lower::gen_enum_eqs() {
    // Generating one body can queue more: the function for a list of structs asks for the one of
    // the struct.
    drain(eq_tys, eqs_done, [&](const std::string& name, const Ty& t) {
        // The prefix is checked before the type, because the same type can be queued under several
        // prefixes.
        if (text::starts_with(name, "cmp.")) {
            gen_cmp(name, t);
            return;
        }
        if (text::starts_with(name, "sort.")) {
            gen_list_sort(name, t);
            return;
        }
        if (text::starts_with(name, "lt.")) {
            gen_lt(name, t);
            return;
        }
        switch (t.tag) {
            case TyTag::List: gen_list_eq(name, t); break;
            case TyTag::Struct: gen_struct_eq(name, t.n); break;
            case TyTag::Enum: gen_eq(name, t.n); break;
            case TyTag::Opt: gen_opt_eq(name, t); break;
            case TyTag::Map:
            case TyTag::Set: gen_table_eq(name, t); break;
            case TyTag::Tuple: gen_tuple_eq(name, t); break;
            default:
                // field_eq queues kinds that have a case above, so a new kind added there needs a
                // generator here too.
                problems.push_back(
                    Problem{RULE_BUILD, {1, 1}, "internal error: no equality generator for `" + t.name() + "`"});
                break;
        }
    });
}

}  // namespace zyl::mir

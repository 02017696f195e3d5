// Texts of values as holes, optionals and format specifications show them,
// printing through those texts, and `io.eprint`.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/ir/text_layout.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool boxed_inner(const Ty& t) { return is_number(t); }

// The flags are kept as one string of single characters, so the order they were written in makes
// no difference here.
bool has_flag(const ast::FormatSpec& s, char f) { return s.flags.find(f) != std::string::npos; }

}  // namespace

// Each half is one zero-extending 32-bit load (little-endian: the length's
// half comes first).
int64_t text_len_at(Lower& lw, int64_t a) { return lw.emit(prim_inst(Prim::Pload32, {a}), Ty::Int()); }

// The shift is counted in bits and a load needs a byte offset, so it is divided by 8: the upper
// half of a 64-bit word, at a shift of 32, starts 4 bytes in.
int64_t text_count_at(Lower& lw, int64_t a) {
    int64_t hi = lw.op(Opcode::Add, {a, lw.konst(TEXT_COUNT_SHIFT / 8, Ty::Int())}, Ty::Int());
    return lw.emit(prim_inst(Prim::Pload32, {hi}), Ty::Int());
}

// This gives an address only and loads nothing; the byte at index k is then at the result plus k.
int64_t text_data_at(Lower& lw, int64_t a) { return lw.op(Opcode::Add, {a, lw.konst(TEXT_DATA, Ty::Int())}, Ty::Int()); }

// A present optional's value: numbers, chars, bools, flat enums and inner
// optionals live in a box, every other value is the optional's word itself.
int64_t opt_unwrap(Lower& lw, const Val& v) {
    Ty inner = v.ty.t();
    // A boxed F32 is loaded as a Float. opt_text still labels the value with the optional's inner
    // type, so hole_text goes on to pick the F32 formatter. The loads read through v's word, so
    // this may run only where the optional is known to be present.
    if (boxed_inner(inner)) return load(lw, v.id, 0, inner.tag == TyTag::F32 ? Ty::Float() : inner);
    // The box keeps the two levels of a nested optional apart: an outer word of 0 is an absent
    // outer, while a non-zero word whose box holds 0 is a present outer with an absent inner.
    if (inner.tag == TyTag::Opt || (inner.tag == TyTag::Enum && is_flat(lw, inner.n))) return load(lw, v.id, 0, inner);
    // No memory is read: the same word goes on under a new id that carries the inner type.
    return lw.op(Opcode::Copy, {v.id}, inner);
}

// Gives the id of a str value holding the text v shows in a `{}` hole. None means the type has no
// such text; that was already reported, so a caller only has to stop and pass the none on.
std::optional<int64_t> hole_text(Lower& lw, const Val& v, const ast::Pos& pos) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Str: return v.id;
        case TyTag::Int: return lw.call("rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Bool: return lw.call("rt.fmt_bool", {v.id}, Ty::Str());
        case TyTag::Char: return lw.call("rt.str_char", {v.id}, Ty::Str());
        case TyTag::Float: return lw.call("rt.fmt_float", {v.id}, Ty::Str());
        case TyTag::F32: return lw.call("rt.fmt_f32", {v.id}, Ty::Str());
        // The word alone doesn't tell signed from unsigned: all 64 bits set is
        // 18446744073709551615 as a U64 and -1 as a signed integer, so the type has to choose the
        // call.
        case TyTag::Sized: return lw.call(t.is_sized(IntKind::U64) ? "rt.fmt_u64" : "rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::U8: return lw.call("rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Bytes: return lw.call("rt.bytes_show", {v.id}, Ty::Str());
        case TyTag::Tensor: return lw.call("rt.tensor_text", {v.id}, Ty::Str());
        // opt_text calls back into hole_text for the inner value. The type loses one optional on
        // each round, so the recursion ends.
        case TyTag::Opt: return shown_text(lw, v, pos);
        case TyTag::Atomic: return plain_text(lw, v);
        case TyTag::Ref:
            // With a gap the case leaves the switch, and since a Ref isn't among the tags tested
            // after it, the type ends up reported as unsupported.
            if (!text_gap(lw, t).empty()) break;
            return ref_text_call(lw, t, v.id);
        case TyTag::List: {
            // The text that printing the list shows.
            int64_t levels = 0;
            // levels counts the lists below the outermost one, and inner stops at the first type
            // that isn't a list: a list of ints gives 0, a list of lists of ints gives 1, both
            // with the kind of int.
            const Ty* inner = &t.e();
            while (inner->tag == TyTag::List) {
                levels++;
                inner = &inner->e();
            }
            int64_t kind = deep_kind(*inner);
            // A negative kind means the runtime's list printer doesn't cover the innermost type;
            // the list then gets a second chance below as a compound text.
            if (kind < 0) break;
            return lw.call("rt.fmt_list_deep", {v.id, lw.konst(levels, Ty::Int()), lw.konst(kind, Ty::Int())}, Ty::Str());
        }
        case TyTag::Struct:
        case TyTag::Enum:
        case TyTag::Any: return plain_text(lw, v);
        default: break;
    }
    // Tuples, maps, sets and the lists left over from the switch arrive here. text_gap must be
    // empty before any text is emitted, otherwise the type is refused as a whole.
    if (tag_in(t, {TyTag::Struct, TyTag::Enum, TyTag::Any, TyTag::List, TyTag::Tuple, TyTag::Map, TyTag::Set}) &&
        text_gap(lw, t).empty())
        return is_compound_text(t) ? compound_text(lw, v) : plain_text(lw, v);
    lw.unsupported(pos, "the text of a `" + t.name() + "`");
    return std::nullopt;
}

// The text inside a composite value: strings and chars quoted.
std::optional<int64_t> nested_text(Lower& lw, const Val& v, const ast::Pos& pos) {
    // Only strings, chars and optionals differ from the hole's text. Passing top as false for an
    // optional keeps the quotes through any depth: a present str `a` shows as a when alone and in
    // quotes when inside another value.
    switch (v.ty.tag) {
        case TyTag::Str: return lw.call("rt.str_quoted", {v.id}, Ty::Str());
        case TyTag::Char: return lw.call("rt.char_quoted", {v.id}, Ty::Str());
        case TyTag::Opt: return opt_text(lw, v, pos, false);
        default: return hole_text(lw, v, pos);
    }
}

// "none", or the present value's text: the top-level text when shown
// alone, the nested one inside another value.
std::optional<int64_t> opt_text(Lower& lw, const Val& v, const ast::Pos& pos, bool top) {
    int64_t absent = lw.new_block();
    int64_t present = lw.new_block();
    int64_t join = lw.new_block();
    int64_t result = lw.new_value(Ty::Str(), "");
    // The result is the join block's parameter, so each jump to join must hand over exactly one
    // str: "none" from one side, the value's text from the other.
    lw.blocks[join].params.push_back(result);
    int64_t c = lw.op(Opcode::Eq, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool());
    lw.branch(c, absent, {}, present, {});
    // Both blocks have this branch as their single predecessor, so they can be sealed at once;
    // join has to wait until both of its jumps are made.
    lw.seal(absent);
    lw.seal(present);
    lw.cur = absent;
    lw.jump(join, {lw.str_value("none")});
    lw.cur = present;
    // Unwrapping happens inside the present block, because for a boxed value it loads through a
    // word that is 0 when the optional is absent.
    Val inner{opt_unwrap(lw, v), v.ty.t()};
    auto t = top ? hole_text(lw, inner, pos) : nested_text(lw, inner, pos);
    if (!t) return std::nullopt;
    // Making the inner text may open blocks of its own, as a nested optional does, so this jump
    // leaves from whichever block is current now, not necessarily from present.
    lw.jump(join, {*t});
    lw.seal(join);
    lw.cur = join;
    return result;
}

std::optional<int64_t> shown_text(Lower& lw, const Val& v, const ast::Pos& pos) { return opt_text(lw, v, pos, true); }

// ---- Joins ----

OptVal lower_join(Lower& lw, const Val& l, const Val& sep, const ast::Pos& pos) {
    if (sep.ty.tag != TyTag::Str) {
        lw.problem(pos, "`.join()` needs a `str`, found `" + sep.ty.name() + "`");
        return std::nullopt;
    }
    // Strings and chars are joined by one runtime call over the whole list, and ints too when the
    // `joinints` option is on. Other elements need a text made by type, so a loop is emitted for
    // them.
    switch (l.ty.e().tag) {
        case TyTag::Str: return Val{lw.call("rt.list_join", {l.id, sep.id}, Ty::Str()), Ty::Str()};
        case TyTag::Char: return Val{lw.call("rt.list_join_chars", {l.id, sep.id}, Ty::Str()), Ty::Str()};
        case TyTag::Int:
            if (lw.opts.on("joinints")) return Val{lw.call("rt.list_join_ints", {l.id, sep.id}, Ty::Str()), Ty::Str()};
            return join_texts(lw, l, sep.id, pos);
        default: return join_texts(lw, l, sep.id, pos);
    }
}

// The elements' texts with the separator before all but the first.
OptVal join_texts(Lower& lw, const Val& l, int64_t sep, const ast::Pos& pos) {
    const Ty& e = l.ty.e();
    if (e.is_unknown()) return lw.unsupported(pos, "`.join()` on `" + l.ty.name() + "`");
    int64_t b = new_builder(lw);
    // The callback must return an id and can't stop join_loop halfway, so a failure is only noted
    // here. The loop's blocks are still completed, and the join gives none afterwards.
    bool ok = true;
    join_loop(lw, b, l, sep, [&](int64_t i) {
        auto t = hole_text(lw, Val{lw.op(Opcode::Get, {l.id, i}, e), e}, pos);
        if (!t) ok = false;
        return t ? *t : lw.str_value("");
    });
    if (!ok) return std::nullopt;
    return Val{built_text(lw, b), Ty::Str()};
}

// For each element i of the list: the separator unless i is 0, then the
// text piece(i) gives.
void join_loop(Lower& lw, int64_t b, const Val& l, int64_t sep, const std::function<int64_t(int64_t)>& piece) {
    // The length is read once, before the loop, so the header compares against a fixed n. With n =
    // 0 the first test goes straight to exit and nothing is put into the builder.
    int64_t n = lw.op(Opcode::Len, {l.id}, Ty::Int());
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    // The index is the header's parameter, given as 0 on entry and as i + 1 by the jump back from
    // the body.
    lw.blocks[head].params = {i};
    lw.jump(head, {lw.konst(0, Ty::Int())});
    lw.cur = head;
    int64_t body = lw.new_block();
    int64_t exit = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    // The element's text is made before its separator is put. piece may also move lw.cur to a new
    // block, and the steps after it carry on from there.
    int64_t t = piece(i);
    int64_t first = lw.op(Opcode::Eq, {i, lw.konst(0, Ty::Int())}, Ty::Bool());
    // A Select makes the choice without a branch, so the loop body needs no extra blocks. For
    // three elements the order is a, sep, b, sep, c.
    put_str(lw, b, lw.op(Opcode::Select, {first, lw.str_value(""), sep}, Ty::Str()));
    put_str(lw, b, t);
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    // The header has two predecessors, the entry and the jump just made, so it can't be sealed any
    // earlier.
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
}

// ---- Format specifications ----

OptVal fmt_text(Lower& lw, const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos) {
    const Ty& ty = v.ty;
    // -1 stands for no precision, which keeps it apart from a given precision of 0.
    int64_t p = spec.precision ? *spec.precision : -1;
    int64_t t = -1;
    bool number = tag_in(ty, {TyTag::Int, TyTag::Sized, TyTag::Float, TyTag::F32});
    switch (ty.tag) {
        case TyTag::Bool: t = lw.call("rt.fmt_bool", {v.id}, Ty::Str()); break;
        case TyTag::Str: t = v.id; break;
        case TyTag::Char: t = lw.call("rt.str_char", {v.id}, Ty::Str()); break;
        case TyTag::Float:
        case TyTag::F32: {
            bool single = ty.tag == TyTag::F32;
            // The exponent form is tested first and takes the precision along, -1 included.
            // Without the flag, a given precision selects the fixed form, and otherwise the type's
            // plain text is used.
            if (has_flag(spec, 'e'))
                t = lw.call("rt.fmt_exp", {v.id, lw.konst(p, Ty::Int()), lw.konst(single ? 1 : 0, Ty::Int())}, Ty::Str());
            else if (p >= 0)
                t = lw.call("rt.fmt_float_fixed", {v.id, lw.konst(p, Ty::Int())}, Ty::Str());
            else
                t = lw.call(single ? "rt.fmt_f32" : "rt.fmt_float", {v.id}, Ty::Str());
            break;
        }
        case TyTag::Int:
        case TyTag::Sized: {
            bool u = ty.is_sized(IntKind::U64);
            // Binary wins over hex, and both over decimal, with separate calls for U64. The
            // zero-filled shortcut returns past all the steps below, so it requires the flags to
            // be exactly "0": a width of 5 turns -42 into -0042, while a further flag such as ','
            // takes the general path.
            if (has_flag(spec, 'b'))
                t = lw.call(u ? "rt.fmt_radix_u" : "rt.fmt_radix", {v.id, lw.konst(2, Ty::Int())}, Ty::Str());
            else if (spec.hex)
                t = lw.call(u ? "rt.fmt_hex_u" : "rt.fmt_hex", {v.id}, Ty::Str());
            else if (u)
                t = lw.call("rt.fmt_u64", {v.id}, Ty::Str());
            else if (lw.opts.off("intwidth"))
                t = lw.call("rt.fmt_int", {v.id}, Ty::Str());
            else if (ty.tag == TyTag::Int && spec.width && spec.flags == "0")
                // Zeros after the sign up to the width: the text made at its
                // length, which no fill can then widen.
                return Val{lw.call("rt.int_zero_text", {v.id, lw.konst(*spec.width, Ty::Int())}, Ty::Str()), Ty::Str()};
            else
                t = lw.call("rt.int_text", {v.id}, Ty::Str());
            break;
        }
        // Other types take the text of a plain hole. Precision, hex and the `b` and `e` flags
        // aren't looked at for them, but the steps after the switch still apply.
        default: {
            auto s = hole_text(lw, v, pos);
            if (!s) return std::nullopt;
            t = *s;
        }
    }
    // From here on each step works on the text left by the one before: grouping, plus sign, zeros,
    // padding. The width therefore comes last and is measured against a text that already has its
    // separators and sign.
    if (has_flag(spec, ',')) t = lw.call("rt.fmt_group", {t}, Ty::Str());
    if (has_flag(spec, '+')) t = lw.call("rt.fmt_plus", {t}, Ty::Str());
    if (spec.width) {
        int64_t w = *spec.width;
        if (has_flag(spec, '0')) t = lw.call("rt.fmt_zero", {t, lw.konst(w, Ty::Int())}, Ty::Str());
        // The codes are 0 for `<`, 1 for `>` and 2 for any other alignment. When none is given,
        // numbers get 1 and the rest 0, so with a width of 6 an int goes to the right and a str to
        // the left.
        int64_t align = !spec.align ? (number ? 1 : 0) : *spec.align == "<" ? 0 : *spec.align == ">" ? 1 : 2;
        int64_t fill = lw.str_value(spec.fill ? *spec.fill : " ");
        t = lw.call("rt.fmt_pad", {t, lw.konst(w, Ty::Int()), fill, lw.konst(align, Ty::Int())}, Ty::Str());
    }
    return Val{t, Ty::Str()};
}

OptVal lower_fmt_print(Lower& lw, const Val& v, const ast::FormatSpec& spec, const ast::Pos& pos) {
    // A specification such as `.2` on a float can be written straight to the output without making
    // a str. Anything more, as in `8.2` or an added flag, needs the whole text first and goes
    // through fmt_text.
    bool only_precision = !spec.fill && !spec.align && !spec.width && spec.flags.empty() && !spec.hex &&
                          spec.precision && *spec.precision >= 0;
    if (only_precision && tag_in(v.ty, {TyTag::Float, TyTag::F32})) {
        lw.call("rt.out_float_fixed", {v.id, lw.konst(*spec.precision, Ty::Int())}, Ty::Unit());
        // A unit result has no value behind it, so its id is -1; what callers test is whether a
        // result came back at all.
        return Val{-1, Ty::Unit()};
    }
    auto t = fmt_text(lw, v, spec, pos);
    if (!t) return std::nullopt;
    lw.call("rt.out_str", {t->id}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

// ---- Standard error ----

OptVal lower_eprint(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `print`");
    const ast::Expr& x = args[0].value;
    // Every value first, so that nothing is written when one fails and a
    // value that prints or traps does so before the line begins.
    std::vector<Val> shown;
    const ast::Expr::Interp* interp = x.kind() == ast::Expr::Kind::Interp ? &std::get<ast::Expr::Interp>(x.v) : nullptr;
    if (interp) {
        for (const auto& part : interp->parts) {
            if (part.kind() == ast::InterpPart::Kind::Lit) {
                // A literal part has no value to compute, but it takes a slot so that shown[k]
                // belongs to parts[k] in the second loop.
                shown.push_back(Val{-1, Ty::Unit()});
                continue;
            }
            const ast::Expr& e = part.kind() == ast::InterpPart::Kind::Hole
                                     ? std::get<ast::InterpPart::Hole>(part.v).value
                                     : std::get<ast::InterpPart::Fmt>(part.v).value;
            auto v = lw.lower_value(e, std::nullopt);
            if (!v) return std::nullopt;
            shown.push_back(*v);
        }
    } else {
        auto v = lw.lower_value(x, std::nullopt);
        if (!v) return std::nullopt;
        shown.push_back(*v);
    }
    // The parts below are written with the same `rt.out_` calls that formatted printing uses; this
    // call and rt.err_end enclose them, so both must be emitted around every part.
    lw.call("rt.err_begin", {}, Ty::Unit());
    // The lock is held from the first part through the newline, so that the pieces of one line
    // stay together among threads that take it. It is emitted only for threaded programs, and its
    // release below depends on the same condition.
    if (lw.threaded) lw.call("rt.out_lock", {}, Ty::Unit());
    if (interp) {
        for (size_t k = 0; k < interp->parts.size(); k++) {
            const auto& part = interp->parts[k];
            OptVal r = Val{-1, Ty::Unit()};
            switch (part.kind()) {
                case ast::InterpPart::Kind::Lit:
                    lw.call("rt.out_str", {lw.str_value(std::get<ast::InterpPart::Lit>(part.v).text)}, Ty::Unit());
                    break;
                // The value was computed in the first loop, so only its printing is emitted here;
                // lowering the expression again would run its effects twice.
                case ast::InterpPart::Kind::Hole: r = out(lw, shown[k], interp->pos); break;
                case ast::InterpPart::Kind::Fmt:
                    r = lower_fmt_print(lw, shown[k], *std::get<ast::InterpPart::Fmt>(part.v).spec, interp->pos);
                    break;
            }
            if (!r) return std::nullopt;
        }
    } else if (!out(lw, shown[0], pos)) {
        return std::nullopt;
    }
    lw.call("rt.out_nl", {}, Ty::Unit());
    if (lw.threaded) lw.call("rt.out_unlock", {}, Ty::Unit());
    lw.call("rt.err_end", {}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir

// Expression dispatch, names, literals and the operators of the plain
// types.
#include <algorithm>

#include "host/num.hpp"
#include "ast/walk.hpp"
#include "host/text.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/collections/bytes.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/tensor.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

// Methods and members report the position of their name, so in `a.b.c()` a message points at `c`
// and not at the start of the chain.
ast::Pos expr_pos(const ast::Expr& e) {
    return std::visit(
        [](const auto& x) -> ast::Pos {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Expr::Method> || std::is_same_v<T, ast::Expr::Member>)
                return x.name_pos;
            else
                return x.pos;
        },
        e.v);
}

// Turns a chain of members into dotted text. For `a.b.c` the loop collects `c`, `b` and `a` from
// the outside in, hence the reversal. A chain that starts at anything but a name, such as `f().x`,
// gives nothing.
std::optional<std::string> path_of(const ast::Expr& e) {
    std::vector<std::string> parts;
    const ast::Expr* x = &e;
    while (x->kind() == ast::Expr::Kind::Member) {
        const auto& m = std::get<ast::Expr::Member>(x->v);
        parts.push_back(m.name);
        x = &*m.recv;
    }
    if (x->kind() != ast::Expr::Kind::Name) return std::nullopt;
    parts.push_back(std::get<ast::Expr::Name>(x->v).name);
    std::reverse(parts.begin(), parts.end());
    return text::join(parts, ".");
}

// Reports the problem and returns an empty result, so callers can refuse in a single return
// statement.
OptVal Lower::unsupported(const ast::Pos& pos, const std::string& text) {
    problem(pos, "not in the native subset yet: " + text);
    return std::nullopt;
}

namespace {

// Picks the lowering for each kind of expression. `want` is the type the place expects and can be
// absent; it steers literals and `none`. The function counts no nesting itself, so nested
// expressions have to come back in through lower_expr.
OptVal lower_expr_in(Lower& lw, const ast::Expr& e, const std::optional<Ty>& want) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str: return Val{lw.str_value(std::get<ast::Expr::Str>(e.v).value), Ty::Str()};
        case K::Bytes: return lower_bytes_lit(lw, std::get<ast::Expr::Bytes>(e.v).hex);
        case K::Interp: return lower_interp_value(lw, std::get<ast::Expr::Interp>(e.v));
        case K::Int: {
            const auto& i = std::get<ast::Expr::Int>(e.v);
            return lower_int_lit(lw, i.value, i.pos, number_want(want));
        }
        case K::Float: {
            return float_lit(lw, number_want(want), std::get<ast::Expr::Float>(e.v).value);
        }
        case K::Char: {
            const std::string& s = std::get<ast::Expr::Char>(e.v).value;
            size_t at = 0;
            // A character is held as its code point: `A` becomes the constant 65.
            char32_t c = s.empty() ? 0 : text::decode(s, at);
            return Val{lw.konst((int64_t)c, Ty::Char()), Ty::Char()};
        }
        case K::Bool: return Val{lw.konst(std::get<ast::Expr::Bool>(e.v).value ? 1 : 0, Ty::Bool()), Ty::Bool()};
        case K::NoneLit: {
            // An absent optional is the word 0.
            Ty t = want ? *want : Ty::Opt(Ty::Unknown());
            if (t.tag == TyTag::Opt) return Val{lw.konst(0, t), t};
            // `none` given as `any ToStr`: an absent optional, whose text is "none".
            if (t.tag == TyTag::Any) return Val{lw.konst(0, Ty::Opt(Ty::Int())), Ty::Opt(Ty::Int())};
            // A `none` whose value nobody takes is a statement that does nothing.
            if (t.is_unit()) return Val{-1, Ty::Unit()};
            return lw.unsupported(expr_pos(e), "`none` where no optional is expected");
        }
        case K::Hole: return lower_hole(lw, expr_pos(e), want);
        case K::Name: {
            const auto& n = std::get<ast::Expr::Name>(e.v);
            return lw.lower_name(n.name, n.pos, want);
        }
        case K::TypeArgs: return lw.unsupported(expr_pos(e), "this expression");
        case K::ListLit: {
            const auto& l = std::get<ast::Expr::ListLit>(e.v);
            return lower_list(lw, l.items, l.pos, want);
        }
        case K::Call: {
            const auto& c = std::get<ast::Expr::Call>(e.v);
            return lw.lower_call_expr(*c.callee, c.args, c.pos, want);
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            return lw.lower_method(*m.recv, m.name, m.name_pos, m.args, want);
        }
        case K::Member: {
            // The scope is opened before lent_read and lasts until the member is lowered, so it
            // covers the expression lent_read may put in place of this one.
            LentScope lent_scope(lw);
            // The replacement has to be a member expression again, as std::get throws on any other
            // kind.
            if (auto r = lent_read(lw, e)) return lower_member_expr(lw, std::get<ast::Expr::Member>(r->v), want);
            return lower_member_expr(lw, std::get<ast::Expr::Member>(e.v), want);
        }
        case K::Index: {
            LentScope lent_scope(lw);
            if (auto r = lent_read(lw, e)) {
                const auto& i = std::get<ast::Expr::Index>(r->v);
                return lw.lower_index(*i.recv, *i.index, i.pos);
            }
            const auto& i = std::get<ast::Expr::Index>(e.v);
            return lw.lower_index(*i.recv, *i.index, i.pos);
        }
        case K::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            return lw.lower_unary(u.op, *u.operand, u.pos, want);
        }
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return lw.lower_binary_expr(b.op, *b.lhs, *b.rhs, b.pos, want);
        }
        // A range used as an index does not get here: lower_index takes it apart without lowering
        // it as a value.
        case K::Range: return lw.unsupported(expr_pos(e), "a range outside `for`");
        case K::MapLit: return lower_map_lit(lw, std::get<ast::Expr::MapLit>(e.v), want);
        case K::SetLit: return lower_set_lit(lw, std::get<ast::Expr::SetLit>(e.v), want);
        case K::TupleLit: return lower_tuple_items(lw, std::get<ast::Expr::TupleLit>(e.v), want);
        case K::If: {
            const auto& i = std::get<ast::Expr::If>(e.v);
            return lower_if(lw, i.branches, i.els, i.else_err, i.pos, want);
        }
        case K::Match: {
            const auto& m = std::get<ast::Expr::Match>(e.v);
            // A match on a union is tried first; lower_match gets what union_scrutinee does not
            // recognise.
            if (auto n = union_scrutinee(lw, *m.scrutinee)) return lower_union_match(lw, *n, m.arms, m.pos, want);
            return lower_match(lw, m, want);
        }
        case K::Try: return lower_try(lw, std::get<ast::Expr::Try>(e.v));
        case K::Comp: return lower_comp(lw, std::get<ast::Expr::Comp>(e.v), want);
        case K::OrElse: {
            const auto& o = std::get<ast::Expr::OrElse>(e.v);
            OptVal got;
            // True means that the list form has dealt with the expression, even when `got` is
            // empty because it failed. Going on to lower_or_else would then lower it a second
            // time.
            if (list_or_else(lw, *o.value, *o.otherwise, o.pos, got)) return got;
            return lower_or_else(lw, o);
        }
        case K::NewRef: return lower_new_ref(lw, std::get<ast::Expr::NewRef>(e.v), want);
        case K::Closure: return lower_closure_lit(lw, std::get<ast::Expr::Closure>(e.v), want);
    }
    return std::nullopt;
}

}  // namespace

// The entry for all nested lowering: it bounds the depth and applies the copy rule for mutex
// storage. An empty result means failure, while an id below 0 means success without a value;
// callers that need an operand use lower_value.
OptVal Lower::lower_expr(const ast::Expr& e, const std::optional<Ty>& want) {
    // When the level is refused nothing was entered, so this return skips leave_nest.
    if (!enter_nest(expr_pos(e))) return std::nullopt;
    OptVal v = lower_expr_in(*this, e, want);
    // A value read out of a mutex's storage leaves it as a copy.
    if (v && v->id >= 0 && with_copied(e)) v->id = v->ty.tag == TyTag::Opt ? copy_present(*this, *v) : copy_value(*this, *v);
    // No return may be added between a successful enter_nest and this line, or the depth would
    // stay raised for the rest of the lowering.
    leave_nest();
    return v;
}

// Compares addresses, not contents: an equal expression elsewhere in the tree does not match, and
// neither does a copy of a listed node.
bool Lower::with_copied(const ast::Expr& e) const {
    return !with_copies.empty() && std::find(with_copies.begin(), with_copies.end(), &e) != with_copies.end();
}

// Like lower_expr, for places that need an operand. A unit result carries the id -1, which must
// not reach an instruction, so it is reported here.
OptVal Lower::lower_value(const ast::Expr& e, const std::optional<Ty>& want) {
    auto v = lower_expr(e, want);
    if (!v) return std::nullopt;
    if (v->id < 0) {
        problem(expr_pos(e), "this expression has no value");
        return std::nullopt;
    }
    return v;
}

// No part of the type is still open.
static bool settled(const Ty& t) {
    // The test goes through all type parts: an optional of unknown is open, and so is a list of
    // such optionals. A type without parts is settled as soon as it is known.
    if (t.is_unknown()) return false;
    return std::all_of(t.ts.begin(), t.ts.end(), [](const Ty& a) { return settled(a); });
}

// The order of the tests is the order of shadowing: a local wins over a constant parameter, then
// come constants, globals, bare variants, functions, and last the fields of `self`.
OptVal Lower::lower_name(const std::string& name, const ast::Pos& pos, const std::optional<Ty>& want) {
    if (auto key = lookup(name)) {
        Ty t = var_ty.get_or(*key, Ty::Unknown());
        if (t.is_unknown()) {
            // Marks the lowering as broken without adding a message here.
            broken = true;
            return std::nullopt;
        }
        // `mut x := none` read where an optional is wanted takes that type,
        // as check gives it: a later `x = 7` for a `u8?` is then a u8.
        if (t.tag == TyTag::Opt && t.t().is_unknown() && want && want->tag == TyTag::Opt && settled(*want)) {
            // The variable itself is retyped, not just this read, so later assignments and reads
            // see the settled type as well.
            retype(ast::Expr{ast::Expr::Name{name, pos}}, *want);
            t = *want;
        }
        return narrow_read(*this, Val{read_var(*key, cur), t}, pos, want);
    }
    if (auto c = const_param_value(*this, name)) return c;
    if (consts.has(prefix + name)) return lower_const(prefix + name, want, pos);
    // Slots of other kinds ("ct.steps", "enum:...") share the table.
    if (const_files.has(prefix + name) && globals.has(prefix + name)) {
        auto g = const_global_value(*this, prefix + name, pos);
        if (!g) broken = true;
        return g;
    }
    // A bare variant has no argument list, hence the null; lower_call_expr passes the written
    // arguments.
    if (auto v = bare_variant(*this, name, want)) return new_variant(*this, *v, nullptr, pos);
    if (sigs.has(prefix + name)) return fn_name_value(*this, name, pos);
    if (auto f = self_field(*this, name)) return f;
    problem(pos, "`" + name + "` isn't in the native subset yet (only locals, parameters and constants)");
    return std::nullopt;
}

// Inside a method a bare field name reads that field of `self` (an error
// message names its fields this way).
OptVal self_field(Lower& lw, const std::string& name) {
    // Needs both a current struct type and a `self` in scope; outside a method the name stays
    // unresolved.
    auto sk = lw.lookup("self");
    if (lw.self_ty.empty() || !sk) return std::nullopt;
    const auto* slots = lw.structs.find(lw.self_ty);
    if (!slots) return std::nullopt;
    // The position in the slot list is also the index handed to load, so the list has to keep the
    // order of the stored fields.
    for (size_t k = 0; k < slots->size(); k++)
        if ((*slots)[k].first == name)
            return Val{load(lw, lw.read_var(*sk, lw.cur), (int64_t)k, (*slots)[k].second), (*slots)[k].second};
    return std::nullopt;
}

// Answers the same question as self_field without emitting the load, for callers that just need to
// know.
bool is_self_field(Lower& lw, const std::string& name) {
    const auto* slots = lw.self_ty.empty() || !lw.lookup("self") ? nullptr : lw.structs.find(lw.self_ty);
    if (!slots) return false;
    return std::any_of(slots->begin(), slots->end(), [&](const auto& slot) { return slot.first == name; });
}

// A constant's defining expression, lowered in its home file: its names,
// and the place and frame its traps report ("at 1:9 in X", then the use).
OptVal Lower::lower_const(const std::string& key, const std::optional<Ty>& want, const ast::Pos& use) {
    // The key must be in `consts`, as lower_name checks before calling; the pointer is used
    // without a test.
    const ast::Expr* e = consts.find(key);
    // Keys stay in `consts_busy` while their value is lowered. With A defined as B and B as A,
    // lowering A marks A, then marks B, then meets A again and is refused here rather than
    // recursing without end.
    if (consts_busy.has(key)) return unsupported(expr_pos(*e), "a constant defined through itself");
    ast::Expr value = *e;
    consts_busy.add(key);
    std::string saved = prefix;
    int64_t saved_file = file;
    OrderedMap<std::string, std::string> saved_aliases = aliases;
    // A constant without a recorded file is lowered as part of the current one.
    int64_t f = const_files.get_or(key, file);
    bool rt = text::starts_with(key, "rt.");
    if (rt) {
        // Constants under `rt.` change the prefix alone: they keep the current file and aliases
        // and push no frame.
        prefix = "rt.";
    } else if (f >= 0 && f < (int64_t)file_prefix.size()) {
        // The names in the value belong to the constant's home file, so the prefix, the file and
        // the aliases switch together. Resolving them in the using file could find another
        // declaration of the same name.
        prefix = file_prefix[f];
        if (f < (int64_t)file_aliases.size()) {
            file = f;
            aliases = file_aliases[f];
        }
    }
    // `file` may already be the constant's home by now, so the file of the use has to come from
    // `saved_file`.
    if (!rt) const_frames.push_back(ConstFrame{key, use, saved_file});
    OptVal v = lower_value(value, want);
    if (!rt) const_frames.pop_back();
    // The state is restored whether or not the value could be lowered, so there must be no return
    // between saving and this point.
    prefix = saved;
    file = saved_file;
    aliases = std::move(saved_aliases);
    consts_busy.remove(key);
    return v;
}

OptVal Lower::lower_call_expr(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                              const std::optional<Ty>& want) {
    // A callee that names an enum variant builds a value and is tested first, then a generic
    // function, and what is left is an ordinary call.
    if (auto v = callee_variant(*this, callee, want)) return new_variant(*this, *v, &args, pos);
    if (is_generic_callee(*this, callee)) return lower_generic_callee(*this, callee, args, pos, want);
    return lower_call(callee, args, pos);
}

OptVal Lower::lower_unary(ast::UnOp opr, const ast::Expr& x, const ast::Pos& pos, const std::optional<Ty>& want) {
    // A spawn is lowered by the constructs the message lists, so one that reaches this point
    // stands in a place without support.
    if (opr == ast::UnOp::Spawn)
        return unsupported(pos, "a `spawn` outside a `let`, an `add`, a `wait` or a list comprehension");
    // `-(-9223372036854775808)` negates the smallest integer: the general
    // negation below traps on its overflow at run time, as for a variable.
    if (opr == ast::UnOp::Neg && x.kind() == ast::Expr::Kind::Int &&
        !text::starts_with(std::get<ast::Expr::Int>(x.v).value, "-")) {
        // The smallest integer is written as a negated literal one past the
        // largest.
        const auto& lit = std::get<ast::Expr::Int>(x.v);
        std::optional<Ty> lit_ty = number_want(want);
        if (auto v = negative_sized_lit(*this, x, lit_ty)) {
            // An empty result above means that this is no sized literal and the search goes on.
            // NO_VALUE means that it was one but gave no value, so falling through to the `int`
            // case would be wrong.
            if (v->id == NO_VALUE) return std::nullopt;
            return v;
        }
        if (lit.value == "9223372036854775808" && lit_ty && tag_in(*lit_ty, {TyTag::Float, TyTag::F32}))
            return Val{fkonst(-9223372036854775808.0), Ty::Float()};
        // The sign is joined to the digits before parsing. 9223372036854775808 alone is one too
        // large for `int`, but with the minus it is the smallest value and parses.
        auto v = num::parse_int("-" + lit.value);
        if (!v) {
            problem(lit.pos, "integer literal `-" + lit.value + "` doesn't fit in `int`");
            return std::nullopt;
        }
        // Where a float is wanted the whole number is that float (`-0` is 0.0).
        if (lit_ty && tag_in(*lit_ty, {TyTag::Float, TyTag::F32})) return float_lit(*this, lit_ty, (double)*v);
        return Val{konst(*v, Ty::Int()), Ty::Int()};
    }
    if (opr == ast::UnOp::Not) {
        // The operand of `not` is asked for as a bool whatever the surrounding place wants.
        auto v = lower_value(x, Ty::Bool());
        if (!v) return std::nullopt;
        if (v->ty.tag != TyTag::Bool) return unsupported(pos, "`not` on `" + v->ty.name() + "`");
        return Val{op(Opcode::Not, {v->id}, Ty::Bool()), Ty::Bool()};
    }
    auto v = lower_value(x, want);
    if (!v) return std::nullopt;
    if (v->ty.is_tensor() && opr == ast::UnOp::Neg) return tensor_neg(*this, *v, pos);
    if (v->ty.tag == TyTag::Int) {
        // The site gives the trap its place when the negation overflows, which happens for the
        // smallest integer.
        int64_t site = add_site(RULE_ARITH, SiteKind::Neg, "-", pos);
        return Val{checked(Opcode::Neg, {v->id}, site, Ty::Int()), Ty::Int()};
    }
    // Changing the sign of a float cannot overflow, so there is no site. For `f32` the instruction
    // works on a Float value and the result keeps the type F32.
    if (v->ty.tag == TyTag::Float) return Val{op(Opcode::Fneg, {v->id}, Ty::Float()), Ty::Float()};
    if (v->ty.tag == TyTag::F32) return Val{op(Opcode::Fneg, {v->id}, Ty::Float()), Ty::F32()};
    // Unsigned types are refused before sized_neg gets to see them.
    if (v->ty.is_sized() && !int_kind_signed(v->ty.int_kind)) {
        problems.push_back(Problem{rule(Rule::type_num_14), pos,
                                   "unary `-` is not defined for `" + v->ty.name() + "`, which is unsigned"});
        return std::nullopt;
    }
    if (v->ty.is_sized()) return sized_neg(*this, *v, pos);
    // A user type brings its own `neg` method, and the result has the type of the operand.
    if (auto key = own_method(*this, v->ty, "neg")) return Val{call(*key, {v->id}, v->ty), v->ty};
    return unsupported(pos, "`-` on `" + v->ty.name() + "`");
}

namespace {

const char* const BIG_INT = "std.bigint.BigInt";

// A big integer's sum, difference or product: std.bigint makes its limbs
// afresh, and a value no name holds dies where it is used.
bool fresh_big(const ast::Expr& e) {
    // Looks at the outermost operator and not at types, so callers have to make sure themselves
    // that the operands are big integers.
    if (e.kind() != ast::Expr::Kind::Binary) return false;
    ast::BinOp o = std::get<ast::Expr::Binary>(e.v).op;
    return o == ast::BinOp::Add || o == ast::BinOp::Sub || o == ast::BinOp::Mul;
}

// A sum or difference of big integers whose left operand (or either one of
// a sum) is such a temporary: std.bigint's own_add and own_sub may write
// the result into that operand's storage (ownsum).
OptVal owned_big_sum(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const Val& a, const Val& b) {
    if (opr != ast::BinOp::Add && opr != ast::BinOp::Sub) return std::nullopt;
    if (a.ty.tag != TyTag::Struct || b.ty.tag != TyTag::Struct || a.ty.n != BIG_INT || b.ty.n != BIG_INT ||
        lw.opts.off("ownsum"))
        return std::nullopt;
    bool left = fresh_big(l);
    // In a difference the order of the operands matters, so a temporary on the right is of use for
    // a sum alone. In `a + b * c` the product on the right qualifies; in `a - b * c` nothing does.
    if (!left && !(opr == ast::BinOp::Add && fresh_big(r))) return std::nullopt;
    std::string key = opr == ast::BinOp::Add ? "std.bigint.own_add" : "std.bigint.own_sub";
    // If the program does not contain the function, the ordinary operator method is used.
    if (!lw.sigs.has(key)) return std::nullopt;
    // Sums are the same either way round.
    Ids args = left ? Ids{a.id, b.id} : Ids{b.id, a.id};
    return Val{lw.call(key, args, a.ty), a.ty};
}

// `bigint.from_int(e)`: the int e when the call names std.bigint's.
const ast::Expr* from_int_arg(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Method) return nullptr;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    // A labelled, mutable or moved argument is not a plain int to read and leaves the call as
    // written. The pointer returned leads into `e` and lives as long as that tree.
    if (m.name != "from_int" || m.args.size() != 1 || m.args[0].label || m.args[0].mutable_ || m.args[0].moved ||
        !lw.std_module_of(*m.recv, "bigint"))
        return nullptr;
    return &m.args[0].value;
}

// The variable whose old value dies at the assignment being lowered, for
// its product by a small int (mark_dying_big).
thread_local std::string dying_big;

// The leftmost product of a chain of sums, differences and products.
const ast::Expr* leftmost_product(const ast::Expr& e, const std::string& name, int64_t depth) {
    // Follows the left operands down to `name * ...`. In `x * a + b` the sum leads to `x * a`,
    // which is returned. The depth bound keeps a very long chain from recursing too far.
    if (e.kind() != ast::Expr::Kind::Binary || depth > lower_depth_limit()) return nullptr;
    const auto& b = std::get<ast::Expr::Binary>(e.v);
    OrderedSet names;
    ast::expr_names(*b.rhs, names);
    // A right side that names the variable still needs the old value after the product, as in `x *
    // a + x`, so the storage must not be reused.
    if (names.has(name)) return nullptr;
    if (b.op == ast::BinOp::Mul && b.lhs->kind() == ast::Expr::Kind::Name &&
        std::get<ast::Expr::Name>(b.lhs->v).name == name)
        return &e;
    if (b.op != ast::BinOp::Add && b.op != ast::BinOp::Sub && b.op != ast::BinOp::Mul) return nullptr;
    return leftmost_product(*b.lhs, name, depth + 1);
}

// A big integer times, plus or minus `bigint.from_int(e)`: std.bigint's
// mul_int, add_int and sub_int take e itself, with no value of one limb
// made for it (smallint); add_int and sub_int may write into a left operand
// that is a temporary as above.
OptVal big_with_int(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const Val& a) {
    // Called after the left operand is lowered and before the right one. An empty result sends
    // lower_binary_expr on to lower the right side normally.
    if (opr != ast::BinOp::Add && opr != ast::BinOp::Sub && opr != ast::BinOp::Mul) return std::nullopt;
    if (a.ty.tag != TyTag::Struct || a.ty.n != BIG_INT || lw.opts.off("smallint")) return std::nullopt;
    const ast::Expr* e = from_int_arg(lw, r);
    if (!e) return std::nullopt;
    // Reuse in a sum or difference needs a left operand that no name holds, and the option for it
    // must be on.
    bool own = opr != ast::BinOp::Mul && fresh_big(l) && lw.opts.on("ownsum");
    bool dies = false;
    if (opr == ast::BinOp::Mul && !dying_big.empty() && l.kind() == ast::Expr::Kind::Name) {
        auto k = lw.lookup(std::get<ast::Expr::Name>(l.v).name);
        // Compares declaration keys, not names, so an inner variable that shadows the marked one
        // is not taken for it.
        dies = k && *k == dying_big;
    }
    // The mark is good for one product. It is dropped before the int argument is lowered, so a
    // product inside that argument cannot claim the variable's storage too.
    dying_big.clear();
    std::string key = opr == ast::BinOp::Mul ? (dies ? "std.bigint.own_mul_int" : "std.bigint.mul_int")
                      : opr == ast::BinOp::Add ? (own ? "std.bigint.own_add_int" : "std.bigint.add_int")
                                               : (own ? "std.bigint.own_sub_int" : "std.bigint.sub_int");
    if (!lw.sigs.has(key)) return std::nullopt;
    auto n = lw.lower_value(*e, Ty::Int());
    if (!n) return std::nullopt;
    if (n->ty.tag != TyTag::Int) return std::nullopt;
    return Val{lw.call(key, {a.id, n->id}, a.ty), a.ty};
}

}  // namespace

// Marks the variable whose old value its next assignment replaces, so that big_with_int may
// multiply in place. Parameters, the variables in `for_mut` and those not listed as movable are
// refused. The mark stays until a product uses it, clear_dying_big runs or the next call replaces
// it.
bool mark_dying_big(Lower& lw, const std::string& key, const std::string& name, const ast::Expr& value) {
    // Clearing first means that each refusal below leaves no mark from an earlier assignment.
    dying_big.clear();
    if (lw.in_rt || lw.opts.off("bigmulin") || lw.param_keys.has(key) || lw.for_mut.has(key) ||
        !lw.movable.has(lw.fn_name + "|" + key))
        return false;
    // A deferred block holds the values it names as they were.
    for (const auto& d : lw.defers)
        if (!d.empty()) return false;
    const Ty ty = lw.var_ty.get_or(key, Ty::Unknown());
    // The value must begin with the variable's own product, as in `x = x * bigint.from_int(3) +
    // y`.
    if (ty.tag != TyTag::Struct || ty.n != BIG_INT || !leftmost_product(value, name, 0)) return false;
    dying_big = key;
    return true;
}

// Drops a mark that no product has used, so that it cannot reach a later statement.
void clear_dying_big() { dying_big.clear(); }

namespace {

// Flattens nested `or` on both sides into their operands from left to right, so `a or (b or c)`
// and `(a or b) or c` give the same list.
void or_leaves(const ast::Expr& e, std::vector<const ast::Expr*>& out) {
    if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v); b && b->op == ast::BinOp::Or) {
        or_leaves(*b->lhs, out);
        or_leaves(*b->rhs, out);
        return;
    }
    out.push_back(&e);
}

// `s.contains(",") or s.contains("\n") or ...` on one text variable, each a
// single ASCII byte: one scan for any of the bytes, not one search each.
// Nothing in the chain has an effect, so the short circuit shows nowhere.
OptVal any_byte_contains(Lower& lw, const ast::Expr& l, const ast::Expr& r) {
    if (lw.in_rt || lw.opts.off("anybyte")) return std::nullopt;
    std::vector<const ast::Expr*> leaves;
    or_leaves(l, leaves);
    or_leaves(r, leaves);
    constexpr size_t MOST = 8;
    // One test gains nothing from a combined scan, and the set is capped at MOST leaves.
    if (leaves.size() < 2 || leaves.size() > MOST) return std::nullopt;
    const ast::Expr* recv = nullptr;
    std::string name, set;
    // All leaves are checked before any code is emitted, so a refusal leaves nothing behind and
    // the general `or` can start afresh.
    for (const auto* e : leaves) {
        const auto* m = std::get_if<ast::Expr::Method>(&e->v);
        if (!m || m->name != "contains" || m->args.size() != 1 || m->args[0].label) return std::nullopt;
        const auto* n = std::get_if<ast::Expr::Name>(&m->recv->v);
        const auto* lit = std::get_if<ast::Expr::Str>(&m->args[0].value.v);
        // The size counts bytes: a one-byte literal below 0x80 is a whole character, so a byte
        // scan finds the same matches as a text search.
        if (!n || !lit || lit->value.size() != 1 || static_cast<unsigned char>(lit->value[0]) >= 0x80)
            return std::nullopt;
        // One scan covers one text, so all leaves must test the same variable.
        if (recv && n->name != name) return std::nullopt;
        recv = &*m->recv;
        name = n->name;
        // Repeated bytes are added once: tests for ",", ";" and "," give the set ",;".
        if (set.find(lit->value[0]) == std::string::npos) set += lit->value;
    }
    // `contains` may also be a method of another type, so the variable must be known to be text
    // before it is lowered.
    auto t = static_ty(lw, *recv);
    if (!t || t->tag != TyTag::Str) return std::nullopt;
    auto s = lw.lower_value(*recv, std::nullopt);
    if (!s || s->ty.tag != TyTag::Str) return std::nullopt;
    return Val{lw.call("rt.str_has_any_byte", {s->id, lw.str_value(set)}, Ty::Bool()), Ty::Bool()};
}

bool is_float_lit(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Float) return true;
    const auto* u = std::get_if<ast::Expr::Unary>(&e.v);
    // The minus is a node of its own, so `-1.5` is a Unary around a Float and has to count as a
    // literal too.
    return u && u->op == ast::UnOp::Neg && is_float_lit(*u->operand);
}

// The type a number literal takes beside an operand of type t: an
// optional's value type (`o == 7` for a `u8?`), else t.
Ty value_side(const Ty& t) { return t.tag == TyTag::Opt && !t.t().is_unknown() ? t.t() : t; }

}  // namespace

OptVal Lower::lower_binary_expr(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                                const std::optional<Ty>& want) {
    // Tried before the general case below, which would branch once for each operand of the chain.
    if (opr == ast::BinOp::Or)
        if (auto v = any_byte_contains(*this, l, r)) return v;
    if (opr == ast::BinOp::And || opr == ast::BinOp::Or) {
        auto a = lower_value(l, Ty::Bool());
        if (!a) return std::nullopt;
        if (a->ty.tag != TyTag::Bool) return unsupported(pos, "`and` and `or` on `" + a->ty.name() + "`");
        // Short circuit: the join receives the left side when it decides.
        int64_t rhs = new_block();
        int64_t join = new_block();
        int64_t p = new_value(Ty::Bool(), "");
        // The result must be the join's first parameter: the edges pass it explicitly, and
        // add_edge_args appends the arguments for variables after it.
        blocks[join].params.push_back(p);
        // For `and` a true left side goes on to the right operand and a false one goes straight to
        // the join with itself as the result; `or` swaps the two targets. `false and f()` thus
        // yields false without calling `f`.
        if (opr == ast::BinOp::And)
            branch(a->id, rhs, {}, join, {a->id});
        else
            branch(a->id, join, {a->id}, rhs, {});
        // The branch is the one edge into this block, so it can be sealed before the right operand
        // reads variables.
        seal(rhs);
        cur = rhs;
        auto b = lower_value(r, Ty::Bool());
        if (!b) return std::nullopt;
        // The jump leaves from `cur`, which need not be `rhs` any more if the right operand made
        // blocks of its own.
        jump(join, {convert(*b, Ty::Bool(), pos)});
        // Both edges exist now; sealing earlier would miss the one from the right operand.
        seal(join);
        cur = join;
        return Val{p, Ty::Bool()};
    }
    // `none` has no type of its own to lower with, so the comparison is handled before either side
    // is lowered.
    if (l.kind() == ast::Expr::Kind::NoneLit || r.kind() == ast::Expr::Kind::NoneLit)
        return lower_none_cmp(*this, opr, l, r, pos);
    if (auto fused = try_fuse(*this, opr, l, r, pos, want)) return fused;
    if (auto v = slice_eq(*this, opr, l, r, pos)) return v;
    // Relies on BinOp listing the arithmetic operators first, up to Rem. The wanted type describes
    // the result, so it is passed to the operands of arithmetic alone; the result of a comparison
    // is a bool and says nothing about them.
    bool arith = opr <= ast::BinOp::Rem;
    if (is_int_lit(l) || is_float_lit(l)) {
        // A literal on the left takes the type of the right operand.
        settle_open_opt(*this, r, Ty::Int());
        // The right side is lowered first to learn its type. A literal has no effect, so the
        // change of order cannot be observed.
        auto b = lower_value(r, arith ? want : std::nullopt);
        if (!b) return std::nullopt;
        // For `7 == o` with `o` a `u8?`, the literal is lowered as a `u8`.
        auto a = lower_value(l, b->ty.is_unknown() ? std::nullopt : std::optional<Ty>(value_side(b->ty)));
        if (!a) return std::nullopt;
        return binary(opr, *a, *b, pos);
    }
    if (open_opt_name(*this, l) && r.kind() != ast::Expr::Kind::NoneLit) return open_left_binary(*this, opr, l, r, pos, want);
    auto a = lower_value(l, arith ? want : std::nullopt);
    if (!a) return std::nullopt;
    if (!a->ty.is_unknown()) settle_open_opt(*this, r, a->ty);
    // Must come before the right side is lowered, or the big integer for `from_int(e)` would have
    // been built already.
    if (auto v = big_with_int(*this, opr, l, r, *a)) return v;
    // A literal takes the value type inside an optional, while any other operand is asked for the
    // whole type of the left side.
    auto b = lower_value(r, a->ty.is_unknown() ? std::nullopt
                                               : std::optional<Ty>(is_int_lit(r) || is_float_lit(r) ? value_side(a->ty) : a->ty));
    if (!b) return std::nullopt;
    if (auto v = owned_big_sum(*this, opr, l, r, *a, *b)) return v;
    return binary(opr, *a, *b, pos);
}

namespace {

// A user type's operator method: `Vec.add` for `+` on a `Vec`.
const char* op_method_name(ast::BinOp o) {
    // Indexed by the operator's number, so the order must match BinOp: add, sub, mul, div, rem.
    static const char* const t[] = {"add", "sub", "mul", "div", "rem"};
    return o <= ast::BinOp::Rem ? t[(int)o] : "";
}

const char* op_text(ast::BinOp o) {
    // Needs one entry per operator in the order of BinOp; a new operator has to be added at the
    // same place in both.
    static const char* const t[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
    return t[(int)o];
}

Opcode int_cmp(ast::BinOp o) {
    static const Opcode t[] = {Opcode::Eq, Opcode::Ne, Opcode::Lt, Opcode::Le, Opcode::Gt, Opcode::Ge};
    // The table starts at Eq, so the operator must be a comparison; another one would index
    // outside it. Callers test for that first.
    return t[(int)o - (int)ast::BinOp::Eq];
}

bool is_cmp(ast::BinOp o) { return o >= ast::BinOp::Eq && o <= ast::BinOp::Ge; }

}  // namespace

// A negated literal counts as well: `-5` is a Unary around an Int.
bool is_int_lit(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Int) return true;
    if (e.kind() != ast::Expr::Kind::Unary) return false;
    const auto& u = std::get<ast::Expr::Unary>(e.v);
    return u.op == ast::UnOp::Neg && is_int_lit(*u.operand);
}

OptVal Lower::operator_method_call(ast::BinOp opr, const Val& a, const Val& b) {
    std::string m = op_method_name(opr);
    if (m.empty() || !tag_in(a.ty, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    // The method is looked up on the type of the left operand, so in `v * 2` it is the type of `v`
    // that has to provide `mul`.
    auto key = own_method(*this, a.ty, m);
    if (!key) return std::nullopt;
    // A method that lost its result (a program built unchecked) gives no
    // value, which the use then reports, rather than a result it never returns.
    if (const Sig* sig = sigs.find(*key); sig && sig->ret.is_unit()) {
        call(*key, {a.id, b.id}, Ty::Unit());
        return Val{-1, Ty::Unit()};
    }
    return Val{call(*key, {a.id, b.id}, a.ty), a.ty};
}

// `==` and `!=` with an optional on either side: a plain value is wrapped,
// so two absent values are equal and an absent one equals no value.
OptVal Lower::opt_compare(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    // An empty result means that this is no comparison of optionals, and binary goes on with its
    // other cases.
    if (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) return std::nullopt;
    if (l.ty.tag != TyTag::Opt && r.ty.tag != TyTag::Opt) return std::nullopt;
    // `m.get(k) == 3` on a `Map[str, int?]`: the side with fewer `?` is
    // wrapped up to the other's type, as the check lets it take that type.
    auto wraps = [](const Ty& deep, const Ty& shallow) {
        for (const Ty* t = &deep; t->tag == TyTag::Opt && !t->t().is_unknown(); t = &t->t())
            if (same_ty(t->t(), shallow)) return t != &deep;
        return false;
    };
    if (wraps(l.ty, r.ty) || wraps(r.ty, l.ty)) {
        Ty ot = wraps(l.ty, r.ty) ? l.ty : r.ty;
        // Both sides are brought to the deeper type before they are compared, so field_eq sees one
        // type. `!=` is the same comparison negated.
        int64_t eq = field_eq(*this, ot, convert(l, ot, pos), convert(r, ot, pos));
        if (opr == ast::BinOp::Ne) eq = op(Opcode::Not, {eq}, Ty::Bool());
        return Val{eq, Ty::Bool()};
    }
    Ty lt = l.ty.tag == TyTag::Opt ? l.ty.t() : l.ty;
    Ty rt = r.ty.tag == TyTag::Opt ? r.ty.t() : r.ty;
    // Here the value types must agree once a single `?` is taken off: `int?` against `int` passes
    // and is compared as `int?`, while `int?` against `str` is left to the type check in binary.
    if (lt.is_unknown() || !same_ty(lt, rt) || (same_ty(l.ty, r.ty) && l.ty.tag != TyTag::Opt)) return std::nullopt;
    Ty ot = Ty::Opt(lt);
    int64_t eq = field_eq(*this, ot, convert(l, ot, pos), convert(r, ot, pos));
    if (opr == ast::BinOp::Ne) eq = op(Opcode::Not, {eq}, Ty::Bool());
    return Val{eq, Ty::Bool()};
}

// Works on operands that are already lowered. The cases run from special to plain: a helper that
// gives a value settles the operator, and an empty result passes it on.
OptVal Lower::binary(ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos) {
    // An unknown type marks the lowering as broken and adds no message here.
    if (l.ty.is_unknown() || r.ty.is_unknown()) {
        broken = true;
        return std::nullopt;
    }
    // Tensors, pointers and optionals come before the fits test because their two operands may
    // differ in type.
    if (l.ty.is_tensor() || r.ty.is_tensor()) return tensor_op(*this, opr, l, r, pos);
    if (l.ty.tag == TyTag::Ptr && pointee_ok(l.ty.t())) return ptr_binary(*this, opr, op_text(opr), l, r, pos);
    if (auto v = opt_compare(opr, l, r, pos)) return v;
    if (!fits(r.ty, l.ty)) {
        problem(pos, "expected `" + l.ty.name() + "`, found `" + r.ty.name() + "`");
        return std::nullopt;
    }
    // Two `ref` values are the same when they name the same cell.
    if (l.ty.tag == TyTag::Ref && (opr == ast::BinOp::Eq || opr == ast::BinOp::Ne))
        return Val{op(opr == ast::BinOp::Eq ? Opcode::Eq : Opcode::Ne, {l.id, r.id}, Ty::Bool()), Ty::Bool()};
    if (auto v = cmp_operator(*this, opr, l, r, pos)) return v;
    // User-defined operators go before the built-in cases, so a struct's own `add` decides what
    // `+` means for it.
    if (auto v = operator_method_call(opr, l, r)) return v;
    if (auto v = eq_operator(*this, opr, l, r, pos)) return v;
    if (auto v = lt_operator(*this, opr, l, r, pos)) return v;
    if (l.ty.tag == TyTag::Enum && is_flat(*this, l.ty.n) && is_cmp(opr))
        return Val{op(int_cmp(opr), {l.id, r.id}, Ty::Bool()), Ty::Bool()};
    std::string text = op_text(opr);
    switch (l.ty.tag) {
        case TyTag::Int: {
            // Comparisons leave here first; the table below holds just the five arithmetic
            // operators. `and` and `or` were dealt with in lower_binary_expr.
            if (is_cmp(opr)) return Val{op(int_cmp(opr), {l.id, r.id}, Ty::Bool()), Ty::Bool()};
            static const Opcode ar[] = {Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::Rem};
            bool division = opr == ast::BinOp::Div || opr == ast::BinOp::Rem;
            // Division and remainder report under a rule of their own, apart from the overflow of
            // the other operators.
            int64_t site = division ? add_site(RULE_DIV, SiteKind::Div, text, pos) : add_site(RULE_ARITH, SiteKind::Arith, text, pos);
            return Val{checked(ar[(int)opr], {l.id, r.id}, site, Ty::Int()), Ty::Int()};
        }
        case TyTag::Char:
            // Characters compare by code point; arithmetic on them ends in the message at the
            // bottom.
            if (is_cmp(opr)) return Val{op(int_cmp(opr), {l.id, r.id}, Ty::Bool()), Ty::Bool()};
            break;
        case TyTag::Float: {
            static const Opcode fc[] = {Opcode::Feq, Opcode::Fne, Opcode::Flt, Opcode::Fle, Opcode::Fgt, Opcode::Fge};
            static const Opcode fa[] = {Opcode::Fadd, Opcode::Fsub, Opcode::Fmul, Opcode::Fdiv};
            if (is_cmp(opr)) return Val{op(fc[(int)opr - (int)ast::BinOp::Eq], {l.id, r.id}, Ty::Bool()), Ty::Bool()};
            // The table has four entries and `%` would index past its end, so a float remainder
            // goes to the message instead.
            if (opr <= ast::BinOp::Div) return Val{op(fa[(int)opr], {l.id, r.id}, Ty::Float()), Ty::Float()};
            break;
        }
        case TyTag::F32: return f32_operator(*this, opr, l, r, pos);
        case TyTag::Sized: return sized_binary(*this, opr, l, r, pos);
        case TyTag::Bytes: return bytes_operator(*this, opr, l, r, pos);
        case TyTag::Bool:
            // Bools know equality alone; an ordering such as `a < b` is reported as unsupported.
            if (opr == ast::BinOp::Eq || opr == ast::BinOp::Ne)
                return Val{op(int_cmp(opr), {l.id, r.id}, Ty::Bool()), Ty::Bool()};
            break;
        case TyTag::Str: {
            if (opr == ast::BinOp::Add) return Val{call("rt.str_cat", {l.id, r.id}, Ty::Str()), Ty::Str()};
            if (opr == ast::BinOp::Eq || opr == ast::BinOp::Ne) {
                int64_t eq = call("rt.str_eq", {l.id, r.id}, Ty::Bool());
                if (opr == ast::BinOp::Eq) return Val{eq, Ty::Bool()};
                return Val{op(Opcode::Not, {eq}, Ty::Bool()), Ty::Bool()};
            }
            if (is_cmp(opr)) {
                // The order of two texts comes back as one int whose sign decides: `a < b` becomes
                // `str_cmp(a, b) < 0`, and `a >= b` becomes `str_cmp(a, b) >= 0`.
                int64_t c = call("rt.str_cmp", {l.id, r.id}, Ty::Int());
                int64_t zero = konst(0, Ty::Int());
                return Val{op(int_cmp(opr), {c, zero}, Ty::Bool()), Ty::Bool()};
            }
            break;
        }
        default: break;
    }
    return unsupported(pos, "`" + text + "` on `" + l.ty.name() + "`");
}

// Makes a new site at each call, so call it once for each access that is emitted.
int64_t Lower::bounds_site(const ast::Pos& pos) { return add_site(RULE_BOUNDS, SiteKind::Bounds, "", pos); }

OptVal Lower::lower_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    // The forms down to the slice element look at the receiver as written. They must be tried
    // before lower_value below, which emits the code for the receiver.
    if (auto cell = grid_place(*this, recv, index, pos)) return lower_value(*cell, std::nullopt);
    if (auto d = deque_index(*this, recv, index, pos)) return d;
    if (auto c = chars_index(*this, recv, index, pos)) return c;
    // Here the receiver is itself an index expression, which the std::get relies on.
    if (elem_read_in_place(*this, recv, index))
        return slice_elem(*this, std::get<ast::Expr::Index>(recv.v), index, pos);
    auto r = lower_value(recv, std::nullopt);
    if (!r) return std::nullopt;
    if (r->ty.tag == TyTag::Bytes) return bytes_index(*this, *r, index, pos);
    if (r->ty.is_tensor()) return lower_tensor_index(*this, *r, index, pos);
    if (r->ty.tag == TyTag::Str && index.kind() == ast::Expr::Kind::Range)
        return str_range(*this, *r, std::get<ast::Expr::Range>(index.v), pos);
    if (r->ty.is_coll()) return lower_coll_index(*this, *r, index, pos);
    // A slice's trap names its range, a plain index's the `[`.
    if (index.kind() == ast::Expr::Kind::Range) {
        const auto& range = std::get<ast::Expr::Range>(index.v);
        return lower_slice(*this, *r, range, range.pos);
    }
    if (r->ty.tag != TyTag::List || r->ty.e().is_unknown())
        return unsupported(pos, "indexing a `" + r->ty.name() + "`");
    // The receiver is lowered before the index, so their effects happen in the order written.
    auto i = lower_value(index, Ty::Int());
    if (!i) return std::nullopt;
    int64_t iv = convert(*i, Ty::Int(), expr_pos(index));
    Ty e = r->ty.e();
    // Elements that flat_struct_of recognises are read through flat_at, the others through a
    // checked Get; either way the access carries a bounds site at the `[`.
    if (auto s = flat_struct_of(*this, e)) return Val{flat_at(*this, r->id, iv, *s, bounds_site(pos)), e};
    return Val{checked(Opcode::Get, {r->id, iv}, bounds_site(pos), e), e};
}

}  // namespace zyl::mir

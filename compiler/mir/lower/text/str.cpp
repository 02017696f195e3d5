// Strings and chars: interpolation, the trap texts that failing string
// entries print, the methods of `str` and `char` and the parses to `int?`.
#include <algorithm>

#include "mir/ir/module_facts.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// Piece kinds of an interpolation: text, or a scalar the builder appends.
// The runtime's builder appends a string with sb_str and hands its text
// out with sb_text.
enum class Piece { Text, Int, Char, Bool };

// Each entry named here takes a single operand, so the builder loop in `lower_interp_value` can
// call whichever one comes back with just the piece's id. A new kind needs a case here, as the
// empty name after the switch is no entry to call.
const char* piece_entry(Piece k) {
    switch (k) {
        case Piece::Text: return "rt.sb_str";
        case Piece::Int: return "rt.put_int";
        case Piece::Char: return "rt.sb_add_char";
        case Piece::Bool: return "rt.put_bool";
    }
    return "";
}

}  // namespace

// Works in two passes. The first lowers the parts in source order into pieces, each a value id
// with the way to append it. The second looks only at the number and kinds of pieces and picks the
// shortest sequence of calls for them. A failed part gives none at once, before any joining call
// is emitted.
OptVal lower_interp_value(Lower& lw, const ast::Expr::Interp& e) {
    std::vector<std::pair<int64_t, Piece>> pieces;
    size_t scalars = 0;
    for (const auto& part : e.parts) {
        std::pair<int64_t, Piece> p{-1, Piece::Text};
        switch (part.kind()) {
            case ast::InterpPart::Kind::Lit: {
                const std::string& text = std::get<ast::InterpPart::Lit>(part.v).text;
                // An empty literal adds no piece, and this `continue` goes on with the loop over
                // the parts, past the `push_back`. The shape tests below count pieces, so an empty
                // one would hide a lone `{c}` or `{n}` from them.
                if (text.empty()) continue;
                p.first = lw.str_value(text);
                break;
            }
            case ast::InterpPart::Kind::Hole: {
                const ast::Expr& x = std::get<ast::InterpPart::Hole>(part.v).value;
                auto v = lw.lower_value(x, std::nullopt);
                if (!v) return std::nullopt;
                // Just these three tags stay scalars with an entry of their own. Other types,
                // sized integers and floats among them, are made into text by `hole_text` first
                // and count as text pieces.
                if (v->ty.tag == TyTag::Int) {
                    p = {v->id, Piece::Int};
                } else if (v->ty.tag == TyTag::Char) {
                    p = {v->id, Piece::Char};
                } else if (v->ty.tag == TyTag::Bool) {
                    p = {v->id, Piece::Bool};
                } else {
                    auto t = hole_text(lw, *v, expr_pos(x));
                    if (!t) return std::nullopt;
                    p.first = *t;
                }
                break;
            }
            case ast::InterpPart::Kind::Fmt: {
                const auto& f = std::get<ast::InterpPart::Fmt>(part.v);
                auto v = lw.lower_value(f.value, std::nullopt);
                if (!v) return std::nullopt;
                // A formatted hole ends up as a text piece even when its value is an `int`, since
                // the spec has already been applied here. "{n}" may therefore take the digit
                // shortcut below, but `n` with a spec does not.
                auto t = fmt_text(lw, *v, *f.spec, expr_pos(f.value));
                if (!t) return std::nullopt;
                p.first = t->id;
                break;
            }
        }
        if (p.second != Piece::Text) scalars++;
        pieces.push_back(p);
    }
    // Also guards the code below, which reads `pieces[0]` without a further test.
    if (pieces.empty()) return Val{lw.str_value(""), Ty::Str()};
    // "{c}" alone: the character's own text, shared when it is ASCII.
    if (pieces.size() == 1 && pieces[0].second == Piece::Char && lw.opts.on("chartext"))
        return Val{lw.call("rt.str_char", {pieces[0].first}, Ty::Str()), Ty::Str()};
    // "{n}" alone: the digits written straight into a string of their own,
    // with no trip through the thread's builder.
    if (pieces.size() == 1 && pieces[0].second == Piece::Int && lw.opts.on("inttext"))
        return Val{lw.call("rt.int_text", {pieces[0].first}, Ty::Str()), Ty::Str()};
    // "{s}{c}" and "{c}{s}": one string of the exact size, the text's own
    // count plus one, with no trip through the builder and no recount.
    if (pieces.size() == 2 && scalars == 1 && lw.opts.on("catchar")) {
        const auto& [a, ka] = pieces[0];
        const auto& [b, kb] = pieces[1];
        if (ka == Piece::Text && kb == Piece::Char) return Val{lw.call("rt.str_cat_char", {a, b}, Ty::Str()), Ty::Str()};
        if (ka == Piece::Char && kb == Piece::Text) return Val{lw.call("rt.char_cat_str", {a, b}, Ty::Str()), Ty::Str()};
    }
    // One scalar is enough to send the whole string through the builder. "a{n}b" becomes
    // `sb_begin`, `sb_str`, `put_int`, `sb_str`, `sb_text`. With text pieces alone the
    // concatenation below does the work instead.
    if (scalars > 0) {
        // Every piece is computed before the builder starts: a piece's own
        // text may use the builder too.
        lw.call("rt.sb_begin", {}, Ty::Unit());
        for (const auto& [id, kind] : pieces)
            lw.call(piece_entry(kind), {id}, Ty::Unit());
        return Val{lw.call("rt.sb_text", {}, Ty::Str()), Ty::Str()};
    }
    // The first text is the running result. If it is the only piece, the loop does not run and its
    // id is returned as it is, with no call.
    int64_t acc = pieces[0].first;
    for (size_t at = 1; at < pieces.size();) {
        // A call joins the running result with at most five more texts, so six operands at the
        // most. Eight pieces take two calls: `rt.str_cat6` on pieces 0 to 5, then `rt.str_cat3` on
        // that result and pieces 6 and 7.
        size_t take = std::min<size_t>(pieces.size() - at, 5);
        Ids args{acc};
        for (size_t k = 0; k < take; k++)
            args.push_back(pieces[at + k].first);
        // The number in the name counts the operands, running result included, hence `take + 1`.
        // The entry for two has no number.
        acc = lw.call(take == 1 ? "rt.str_cat" : "rt.str_cat" + std::to_string(take + 1), args, Ty::Str());
        at += take;
    }
    return Val{acc, Ty::Str()};
}

// ---- Trap texts and argument checks ----

int64_t trap_head(Lower& lw, const std::string& rule, const ast::Pos& pos) {
    // `lw.file` indexes the table of source paths. When it is negative or past the end, `lw.path`
    // is used instead.
    const std::string& p = lw.file >= 0 && lw.file < (int64_t)lw.src_paths.size() ? lw.src_paths[lw.file] : lw.path;
    return lw.str_value(mir::trap_head(p, pos.line, pos.col, rule));
}

int64_t trap_tail(Lower& lw, const ast::Pos& pos) {
    std::string line;
    if (lw.file >= 0 && lw.file < (int64_t)lw.src_lines.size()) {
        const auto& lines = lw.src_lines[lw.file];
        if (pos.line >= 1 && pos.line <= (int64_t)lines.size()) line = lines[pos.line - 1];
    }
    return lw.str_value(excerpt(line, pos.line, pos.col) + trap_frame(lw, pos));
}

// Gives the id of a string for the argument. A `char` is turned into one by a call emitted on the
// spot, so this must run where the argument's text is wanted. For other types the problem is
// reported here, and the caller only has to return none.
std::optional<int64_t> text_arg(Lower& lw, const Val& a, const std::string& method, const ast::Pos& pos) {
    if (a.ty.tag == TyTag::Str) return a.id;
    if (a.ty.tag == TyTag::Char) return lw.call("rt.str_char", {a.id}, Ty::Str());
    lw.problem(pos, "`." + method + "()` needs a `str` or `char`, found `" + a.ty.name() + "`");
    return std::nullopt;
}

// Accepts the plain `int` type alone. A sized integer is reported as a problem and not converted,
// and the caller then returns none.
std::optional<int64_t> int_arg(Lower& lw, const Val& a, const std::string& method, const ast::Pos& pos) {
    if (a.ty.tag == TyTag::Int) return a.id;
    lw.problem(pos, "`." + method + "()` needs an `int`, found `" + a.ty.name() + "`");
    return std::nullopt;
}

// ---- Str methods ----

namespace {

// The type serves twice: as the result type of the emitted call and as the type of the value
// handed back.
struct StrRow {
    const char* name;
    const char* entry;
    Ty ty;
};

// Methods without arguments that are one call of an entry.
const std::vector<StrRow>& STR_NULLARY() {
    static const std::vector<StrRow> t{
        {"len", "rt.str_len", Ty::Int()},
        {"byte_len", "rt.str_byte_len", Ty::Int()},
        {"to_bytes", "rt.str_to_bytes", Ty::Bytes()},
        {"chars", "rt.str_chars", Ty::List(Ty::Char())},
        {"lines", "rt.str_lines", Ty::List(Ty::Str())},
        {"trim", "rt.str_trim", Ty::Str()},
        {"trim_start", "rt.str_trim_start", Ty::Str()},
        {"trim_end", "rt.str_trim_end", Ty::Str()},
        {"words", "rt.str_words", Ty::List(Ty::Str())},
        {"to_upper", "rt.str_to_upper", Ty::Str()},
        {"to_lower", "rt.str_to_lower", Ty::Str()},
    };
    return t;
}

// Methods with arguments that are one call of an entry: each argument a
// text ('t') or an int ('i'), then the trap texts when the entry can fail.
struct ArgRow {
    const char* name;
    // One letter per argument, so the length is also the number of arguments the row accepts. That
    // is how `split` and `find` can have two rows each, "t" and "ti".
    const char* kinds;
    const char* entry;
    // When set, the trap's head and tail are passed as two more operands after the arguments, in
    // that order. A row without a rule passes neither.
    std::optional<Rule> rule;
    Ty ty;
};

const std::vector<ArgRow>& STR_WITH_ARGS() {
    static const std::vector<ArgRow> t{
        {"contains", "t", "rt.str_contains", std::nullopt, Ty::Bool()},
        {"starts_with", "t", "rt.str_starts_with", std::nullopt, Ty::Bool()},
        {"ends_with", "t", "rt.str_ends_with", std::nullopt, Ty::Bool()},
        {"split", "t", "rt.str_split", Rule::type_str_4, Ty::List(Ty::Str())},
        {"find", "t", "rt.str_find_opt", std::nullopt, Ty::Opt(Ty::Int())},
        {"rfind", "t", "rt.str_rfind_opt", std::nullopt, Ty::Opt(Ty::Int())},
        {"count", "t", "rt.str_count", Rule::type_str_18, Ty::Int()},
        {"char_at", "i", "rt.str_char_at", std::nullopt, Ty::Opt(Ty::Char())},
        {"split", "ti", "rt.str_split_n", Rule::type_str_4, Ty::List(Ty::Str())},
        {"find", "ti", "rt.str_find_from_opt", std::nullopt, Ty::Opt(Ty::Int())},
        {"slice", "ii", "rt.str_slice", Rule::type_str_13, Ty::Str()},
        {"replace", "tt", "rt.str_replace", Rule::type_str_14, Ty::Str()},
    };
    return t;
}

}  // namespace

// Takes `cmp` and `to_float` itself and leaves the rest to `lower_str_method`. The latter has no
// case for `to_float` and refuses it, so a caller that wants that method must come through here.
OptVal str_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos, const std::vector<Val>& args) {
    if (name == "cmp" && args.size() == 1) return lower_cmp(lw, r, args[0], pos);
    if (name == "to_float" && args.empty()) {
        Ty t = Ty::Opt(Ty::Float());
        return Val{lw.call("rt.str_float_opt", {r.id}, t), t};
    }
    return lower_str_method(lw, r, name, pos, args);
}

OptVal refuse_str_method(Lower& lw, const std::string& name, const ast::Pos& pos) {
    std::string tail = name == "to_float" ? "()` on `str` (its result is an optional)" : "()` on `str`";
    return lw.unsupported(pos, "`." + name + tail);
}

// Tries the tables first and the special cases after them, grouped by argument count. A name that
// exists but has the wrong number of arguments falls through to the same refusal as an unknown
// name.
OptVal lower_str_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                               const std::vector<Val>& args) {
    int64_t s = r.id;
    auto text = [&](size_t k) { return text_arg(lw, args[k], name, pos); };
    auto num = [&](size_t k) { return int_arg(lw, args[k], name, pos); };
    auto give = [&](const std::string& entry, const Ids& ops, const Ty& t) { return Val{lw.call(entry, ops, t), t}; };
    if (args.empty()) {
        for (const auto& row : STR_NULLARY())
            if (name == row.name) return give(row.entry, {s}, row.ty);
        if (name == "is_empty") {
            // Being empty needs no character count: the number of bytes is zero exactly when the
            // number of characters is.
            int64_t n = lw.call("rt.str_byte_len", {s}, Ty::Int());
            return Val{lw.op(Opcode::Eq, {n, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
        }
        if (name == "to_str") return r;
        if (name == "to_int") return str_to_int_opt(lw, r);
        return refuse_str_method(lw, name, pos);
    }
    for (const auto& row : STR_WITH_ARGS()) {
        // Name and length must both match. `s.slice(1, 3)` finds its row here, while `s.slice(1)`
        // passes them all by and is handled further down.
        if (name != row.name || std::string(row.kinds).size() != args.size()) continue;
        Ids ops{s};
        for (size_t k = 0; k < args.size(); k++) {
            // A 't' argument may be a `char`: `s.contains('x')` emits `rt.str_char` first and
            // passes its result on. An argument of the wrong type stops the lowering before the
            // method's own call is emitted.
            auto a = row.kinds[k] == 't' ? text(k) : num(k);
            if (!a) return std::nullopt;
            ops.push_back(*a);
        }
        if (row.rule) {
            ops.push_back(trap_head(lw, rules::code(*row.rule), pos));
            ops.push_back(trap_tail(lw, pos));
        }
        return give(row.entry, ops, row.ty);
    }
    if (args.size() == 1) {
        if (name == "repeat") {
            auto k = num(0);
            if (!k) return std::nullopt;
            // `repeat` takes a head for each of two rules, and one tail serves both. The order of
            // the heads is part of the entry's signature.
            int64_t h1 = trap_head(lw, rules::code(Rule::type_str_10), pos);
            int64_t h2 = trap_head(lw, rules::code(Rule::type_str_15), pos);
            return give("rt.str_repeat", {s, *k, h1, h2, trap_tail(lw, pos)}, Ty::Str());
        }
        if (name == "to_int") return str_to_int_radix(lw, r, args[0], pos);
        if (name == "slice") {
            auto a = num(0);
            if (!a) return std::nullopt;
            // With one argument the slice runs to the end, so the character count stands in as the
            // end bound. The call has the same five operands as the two-argument form, which lets
            // `slice_read` fuse it as well.
            int64_t n = lw.call("rt.str_len", {s}, Ty::Int());
            int64_t h = trap_head(lw, rules::code(Rule::type_str_13), pos);
            return give("rt.str_slice", {s, *a, n, h, trap_tail(lw, pos)}, Ty::Str());
        }
        if (name == "strip_prefix" || name == "strip_suffix") {
            // `text_arg` is not used here, so a `char` is refused, although `starts_with` and
            // `ends_with` accept one.
            if (args[0].ty.tag != TyTag::Str) {
                lw.problem(pos, "`." + name + "()` needs a `str`, found `" + args[0].ty.name() + "`");
                return std::nullopt;
            }
            return give("rt.str_" + name, {s, args[0].id}, Ty::Opt(Ty::Str()));
        }
        return refuse_str_method(lw, name, pos);
    }
    if (args.size() == 2) {
        if (name == "pad_left" || name == "pad_right" || name == "center") {
            auto w = num(0);
            if (!w) return std::nullopt;
            if (args[1].ty.tag != TyTag::Char) {
                lw.problem(pos, "`." + name + "()` needs a `char` fill, found `" + args[1].ty.name() + "`");
                return std::nullopt;
            }
            // The entry is shared by the three methods and told apart by this number: 0 for
            // `pad_right`, 1 for `pad_left`, 2 for `center`.
            int64_t align = name == "pad_left" ? 1 : name == "center" ? 2 : 0;
            int64_t h = trap_head(lw, rules::code(Rule::type_str_15), pos);
            int64_t a = lw.konst(align, Ty::Int());
            return give("rt.str_pad_checked", {s, *w, args[1].id, a, h, trap_tail(lw, pos)}, Ty::Str());
        }
    }
    return refuse_str_method(lw, name, pos);
}

// Lowers `s.slice(a, b) == t` and `!=` to one comparing call, so that no string is built for the
// slice. The tests on operator, shape and types come before either side is lowered.
OptVal slice_eq(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos) {
    using K = ast::Expr::Kind;
    if ((opr != ast::BinOp::Eq && opr != ast::BinOp::Ne) || !lw.opts.on("sliceeq")) return std::nullopt;
    // The slice has to be on the left. The right side is limited to a literal or a name because it
    // is read after the slice's call has been taken out of the block.
    if (l.kind() != K::Method || (r.kind() != K::Str && r.kind() != K::Name)) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(l.v);
    if (m.name != "slice" || m.args.size() != 2 || m.args[0].label || m.args[1].label) return std::nullopt;
    auto st = recv_ty(lw, *m.recv);
    auto ot = recv_ty(lw, r);
    if (!st || st->tag != TyTag::Str || !ot || ot->tag != TyTag::Str) return std::nullopt;
    auto a = lw.lower_value(l, std::nullopt);
    if (!a) return std::nullopt;
    // A literal or a local read after the slice's call has no effect, so
    // the comparison can take the call's place.
    auto& insts = lw.blocks[lw.cur].insts;
    // The last instruction must be the very call that produced `a`. Its five operands are the
    // text, the two bounds, and the trap's head and tail. Anything else leaves the block untouched
    // and the plain comparison is used.
    bool fresh = a->ty.tag == TyTag::Str && !insts.empty() && insts.back().dst == a->id &&
                 insts.back().opcode == Opcode::Call && insts.back().name == "rt.str_slice" && insts.back().argc() == 5;
    std::optional<Inst> sl;
    if (fresh) {
        sl = insts.back();
        insts.pop_back();
    }
    auto b = lw.lower_value(r, a->ty);
    if (!b) return std::nullopt;
    if (!sl || b->ty.tag != TyTag::Str) {
        // The call goes back in before `binary` uses its result, or `a->id` would have no
        // definition. The block is looked up anew, so this does not rely on `insts` still being
        // valid after `r` was lowered.
        if (sl) lw.blocks[lw.cur].insts.push_back(*sl);
        return lw.binary(opr, *a, *b, pos);
    }
    Ids ops = sl->operands();
    // The other text goes between the end bound and the trap texts, so the operands are the text,
    // start, end, `b`, head, tail.
    int64_t eq = lw.call("rt.str_slice_eq", {ops[0], ops[1], ops[2], b->id, ops[3], ops[4]}, Ty::Bool());
    if (opr == ast::BinOp::Ne) eq = lw.op(Opcode::Not, {eq}, Ty::Bool());
    return Val{eq, Ty::Bool()};
}

// Fuses a slice with the trim or prefix or suffix test made on it. Receiver and arguments are
// already lowered when it is called, so it works by removing the slice's call from the block. Each
// return of none comes before that removal, so the caller can go on with the ordinary method.
OptVal slice_read(Lower& lw, const ast::Expr& recv, const Val& r, const std::string& name,
                  const std::vector<ast::Arg>& args, const std::vector<Val>& vs) {
    using K = ast::Expr::Kind;
    // The slice written as the receiver, not a name that holds one.
    if (recv.kind() != K::Method || std::get<ast::Expr::Method>(recv.v).name != "slice") return std::nullopt;
    // The numbers are the mode operand of `rt.str_slice_trim`; 3 stands for both ends, as 1 and 2
    // together.
    static const std::vector<std::pair<std::string, int64_t>> trims{{"trim_start", 1}, {"trim_end", 2}, {"trim", 3}};
    bool affix = (name == "starts_with" || name == "ends_with") && vs.size() == 1 && vs[0].ty.tag == TyTag::Str &&
                 (args[0].value.kind() == K::Str || args[0].value.kind() == K::Name);
    auto trim = std::find_if(trims.begin(), trims.end(), [&](const auto& t) { return t.first == name; });
    if ((!affix && (trim == trims.end() || !vs.empty())) || !lw.opts.on("slicereads")) return std::nullopt;
    // The slice's call, with nothing after it but the argument's reading,
    // which has no effect: the fused call takes its place and its trap.
    auto& insts = lw.blocks[lw.cur].insts;
    // Searches the current block backwards for the definition of the slice. If it was emitted in
    // an earlier block it is not found, and nothing is fused.
    auto at = std::find_if(insts.rbegin(), insts.rend(), [&](const Inst& i) { return i.dst == r.id; });
    if (at == insts.rend() || at->opcode != Opcode::Call || at->name != "rt.str_slice" || at->argc() != 5)
        return std::nullopt;
    // Walks the instructions emitted after the slice. A call there could have effects that the
    // slice's trap must come before, and a use of `r` would lose its definition once the slice is
    // gone.
    for (auto i = insts.rbegin(); i != at; ++i) {
        if (i->opcode == Opcode::Call) return std::nullopt;
        for (int64_t v : i->operands())
            if (v == r.id) return std::nullopt;
    }
    Ids ops = at->operands();
    // A reverse iterator's `base()` is one element further on, so `std::next(at).base()` is the
    // slice's call itself. The operands are copied out first, because the erase ends the use of
    // `at`.
    insts.erase(std::next(at).base());
    if (affix) {
        std::string entry = name == "starts_with" ? "rt.str_slice_starts" : "rt.str_slice_ends";
        return Val{lw.call(entry, {ops[0], ops[1], ops[2], vs[0].id, ops[3], ops[4]}, Ty::Bool()), Ty::Bool()};
    }
    int64_t mode = lw.konst(trim->second, Ty::Int());
    return Val{lw.call("rt.str_slice_trim", {ops[0], ops[1], ops[2], mode, ops[3], ops[4]}, Ty::Str()), Ty::Str()};
}

// s[a..b], s[a..=b], s[a..] and s[..b]: characters, as `slice` counts them
// and with its trap.
OptVal str_range(Lower& lw, const Val& r, const ast::Expr::Range& range, const ast::Pos& pos) {
    // Must be called only for a bound that is written, as it dereferences the optional unchecked.
    // A bound of the wrong type is reported as an argument of `slice`, at the bound's own
    // position.
    auto bound = [&](const std::optional<Box<ast::Expr>>& e) -> std::optional<int64_t> {
        auto v = lw.lower_value(**e, Ty::Int());
        if (!v) return std::nullopt;
        return int_arg(lw, *v, "slice", expr_pos(**e));
    };
    int64_t lo = lw.konst(0, Ty::Int());
    if (range.lo) {
        auto v = bound(range.lo);
        if (!v) return std::nullopt;
        lo = *v;
    }
    // A placeholder: both branches below set it. For a text of five characters, `s[2..]` ends at
    // 5, and `s[1..=3]` passes 1 and 4.
    int64_t hi = -1;
    if (range.hi) {
        auto v = bound(range.hi);
        if (!v) return std::nullopt;
        hi = *v;
        // An inclusive end is the exclusive end one further.
        if (range.inclusive) hi = lw.op(Opcode::Add, {hi, lw.konst(1, Ty::Int())}, Ty::Int());
    } else {
        hi = lw.call("rt.str_len", {r.id}, Ty::Int());
    }
    int64_t h = trap_head(lw, rules::code(Rule::type_str_13), pos);
    return Val{lw.call("rt.str_slice", {r.id, lo, hi, h, trap_tail(lw, pos)}, Ty::Str()), Ty::Str()};
}

// ---- Parses to `int?` ----

// A join of the parse status: the present value when the last parse
// succeeded, else none.
OptVal parsed_opt(Lower& lw, int64_t n) {
    Ty t = Ty::Opt(Ty::Int());
    // The status belongs to the last parse, so the call that made `n` must come directly before
    // this function, with no other parse between them.
    int64_t ok = lw.call("rt.parse_ok", {}, Ty::Bool());
    int64_t join = lw.new_block();
    // The result is a parameter of the join block: each arm passes its own value with its jump.
    int64_t p = lw.new_value(t, "");
    lw.blocks[join].params.push_back(p);
    int64_t yes = lw.new_block();
    int64_t no = lw.new_block();
    lw.branch(ok, yes, {}, no, {});
    // A block is sealed once its predecessors are known. The two arms have the branch alone, while
    // `join` has to wait until both jumps to it exist.
    lw.seal(yes);
    lw.seal(no);
    lw.cur = yes;
    // The present value is boxed, and none is the constant 0. Parsing "0" thus gives a box holding
    // 0, which stays distinct from none.
    lw.jump(join, {lw.call("rt.box", {n}, t)});
    lw.cur = no;
    lw.jump(join, {lw.konst(0, t)});
    lw.seal(join);
    lw.cur = join;
    return Val{p, t};
}

OptVal str_to_int_opt(Lower& lw, const Val& r) { return parsed_opt(lw, lw.call("rt.str_to_int", {r.id}, Ty::Int())); }

OptVal str_to_int_radix(Lower& lw, const Val& r, const Val& radix, const ast::Pos& pos) {
    auto k = int_arg(lw, radix, "to_int", pos);
    if (!k) return std::nullopt;
    // The radix is tested ahead of the parse, so a bad one traps and the parse is not reached.
    check_radix(lw, *k, pos);
    return parsed_opt(lw, lw.call("rt.str_to_int_radix", {r.id, *k}, Ty::Int()));
}

// Emits two tests, at least 2 and at most 36, each with a trap block of its own. A radix of 37
// passes the first and fails the second; 2 and 36 themselves pass both.
void check_radix(Lower& lw, int64_t radix, const ast::Pos& pos) {
    for (auto [opc, bound] : {std::pair<Opcode, int64_t>{Opcode::Ge, 2}, {Opcode::Le, 36}}) {
        int64_t bad = lw.new_block();
        check(lw, lw.op(opc, {radix, lw.konst(bound, Ty::Int())}, Ty::Bool()), bad);
        // After `check` the current block is the one where lowering goes on. It is kept while the
        // trap block is filled and then restored, so that the next test, or the caller's code, is
        // not emitted into the trap.
        int64_t cont = lw.cur;
        lw.seal(bad);
        lw.cur = bad;
        radix_trap(lw, radix, pos);
        lw.cur = cont;
    }
}

// Emits the message in pieces, since the radix is known only when the program runs. The order is
// fixed: head, words, number, tail.
void radix_trap(Lower& lw, int64_t radix, const ast::Pos& pos) {
    lw.call("rt.trap_begin", {trap_head(lw, rules::code(Rule::type_str_20), pos)}, Ty::Unit());
    lw.call("rt.out_str", {lw.str_value("a radix is 2 to 36, found ")}, Ty::Unit());
    lw.call("rt.out_int", {radix}, Ty::Unit());
    lw.call("rt.trap_end", {trap_tail(lw, pos)}, Ty::Unit());
    // Closes the block: control does not come back from the trap, so no jump to the continuing
    // code is emitted.
    lw.finish(unreachable_term());
}

// ---- Chars ----

OptVal lower_char_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                                const std::vector<Val>& args) {
    int64_t c = r.id;
    if (name == "cmp" && args.size() == 1) return lower_cmp(lw, r, args[0], pos);
    if (name == "to_digit" && args.size() == 1) {
        // No call of `check_radix` here, unlike `to_int` on `str`: the entry itself is given the
        // trap's texts along with the radix.
        auto radix = int_arg(lw, args[0], "to_digit", pos);
        if (!radix) return std::nullopt;
        int64_t h = trap_head(lw, rules::code(Rule::type_char_3), pos);
        Ty t = Ty::Opt(Ty::Int());
        return Val{lw.call("rt.char_to_digit", {c, *radix, h, trap_tail(lw, pos)}, t), t};
    }
    if (args.empty()) {
        // The copy gives the same number a new id typed `int`, so no runtime call is needed.
        if (name == "code") return Val{lw.op(Opcode::Copy, {c}, Ty::Int()), Ty::Int()};
        if (name == "to_str") return Val{lw.call("rt.str_char", {c}, Ty::Str()), Ty::Str()};
        // These names match their entries after the `rt.char_` prefix. The case conversions below
        // do not, `to_upper` being `rt.char_upper`, so they stay out of the list.
        for (const char* k : {"is_digit", "is_alpha", "is_alnum", "is_space", "is_upper", "is_lower"})
            if (name == k) return Val{lw.call("rt.char_" + name, {c}, Ty::Bool()), Ty::Bool()};
        if (name == "to_upper") return Val{lw.call("rt.char_upper", {c}, Ty::Char()), Ty::Char()};
        if (name == "to_lower") return Val{lw.call("rt.char_lower", {c}, Ty::Char()), Ty::Char()};
    }
    return lw.unsupported(pos, "`." + name + "()` on `char`");
}

// The result is a `char?` and the entry gets no trap texts. The `int` passed to `lower_value` is
// the expected type only, so `int_arg` still checks what came out.
OptVal lower_char_from_code(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1)
        return lw.unsupported(pos, "`char.from_code` with " + std::to_string(args.size()) + " arguments instead of 1");
    auto n = lw.lower_value(args[0].value, Ty::Int());
    if (!n) return std::nullopt;
    auto id = int_arg(lw, *n, "from_code", pos);
    if (!id) return std::nullopt;
    Ty t = Ty::Opt(Ty::Char());
    return Val{lw.call("rt.char_from_code", {*id}, t), t};
}

}  // namespace zyl::mir

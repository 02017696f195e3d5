// `s.char_at(i) else ...` and `s.chars()[i]`: a string whose characters are
// all one byte is read directly; any other string, and an index outside it,
// asks the runtime.
#include <algorithm>

#include "ast/walk.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/system/os.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// The text a standard call gives (`io.read_all()`, `fs.read_text(p)` once its
// failure is taken by `?` or `else`), or a text's method that gives a text
// (`line.trim()`), so that a walk over its pieces needs no list either.
static std::optional<Ty> call_text_ty(Lower& lw, const ast::Expr::Method& m, bool failure_taken) {
    // A module function counts only when its `fails` flag agrees with how it is used: a bare
    // `fs.read_text(p)` has no text type here, and neither has a call that can't fail under `?`.
    if (std::string mod = std_receiver_module(lw, *m.recv); !mod.empty()) {
        auto f = std_fn(mod, m.name);
        if (!f || f->fails != failure_taken || f->ret.tag != TyTag::Str) return std::nullopt;
        return f->ret;
    }
    static const std::vector<std::string> text_methods{"trim",     "trim_start", "trim_end",  "to_lower", "to_upper",
                                                       "replace",  "repeat",     "slice",     "pad_left", "pad_right",
                                                       "center"};
    if (failure_taken) return std::nullopt;
    // Tested before the receiver's type is asked for, so `to_str()` gives text even where that
    // type is unknown.
    if (m.name == "to_str" && m.args.empty()) return Ty::Str();
    auto r = recv_ty(lw, *m.recv);
    if (r && r->tag == TyTag::List && m.name == "join" && m.args.size() == 1) return Ty::Str();
    if (std::find(text_methods.begin(), text_methods.end(), m.name) == text_methods.end()) return std::nullopt;
    if (!r || r->tag != TyTag::Str) return std::nullopt;
    return Ty::Str();
}

// Judges the form of the expression, not its type: a `?` or `else` passes whatever it wraps, so
// whether the result is text has to come from recv_ty. A method that resolves to a declared
// signature is refused, as it is an ordinary function call.
bool text_of_call(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::Try || e.kind() == K::OrElse) return true;
    if (e.kind() != K::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    auto key = method_key(lw, *m.recv, m.name, m.name_pos);
    return !(key && lw.sigs.find(*key));
}

// Finds a type from the syntax, the variables and the signatures without lowering the expression,
// so a caller can decide on a form first and lower the receiver once afterwards. It recurses
// through members, indexes and, by way of call_text_ty, method chains such as
// `line.trim().to_lower()`. No value means the type can't be told this way.
std::optional<Ty> recv_ty(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    switch (e.kind()) {
        case K::Str:
        case K::Interp: return Ty::Str();
        case K::Name: {
            auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
            if (!key) return std::nullopt;
            return lw.var_ty.get_or(*key, Ty::Unknown());
        }
        case K::Call: {
            const ast::Expr& callee = *std::get<ast::Expr::Call>(e.v).callee;
            if (callee.kind() != K::Name) return std::nullopt;
            const std::string& n = std::get<ast::Expr::Name>(callee.v).name;
            // A local variable hides a function of the same name, so the function's signature must
            // not be used for a call through the variable.
            if (lw.lookup(n)) return std::nullopt;
            const Sig* s = lw.sigs.find(resolve_fn_key(lw, n));
            if (!s) return std::nullopt;
            return s->ret;
        }
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            auto key = method_key(lw, *m.recv, m.name, m.name_pos);
            const Sig* s = key ? lw.sigs.find(*key) : nullptr;
            // A declared method wins over a built-in text method of the same name; the built-in
            // names are tried only when no signature is found.
            if (!s) return call_text_ty(lw, m, false);
            return s->ret;
        }
        case K::Try: {
            const ast::Expr& in = *std::get<ast::Expr::Try>(e.v).expr;
            if (in.kind() != K::Method) return std::nullopt;
            return call_text_ty(lw, std::get<ast::Expr::Method>(in.v), true);
        }
        case K::OrElse: {
            const ast::Expr& in = *std::get<ast::Expr::OrElse>(e.v).value;
            if (in.kind() != K::Method) return std::nullopt;
            return call_text_ty(lw, std::get<ast::Expr::Method>(in.v), true);
        }
        case K::Member: {
            const auto& m = std::get<ast::Expr::Member>(e.v);
            auto r = recv_ty(lw, *m.recv);
            if (!r || r->tag != TyTag::Struct) return std::nullopt;
            if (const auto* slots = lw.structs.find(r->n))
                for (const auto& [name, t] : *slots)
                    if (name == m.name) return t;
            return std::nullopt;
        }
        case K::Index: {
            // An element of a list or a map's value (a slice keeps the list).
            const auto& ix = std::get<ast::Expr::Index>(e.v);
            if (ix.index->kind() == K::Range) return std::nullopt;
            auto r = recv_ty(lw, *ix.recv);
            if (r && r->tag == TyTag::List) return r->e();
            if (r && r->tag == TyTag::Map) return r->v();
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// The test to make before lower_char_at_else, which takes the method form and its first argument
// for granted.
bool is_char_at(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    if (m.name != "char_at" || m.args.size() != 1 || m.args[0].label) return false;
    auto t = recv_ty(lw, *m.recv);
    return t && t->tag == TyTag::Str;
}

// The receiver is lowered before the index, which keeps the source's order of evaluation. The
// receiver's expression is passed on as well, because a cursor is found by the variable's name and
// not by the lowered value.
OptVal lower_char_at_else(Lower& lw, const ast::Expr& e, const ast::Else& other, const ast::Pos& pos) {
    const auto& m = std::get<ast::Expr::Method>(e.v);
    auto s = lw.lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = lw.lower_value(m.args[0].value, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int)
        return lw.unsupported(m.name_pos, "`.char_at()` needs an `int`, found `" + iv->ty.name() + "`");
    return char_at_else(lw, *s, iv->id, other, pos, &*m.recv);
}

namespace {

void cursor_names(Lower& lw, const ast::Expr& e, std::vector<std::string>& out, int64_t depth);

void cursor_names_in(Lower& lw, const ast::Stmt& st, std::vector<std::string>& out, int64_t depth) {
    // Past the depth limit names are just not collected. That costs speed and not correctness: a
    // read without a cursor asks the runtime.
    if (depth > lower_depth_limit()) return;
    ast::for_each_child(
        st, [&](const ast::Expr& x) { return cursor_names(lw, x, out, depth + 1), false; },
        [&](const ast::Stmt& x) { return cursor_names_in(lw, x, out, depth + 1), false; });
}

// The name a read by index takes its text from: `n.char_at(i)`, and
// `n.chars()[i]` where that is read as char_at reads.
const ast::Expr* indexed_text(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    // An index form counts under the same conditions as in chars_index, so no cursor is opened for
    // `n.chars()[i]` while that is lowered as a list.
    const ast::Expr* m = &e;
    if (e.kind() == K::Index) {
        const auto& ix = std::get<ast::Expr::Index>(e.v);
        if (!lw.opts.on("charindex") || ix.index->kind() == K::Range) return nullptr;
        m = &*ix.recv;
    }
    if (m->kind() != K::Method) return nullptr;
    const auto& mm = std::get<ast::Expr::Method>(m->v);
    bool read = e.kind() == K::Index ? mm.name == "chars" && mm.args.empty() : mm.name == "char_at";
    return read && mm.recv->kind() == K::Name ? &*mm.recv : nullptr;
}

void cursor_names(Lower& lw, const ast::Expr& e, std::vector<std::string>& out, int64_t depth) {
    if (depth > lower_depth_limit()) return;
    // The walk goes on into the children after a match, so `s.char_at(t.char_at(i))` collects both
    // `s` and `t`. A name is kept once however often it is read, which gives it one cursor per
    // range.
    if (const ast::Expr* r = indexed_text(lw, e)) {
        const std::string& n = std::get<ast::Expr::Name>(r->v).name;
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    ast::for_each_child(
        e, [&](const ast::Expr& x) { return cursor_names(lw, x, out, depth + 1), false; },
        [&](const ast::Stmt& x) { return cursor_names_in(lw, x, out, depth + 1), false; });
}

// The cursor of the innermost open range for the text that recv names.
const std::array<std::string, 4>* cursor_of(Lower& lw, const ast::Expr* recv) {
    // Slot 0 of a cursor is the key of the text's variable; slots 1 to 3 name the variables for
    // the text's address, the index last read and a byte offset. Comparing resolved keys keeps an
    // inner variable of the same name from using the outer one's cursor. The search runs from the
    // back, where the innermost range's cursors were pushed.
    if (!recv || recv->kind() != ast::Expr::Kind::Name) return nullptr;
    auto key = lw.lookup(std::get<ast::Expr::Name>(recv->v).name);
    if (!key) return nullptr;
    for (size_t k = lw.text_cursors.size(); k-- > 0;)
        if (lw.text_cursors[k][0] == *key) return &lw.text_cursors[k];
    return nullptr;
}

// Character i (in range) of the text s at a, not all one-byte, and on to
// join with it: one step from the cursor's last read when that was the same
// text at i - 1, else the runtime's offset; the cursor then names i. The
// address kept is a plain word, so the text stays alive while the cursor
// names it and an equal address is the same text.
void cursor_char(Lower& lw, const std::array<std::string, 4>& c, int64_t s, int64_t a, int64_t i, int64_t join) {
    auto block = [&]() { return lw.new_block(); };
    // The three variables are read before the first branch, so their values are at hand in the
    // blocks that follow. Take "éa", three bytes long, with the cursor at index 0 and offset 0:
    // reading index 1 finds 0 + 1 = 1, the lead byte 195 is not below 128, so the runtime steps to
    // offset 2, and the byte there, 97, is the character. Reading the same index again, or an
    // earlier one, takes the `look` path.
    int64_t ca = lw.read_var(c[1], lw.cur), ck = lw.read_var(c[2], lw.cur), co = lw.read_var(c[3], lw.cur);
    int64_t same = block(), step = block(), one = block(), multi = block(), look = block(), at = block();
    int64_t o = lw.new_value(Ty::Int(), "");
    lw.blocks[at].params.push_back(o);
    int64_t bytes = text_data_at(lw, a);
    lw.branch(lw.op(Opcode::Eq, {ca, a}, Ty::Bool()), same, {}, look, {});
    lw.seal(same);
    lw.cur = same;
    int64_t next = lw.op(Opcode::Add, {ck, lw.konst(1, Ty::Int())}, Ty::Int());
    lw.branch(lw.op(Opcode::Eq, {next, i}, Ty::Bool()), step, {}, look, {});
    lw.seal(step);
    // `look` is entered from the address test and from the index test, so it can be sealed only
    // after both branches exist.
    lw.seal(look);
    lw.cur = step;
    int64_t lead = lw.emit(prim_inst(Prim::Load8, {lw.op(Opcode::Add, {bytes, co}, Ty::Int())}), Ty::Int());
    lw.branch(lw.op(Opcode::Lt, {lead, lw.konst(128, Ty::Int())}, Ty::Bool()), one, {}, multi, {});
    lw.seal(one);
    lw.seal(multi);
    lw.cur = one;
    lw.jump(at, {lw.op(Opcode::Add, {co, lw.konst(1, Ty::Int())}, Ty::Int())});
    lw.cur = multi;
    lw.jump(at, {lw.call("rt.str_walk_next", {s, co}, Ty::Int())});
    lw.cur = look;
    lw.jump(at, {lw.call("rt.str_offset", {s, i}, Ty::Int())});
    lw.seal(at);
    lw.cur = at;
    // The cursor is written in `at`, where the paths meet, so it is right whether the offset came
    // from a step or from the runtime. Address, index and offset belong together: changing one
    // without the others would make a later step start from the wrong character.
    lw.write_var(c[1], at, a);
    lw.write_var(c[2], at, i);
    lw.write_var(c[3], at, o);
    int64_t b = lw.emit(prim_inst(Prim::Load8, {lw.op(Opcode::Add, {bytes, o}, Ty::Int())}), Ty::Char());
    int64_t wide = block();
    lw.branch(lw.op(Opcode::Lt, {b, lw.konst(128, Ty::Char())}, Ty::Bool()), join, {b}, wide, {});
    lw.seal(wide);
    lw.cur = wide;
    lw.jump(join, {lw.call("rt.str_walk_char", {s, o}, Ty::Char())});
}

// The same with the cursor naming the offset after its last character,
// which the read of that character knows: a step reads its character at
// once.
void cursor_next(Lower& lw, const std::array<std::string, 4>& c, int64_t s, int64_t a, int64_t i, int64_t join) {
    // With "éa", reading index 0 leaves the cursor at index 0 and offset 2. Reading index 1 then
    // enters `at` with 2 directly, without looking at the character before it. cursor_char keeps
    // the offset of the last character itself, so the two must not be mixed on one cursor.
    int64_t ca = lw.read_var(c[1], lw.cur), ck = lw.read_var(c[2], lw.cur), cn = lw.read_var(c[3], lw.cur);
    int64_t same = lw.new_block(), look = lw.new_block(), at = lw.new_block(), fin = lw.new_block();
    int64_t o = lw.new_value(Ty::Int(), "");
    lw.blocks[at].params.push_back(o);
    int64_t ch = lw.new_value(Ty::Char(), ""), nx = lw.new_value(Ty::Int(), "");
    lw.blocks[fin].params = {ch, nx};
    lw.branch(lw.op(Opcode::Eq, {ca, a}, Ty::Bool()), same, {}, look, {});
    lw.seal(same);
    lw.cur = same;
    int64_t step = lw.op(Opcode::Eq, {lw.op(Opcode::Add, {ck, lw.konst(1, Ty::Int())}, Ty::Int()), i}, Ty::Bool());
    lw.branch(step, at, {cn}, look, {});
    lw.seal(look);
    lw.cur = look;
    lw.jump(at, {lw.call("rt.str_offset", {s, i}, Ty::Int())});
    lw.seal(at);
    lw.cur = at;
    decode_char(lw, s, text_data_at(lw, a), o, fin);
    // decode_char jumps to `fin` from three blocks and leaves the sealing to its caller. The
    // cursor can be updated only here, because the offset after the character is a result of
    // decoding it.
    lw.seal(fin);
    lw.cur = fin;
    lw.write_var(c[1], fin, a);
    lw.write_var(c[2], fin, i);
    lw.write_var(c[3], fin, nx);
    lw.jump(join, {ch});
}

// Branches on whether every character of the string at a (n of them) is
// one byte: fast reads character i's byte and jumps to join with it; slow,
// where the runtime is asked, is left the current block.
void one_byte_char(Lower& lw, int64_t a, int64_t n, int64_t i, int64_t join, int64_t fast, int64_t slow) {
    // Equal byte length and character count mean one byte per character, so character i lies at
    // byte i. "abc" has 3 and 3 and is read directly; "éa" has 3 bytes but 2 characters and goes
    // to `slow`. The load has no range test, so the caller must have checked i against n.
    int64_t len = text_len_at(lw, a);
    lw.branch(lw.op(Opcode::Eq, {len, n}, Ty::Bool()), fast, {}, slow, {});
    lw.seal(fast);
    lw.seal(slow);
    lw.cur = fast;
    int64_t at = lw.op(Opcode::Add, {text_data_at(lw, a), i}, Ty::Int());
    lw.jump(join, {lw.emit(prim_inst(Prim::Load8, {at}), Ty::Char())});
    lw.cur = slow;
}

}  // namespace

// Scans the body for reads by index and opens a cursor for each name that is a text variable at
// this point. The first values are written in the current block, so this has to run before the
// loop's own blocks are entered. The returned count is what close_text_cursors needs.
size_t open_text_cursors(Lower& lw, const std::vector<ast::Stmt>& body) {
    if (!lw.opts.on("charin") || !lw.opts.on("charstep")) return 0;
    std::vector<std::string> names;
    for (const ast::Stmt& st : body) cursor_names_in(lw, st, names, 0);
    size_t n = 0;
    for (const std::string& name : names) {
        auto key = lw.lookup(name);
        if (!key || lw.var_ty.get_or(*key, Ty::Unknown()).tag != TyTag::Str) continue;
        std::array<std::string, 4> c{*key, "", "", ""};
        for (int k = 1; k < 4; k++) {
            c[k] = "#c" + std::to_string(++lw.nvars);
            lw.var_ty.set(c[k], Ty::Int());
        }
        lw.write_var(c[1], lw.cur, lw.konst(0, Ty::Int()));
        // No read can pass for a step from the first state: -2 + 1 is -1, and indexes reaching a
        // cursor are 0 or more. A start of -1 would match a first read of index 0.
        lw.write_var(c[2], lw.cur, lw.konst(-2, Ty::Int()));
        lw.write_var(c[3], lw.cur, lw.konst(0, Ty::Int()));
        lw.text_cursors.push_back(std::move(c));
        n++;
    }
    return n;
}

// Jumps to `join` with two values, the character and the offset after it, so `join` must have
// those two parameters, and the caller seals it. The offset must be the start of a character
// inside the text. One- and two-byte characters are decoded in place and longer ones by the
// runtime.
void decode_char(Lower& lw, int64_t s, int64_t base, int64_t o, int64_t join) {
    auto k = [&](int64_t v) { return lw.konst(v, Ty::Int()); };
    int64_t b = lw.emit(prim_inst(Prim::Load8, {lw.op(Opcode::Add, {base, o}, Ty::Int())}), Ty::Int());
    int64_t one = lw.new_block(), multi = lw.new_block(), two = lw.new_block(), wide = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {b, k(128)}, Ty::Bool()), one, {}, multi, {});
    lw.seal(one);
    lw.seal(multi);
    lw.cur = one;
    lw.jump(join, {lw.op(Opcode::Copy, {b}, Ty::Char()), lw.op(Opcode::Add, {o, k(1)}, Ty::Int())});
    lw.cur = multi;
    lw.branch(lw.op(Opcode::Lt, {b, k(224)}, Ty::Bool()), two, {}, wide, {});
    lw.seal(two);
    lw.seal(wide);
    lw.cur = two;
    int64_t b1 = lw.emit(prim_inst(Prim::Load8, {lw.op(Opcode::Add, {base, lw.op(Opcode::Add, {o, k(1)}, Ty::Int())}, Ty::Int())}), Ty::Int());
    // The lead byte gives its low five bits and the next byte its low six. For "é", bytes 195 and
    // 169: 195 & 31 is 3, shifted to 192; 169 & 63 is 41; together 233.
    int64_t hi = lw.op(Opcode::Shl, {lw.op(Opcode::Band, {b, k(31)}, Ty::Int()), k(6)}, Ty::Int());
    int64_t c2 = lw.op(Opcode::Bor, {hi, lw.op(Opcode::Band, {b1, k(63)}, Ty::Int())}, Ty::Int());
    lw.jump(join, {lw.op(Opcode::Copy, {c2}, Ty::Char()), lw.op(Opcode::Add, {o, k(2)}, Ty::Int())});
    lw.cur = wide;
    int64_t c = lw.call("rt.str_walk_char", {s, o}, Ty::Char());
    lw.jump(join, {c, lw.call("rt.str_walk_next", {s, o}, Ty::Int())});
}

// Cursors are closed in the reverse order of opening: n must be the count from the matching
// open_text_cursors, and ranges opened inside must already be closed.
void close_text_cursors(Lower& lw, size_t n) { lw.text_cursors.resize(lw.text_cursors.size() - n); }

OptVal char_at_else(Lower& lw, const Val& s, int64_t i, const ast::Else& other, const ast::Pos& pos,
                    const ast::Expr* recv) {
    int64_t a = lw.emit(prim_inst(Prim::StrAddr, {s.id}), Ty::Int());
    int64_t n = text_count_at(lw, a);
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Char(), "");
    lw.blocks[join].params.push_back(r);
    int64_t b1 = lw.new_block(), b2 = lw.new_block(), fast = lw.new_block(), slow = lw.new_block();
    int64_t absent = lw.new_block();
    // With charin an index outside the text goes straight to the fallback and
    // the runtime is asked only for a character it knows is there.
    bool in = lw.opts.on("charin");
    // Without charin both failed range tests lead to `slow`, which thus has three ways in;
    // one_byte_char seals it, so these two branches have to be emitted before that call.
    int64_t out = in ? absent : slow;
    lw.branch(lw.op(Opcode::Ge, {i, lw.konst(0, Ty::Int())}, Ty::Bool()), b1, {}, out, {});
    lw.seal(b1);
    lw.cur = b1;
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), b2, {}, out, {});
    lw.seal(b2);
    lw.cur = b2;
    one_byte_char(lw, a, n, i, join, fast, slow);
    if (in) {
        // The index is known to be in range here, which both cursor forms rely on: they have no
        // way to report a missing character.
        if (const auto* c = cursor_of(lw, recv))
            lw.opts.on("charnext") ? cursor_next(lw, *c, s.id, a, i, join) : cursor_char(lw, *c, s.id, a, i, join);
        else
            lw.jump(join, {lw.call("rt.str_char_in", {s.id, i}, Ty::Char())});
        lw.seal(absent);
        lw.cur = absent;
        return else_part(lw, other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
    }
    int64_t found = lw.new_block();
    Ty oc = Ty::Opt(Ty::Char());
    // This path also gets indexes outside the text, so the answer is an optional, and a zero word
    // sends control to the fallback.
    int64_t o = lw.call("rt.str_char_at", {s.id, i}, oc);
    lw.branch(lw.op(Opcode::Ne, {o, lw.konst(0, Ty::Int())}, Ty::Bool()), found, {}, absent, {});
    lw.seal(found);
    lw.seal(absent);
    lw.cur = found;
    lw.jump(join, {unwrap(lw, Val{o, oc}).id});
    lw.cur = absent;
    // `join` is handed over unsealed together with its parameter `r`, since the fallback's value
    // has to arrive there too.
    return else_part(lw, other, true, Ty::Unknown(), join, r, Ty::Char(), pos);
}

OptVal chars_index(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    using K = ast::Expr::Kind;
    // The refusals up to the receiver's type come before anything is lowered, so the expression
    // can still be lowered another way without evaluating its parts twice.
    if (!lw.opts.on("charindex") || recv.kind() != K::Method || index.kind() == K::Range) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(recv.v);
    if (m.name != "chars" || !m.args.empty()) return std::nullopt;
    auto t = recv_ty(lw, *m.recv);
    if (!t || t->tag != TyTag::Str) return std::nullopt;
    auto s = lw.lower_value(*m.recv, std::nullopt);
    if (!s) return std::nullopt;
    auto iv = lw.lower_value(index, Ty::Int());
    if (!iv) return std::nullopt;
    if (iv->ty.tag != TyTag::Int) return lw.unsupported(expr_pos(index), "a character index needs an `int`");
    int64_t i = iv->id;
    int64_t a = lw.emit(prim_inst(Prim::StrAddr, {s->id}), Ty::Int());
    int64_t n = text_count_at(lw, a);
    // The bounds check stands before both ways of reading, because neither the direct load nor the
    // cursor tests the index again. Unlike char_at_else there is no fallback value.
    lw.emit_void(packed(-1, Opcode::Bounds, {i, n}, 0, 0.0, "", lw.bounds_site(pos)));
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(Ty::Char(), "");
    lw.blocks[join].params.push_back(r);
    int64_t fast = lw.new_block(), slow = lw.new_block();
    one_byte_char(lw, a, n, i, join, fast, slow);
    // Cursors are used only with charin on. The choice between the two forms follows charnext as
    // in char_at_else, so reads of one text in either syntax can share a cursor.
    if (const auto* c = lw.opts.on("charin") ? cursor_of(lw, &*m.recv) : nullptr) {
        if (lw.opts.on("charnext"))
            cursor_next(lw, *c, s->id, a, i, join);
        else
            cursor_char(lw, *c, s->id, a, i, join);
    } else if (lw.opts.on("charin")) {
        lw.jump(join, {lw.call("rt.str_char_in", {s->id, i}, Ty::Char())});
    } else {
        Ty oc = Ty::Opt(Ty::Char());
        int64_t o = lw.call("rt.str_char_at", {s->id, i}, oc);
        // The optional is unwrapped without a test, relying on the bounds check above.
        lw.jump(join, {unwrap(lw, Val{o, oc}).id});
    }
    // With no `else` part to add another way in, the direct read and the slow path have both
    // reached `join`, and it can be sealed at once.
    lw.seal(join);
    lw.cur = join;
    return Val{r, Ty::Char()};
}

}  // namespace zyl::mir

// `for c in s.chars()`: a walk over the bytes that steps one byte for a
// character below 128 and asks the runtime only for longer ones.
// `for w in s.words()`, `for l in s.lines()` and `for p in s.split(sep)`: the
// pieces cut one at a time, so that no list of them is built
// (ZYL_OPT_OFF=textwalk).
#include <functional>

#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A loop over byte offsets of a text from 0: the head reads the offset `i`;
// the caller branches from it to `in` or `exit`.
struct OffsetLoop {
    std::string key;
    int64_t head = -1, in = -1, exit = -1, latch = -1, i = -1;
};

OffsetLoop open_offsets(Lower& lw) {
    OffsetLoop l;
    l.key = "#i" + std::to_string(++lw.nvars);
    lw.var_ty.set(l.key, Ty::Int());
    lw.write_var(l.key, lw.cur, lw.konst(0, Ty::Int()));
    l.head = lw.new_block();
    lw.jump(l.head, {});
    lw.cur = l.head;
    l.i = lw.read_var(l.key, l.head);
    l.in = lw.new_block();
    l.exit = lw.new_block();
    l.latch = lw.new_block();
    return l;
}

// The body (continue goes to the latch, where `next` gives the next offset),
// then on at the exit with the loop's scope closed.
void close_offsets(Lower& lw, const OffsetLoop& l, const std::vector<ast::Stmt>& body, const ast::Pos& pos,
                   const std::function<int64_t()>& next) {
    lw.loops.push_back(LoopRec{l.latch, l.exit, pos, lw.scopes.size()});
    lw.lower_block(body, false);
    lw.loops.pop_back();
    lw.jump(l.latch, {});
    lw.seal(l.latch);
    lw.cur = l.latch;
    lw.write_var(l.key, l.latch, next());
    lw.jump(l.head, {});
    lw.seal(l.head);
    lw.seal(l.exit);
    lw.cur = l.exit;
    lw.pop_scope();
}

// The reads of a name in a loop's body: all of them, and those that are
// the key of `m[x]` for one name m throughout.
struct KeyUses {
    int64_t all = 0, keyed = 0;
    std::string map;
    bool mixed = false;
};

void key_uses(const ast::Expr& e, const std::string& x, KeyUses& u, int64_t depth);

void key_uses_in(const ast::Stmt& st, const std::string& x, KeyUses& u, int64_t depth) {
    if (depth > lower_depth_limit()) {
        u.mixed = true;
        return;
    }
    ast::for_each_child(
        st, [&](const ast::Expr& e) { return key_uses(e, x, u, depth + 1), false; },
        [&](const ast::Stmt& s) { return key_uses_in(s, x, u, depth + 1), false; });
}

void key_uses(const ast::Expr& e, const std::string& x, KeyUses& u, int64_t depth) {
    using K = ast::Expr::Kind;
    if (depth > lower_depth_limit()) {
        u.mixed = true;
        return;
    }
    if (e.kind() == K::Name && std::get<ast::Expr::Name>(e.v).name == x) u.all++;
    if (e.kind() == K::Index) {
        const auto& ix = std::get<ast::Expr::Index>(e.v);
        if (ix.index->kind() == K::Name && std::get<ast::Expr::Name>(ix.index->v).name == x) {
            if (ix.recv->kind() != K::Name) {
                u.mixed = true;
            } else {
                const std::string& m = std::get<ast::Expr::Name>(ix.recv->v).name;
                if (!u.map.empty() && u.map != m) u.mixed = true;
                u.map = m;
                u.keyed++;
            }
        }
    }
    ast::for_each_child(
        e, [&](const ast::Expr& c) { return key_uses(c, x, u, depth + 1), false; },
        [&](const ast::Stmt& s) { return key_uses_in(s, x, u, depth + 1), false; });
}

// The map a piece is only ever a key of in the body, when it is a local
// keyed by texts: the piece is then that map's own key where it holds one,
// so that a piece seen before builds no text.
std::optional<std::string> key_map(Lower& lw, const std::string& x, const std::vector<ast::Stmt>& body) {
    if (!lw.opts.on("piecekey") || lw.in_rt) return std::nullopt;
    KeyUses u;
    for (const ast::Stmt& st : body) key_uses_in(st, x, u, 0);
    if (u.mixed || u.keyed == 0 || u.all != u.keyed || u.map == x) return std::nullopt;
    auto key = lw.lookup(u.map);
    if (!key) return std::nullopt;
    Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
    if (t.tag != TyTag::Map || t.k().tag != TyTag::Str) return std::nullopt;
    return key;
}

// A walk of the pieces of a text: from offset i, `start` gives where the next
// piece begins (-1: none; absent: i itself while i is within the text, or up
// to its end when `to_end`), `end` where it ends (given the separator when
// there is one), `cut` the piece of the bytes [begin, end), and the next walk
// starts past the end by the separator's length or by `step`.
struct PieceWalk {
    const char* start;
    const char* end;
    const char* cut;
    int64_t step;
    bool to_end;
};

bool pieces_walk(Lower& lw, const std::string& x, const ast::Expr::Method& m, const PieceWalk& w,
                 const std::vector<ast::Stmt>& body, const ast::Pos& pos) {
    const ast::Expr& recv = *m.recv;
    const ast::Expr* sep_arg = m.args.empty() ? nullptr : &m.args[0].value;
    auto rt = recv_ty(lw, recv);
    if (!rt || rt->tag != TyTag::Str) return false;
    if (sep_arg) {
        auto st = recv_ty(lw, *sep_arg);
        if (!st || (st->tag != TyTag::Str && st->tag != TyTag::Char)) return false;
    }
    auto s = lw.lower_value(recv, std::nullopt);
    if (!s) return true;
    int64_t sep = -1, step = -1;
    if (sep_arg) {
        auto a = lw.lower_value(*sep_arg, std::nullopt);
        if (!a) return true;
        auto t = text_arg(lw, *a, "split", m.name_pos);
        if (!t) return true;
        sep = *t;
        // An empty separator traps as `split` does, before the first piece.
        int64_t h = trap_head(lw, rules::code(Rule::type_str_4), m.name_pos);
        lw.call("rt.str_split_sep", {sep, h, trap_tail(lw, m.name_pos)}, Ty::Unit());
        step = lw.call("rt.str_byte_len", {sep}, Ty::Int());
    } else {
        step = lw.konst(w.step, Ty::Int());
    }
    lw.push_scope();
    int64_t len = w.start ? -1 : lw.call("rt.str_byte_len", {s->id}, Ty::Int());
    OffsetLoop l = open_offsets(lw);
    int64_t begin = l.i;
    if (w.start) {
        begin = lw.call(w.start, {s->id, l.i}, Ty::Int());
        lw.branch(lw.op(Opcode::Ge, {begin, lw.konst(0, Ty::Int())}, Ty::Bool()), l.in, {}, l.exit, {});
    } else {
        lw.branch(lw.op(w.to_end ? Opcode::Le : Opcode::Lt, {l.i, len}, Ty::Bool()), l.in, {}, l.exit, {});
    }
    lw.seal(l.in);
    lw.cur = l.in;
    Ids end_args{s->id, begin};
    if (sep >= 0) end_args.push_back(sep);
    int64_t end = lw.call(w.end, end_args, Ty::Int());
    auto keyed = std::string(w.cut) == "rt.str_byte_slice" ? key_map(lw, x, body) : std::nullopt;
    int64_t piece = keyed ? lw.call("rt.mapkey_bytes", {lw.read_var(*keyed, lw.cur), s->id, begin, end, lw.konst(0, Ty::Bool())}, Ty::Str())
                          : lw.call(w.cut, {s->id, begin, end}, Ty::Str());
    lw.declare(x, Ty::Str(), piece);
    close_offsets(lw, l, body, pos, [&] { return lw.op(Opcode::Add, {end, step}, Ty::Int()); });
    return true;
}

}  // namespace

bool piece_walk_shape(const ast::Expr::Method& m) {
    if (m.args.empty()) return m.name == "chars" || m.name == "words" || m.name == "lines";
    return m.name == "split" && m.args.size() == 1 && !m.args[0].label && !m.args[0].mutable_ && !m.args[0].moved;
}

bool lower_chars_for(Lower& lw, const std::string& x, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                            bool mutable_, const ast::Pos& pos) {
    if (mutable_ || iter.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(iter.v);
    if (!piece_walk_shape(m) || (lw.opts.off("walkcalls") && text_of_call(lw, *m.recv))) return false;
    if (m.name == "chars") return chars_walk(lw, x, *m.recv, body, pos);
    if (lw.opts.off("textwalk")) return false;
    if (m.name == "words")
        return pieces_walk(lw, x, m, {"rt.str_word_start", "rt.str_word_end", "rt.str_byte_slice", 0, false}, body,
                           pos);
    if (m.name == "lines") return pieces_walk(lw, x, m, {nullptr, "rt.str_line_end", "rt.str_line_cut", 1, false}, body, pos);
    return pieces_walk(lw, x, m, {nullptr, "rt.str_split_end", "rt.str_byte_slice", 0, true}, body, pos);
}

bool chars_walk(Lower& lw, const std::string& x, const ast::Expr& recv, const std::vector<ast::Stmt>& body,
                       const ast::Pos& pos) {
    auto rt = recv_ty(lw, recv);
    if (!rt || rt->tag != TyTag::Str) return false;
    auto s = lw.lower_value(recv, std::nullopt);
    if (!s) return true;
    lw.push_scope();
    int64_t len = lw.call("rt.str_byte_len", {s->id}, Ty::Int());
    int64_t addr = lw.emit(prim_inst(Prim::StrAddr, {s->id}), Ty::Int());
    int64_t base = text_data_at(lw, addr);
    OffsetLoop l = open_offsets(lw);
    int64_t i = l.i;
    lw.branch(lw.op(Opcode::Lt, {i, len}, Ty::Bool()), l.in, {}, l.exit, {});
    lw.seal(l.in);
    lw.cur = l.in;
    int64_t join = lw.new_block();
    int64_t ch = lw.new_value(Ty::Char(), "");
    int64_t nx = lw.new_value(Ty::Int(), "");
    lw.blocks[join].params = {ch, nx};
    if (lw.opts.on("charnext")) {
        decode_char(lw, s->id, base, i, join);
    } else {
        int64_t b = lw.emit(prim_inst(Prim::Load8, {lw.op(Opcode::Add, {base, i}, Ty::Int())}), Ty::Int());
        int64_t one = lw.new_block(), multi = lw.new_block();
        lw.branch(lw.op(Opcode::Lt, {b, lw.konst(128, Ty::Int())}, Ty::Bool()), one, {}, multi, {});
        lw.seal(one);
        lw.seal(multi);
        lw.cur = one;
        lw.jump(join, {lw.op(Opcode::Copy, {b}, Ty::Char()), lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
        lw.cur = multi;
        int64_t c = lw.call("rt.str_walk_char", {s->id, i}, Ty::Char());
        int64_t n = lw.call("rt.str_walk_next", {s->id, i}, Ty::Int());
        lw.jump(join, {c, n});
    }
    lw.seal(join);
    lw.cur = join;
    lw.declare(x, Ty::Char(), ch);
    close_offsets(lw, l, body, pos, [&] { return nx; });
    return true;
}

}  // namespace zyl::mir

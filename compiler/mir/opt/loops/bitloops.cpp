// Bit-counting loops as the machine's own counts. An innermost two-block
// loop over a word x and a counter n becomes one primitive of x0, the word
// it starts with, when it is one of
//
//   while x != 0: x = x & (x - 1); n += 1      ones: n0 + popcount(x0)
//   while x != 0: n += x & 1; x = x >> 1       ones: n0 + popcount(x0)
//   while x != 0: x = x >> 1; n += 1           bit length: n0 + 64 - clz(x0)
//   while x > 1: x = x >> 1; n += 1            log2: n0 + 63 - clz(x0)
//   while (x & 1) == 0: x = x >> 1; n += 1     trailing zeros: n0 + ctz(x0)
//
// with `x > 0` for `x != 0`, `x / 2` for `x >> 1` and `x % 2` for `x & 1`
// alike. Where the loop does something else for some x0 (traps at
// `MIN - 1`, shifts a negative word forever, stops at once) a test in front
// keeps the loop for those x0, so every program prints what it printed; no
// test where x0 is known never negative and the loop differs only below 0.
#include <map>
#include <optional>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t BIT_LOOPS_MAX = 8;

enum class Count : uint8_t { Ones, Zeros, Bits, Log2 };

// The x0 for which the loop keeps its own road.
enum class Keep : uint8_t { None, Negative, BelowOne, Zero };

struct Found {
    Count count = Count::Ones;
    int64_t x = -1, n = -1;  // the header's parameters
    Keep keep = Keep::None;
    bool n_checked = false;
    // The steps that may trap: the counter's, and the word's `x - 1`.
    int64_t step = -1, less = -1;
};

struct Matcher {
    const Func& f;
    const std::vector<Def>& defs;
    const LoopInfo& lp;

    // The instruction behind v and the copies that pass it on (a sized
    // word's changes of type).
    std::optional<Inst> def(int64_t v) const {
        auto d = inst_of(f, defs, v);
        for (int k = 0; d && d->opcode == Opcode::Copy && d->n == 1 && k < 4; ++k) d = inst_of(f, defs, d->a);
        return d;
    }

    int64_t strip(int64_t v) const {
        for (int k = 0; k < 4; ++k) {
            auto d = inst_of(f, defs, v);
            if (!d || d->opcode != Opcode::Copy || d->n != 1) break;
            v = d->a;
        }
        return v;
    }

    bool is_k(int64_t v, int64_t k) const {
        auto c = const_of(f, defs, v);
        return c && *c == k;
    }

    // y for v = op(x, y) or op(y, x) with `x` given; -1 when v is no such op.
    int64_t other(int64_t v, Opcode op, int64_t x) const {
        auto d = def(v);
        if (!d || d->opcode != op || d->n != 2) return -1;
        if (strip(d->a) == x) return d->b;
        if (strip(d->b) == x) return d->a;
        return -1;
    }

    // Whether v = x >> 1 (or x / 2, the same where the loop counts a word
    // that is never negative), which never traps; `logical` when the bit
    // shifted in is cleared, so the loop ends for every word.
    bool halved(int64_t v, int64_t x, bool* logical = nullptr) const {
        if (logical) *logical = false;
        if (int64_t m = other_of_shift(v, x); m >= 0) {
            if (logical) *logical = true;
            return true;
        }
        auto d = def(v);
        if (!d || d->n != 2 || strip(d->a) != x || d->site >= 0) return false;
        return (d->opcode == Opcode::Shr && is_k(d->b, 1)) || (d->opcode == Opcode::Div && is_k(d->b, 2));
    }

    // The mask of (x >> 1) & MAX, a u64 word's halving; -1 for none.
    int64_t other_of_shift(int64_t v, int64_t x) const {
        auto d = def(v);
        if (!d || d->opcode != Opcode::Band || d->n != 2) return -1;
        const int64_t MAX = int64_t(~uint64_t(0) >> 1);
        for (int side = 0; side < 2; ++side) {
            int64_t s = side ? d->b : d->a, m = side ? d->a : d->b;
            auto sh = def(s);
            if (is_k(m, MAX) && sh && sh->opcode == Opcode::Shr && sh->n == 2 && sh->site < 0 &&
                strip(sh->a) == x && is_k(sh->b, 1))
                return m;
        }
        return -1;
    }

    // Whether v = x & 1 (or x % 2).
    bool low_bit(int64_t v, int64_t x) const {
        auto d = def(v);
        if (!d || d->n != 2 || d->site >= 0) return false;
        if (d->opcode == Opcode::Rem) return strip(d->a) == x && is_k(d->b, 2);
        int64_t one = other(v, Opcode::Band, x);
        return one >= 0 && is_k(one, 1);
    }

    // Whether v = n + 1 (or 1 + n); `checked` tells whether it traps.
    bool stepped(int64_t v, int64_t n, bool& checked) const {
        int64_t one = other(v, Opcode::Add, n);
        if (one < 0 || !is_k(one, 1)) return false;
        checked = def(v)->site >= 0;
        return true;
    }
};

// The relation the loop goes on with, as x REL k: the branch's condition,
// turned round when the body is on its false side. Only x compared with a
// constant counts; `k` is that constant.
std::optional<std::pair<Opcode, int64_t>> going_on(const Matcher& m, const Block& hb, int64_t x, int64_t body) {
    const Term& t = hb.term;
    if (t.kind != TermKind::Branch || t.targets.size() != 2) return std::nullopt;
    bool on_true = t.targets[0] == body;
    auto c = m.def(t.cond);
    if (!c || c->n != 2) return std::nullopt;
    Opcode op = c->opcode;
    int64_t k = -1;
    if (c->a == x) {
        k = c->b;
    } else if (c->b == x) {
        k = c->a;
        // k op x as x op' k.
        if (op == Opcode::Lt) op = Opcode::Gt;
        else if (op == Opcode::Gt) op = Opcode::Lt;
        else if (op == Opcode::Le) op = Opcode::Ge;
        else if (op == Opcode::Ge) op = Opcode::Le;
    } else {
        return std::nullopt;
    }
    auto kv = const_of(m.f, m.defs, k);
    if (!kv) return std::nullopt;
    if (!on_true) {
        if (op == Opcode::Eq) op = Opcode::Ne;
        else if (op == Opcode::Ne) op = Opcode::Eq;
        else if (op == Opcode::Le) op = Opcode::Gt;
        else if (op == Opcode::Ge) op = Opcode::Lt;
        else if (op == Opcode::Lt) op = Opcode::Ge;
        else if (op == Opcode::Gt) op = Opcode::Le;
        else return std::nullopt;
    }
    return std::pair{op, *kv};
}

// Whether the loop goes on while (x & 1) == 0, the band made in the header.
bool even_test(const Matcher& m, const Block& hb, int64_t x, int64_t body) {
    const Term& t = hb.term;
    if (t.kind != TermKind::Branch || t.targets.size() != 2) return false;
    bool on_true = t.targets[0] == body;
    auto c = m.def(t.cond);
    if (!c || c->n != 2 || (c->opcode != Opcode::Eq && c->opcode != Opcode::Ne)) return false;
    int64_t low = m.is_k(c->b, 0) ? c->a : m.is_k(c->a, 0) ? c->b : -1;
    if (low < 0 || (c->opcode == Opcode::Eq) != on_true) return false;
    int64_t one = m.other(low, Opcode::Band, x);
    return one >= 0 && m.is_k(one, 1);
}

std::optional<Found> match(const Matcher& m, int64_t body) {
    const Func& f = m.f;
    const LoopInfo& lp = m.lp;
    const Block& hb = f.blocks[lp.header];
    const Block& bb = f.blocks[body];
    if (hb.params.size() != 2 || !bb.params.empty() || bb.term.kind != TermKind::Jump ||
        bb.term.targets[0] != lp.header)
        return std::nullopt;
    const Ids& latch = bb.term.args.at(0);
    for (int xk = 0; xk < 2; ++xk) {
        Found fd;
        fd.x = hb.params[xk];
        fd.n = hb.params[1 - xk];
        int64_t x = fd.x, n = fd.n, nx = m.strip(latch[xk]), nn = m.strip(latch[1 - xk]);
        bool checked = false;
        auto rel = going_on(m, hb, x, body);
        bool nonzero = rel && ((rel->first == Opcode::Ne && rel->second == 0) ||
                               (rel->first == Opcode::Gt && rel->second == 0));
        if (int64_t t = m.other(nx, Opcode::Band, x); nonzero && t >= 0 && m.stepped(nn, n, checked)) {
            // x & (x - 1)
            auto s = m.def(t);
            if (!s || s->opcode != Opcode::Sub || s->n != 2 || m.strip(s->a) != x || !m.is_k(s->b, 1)) continue;
            fd.count = Count::Ones;
            fd.keep = s->site >= 0 || rel->first == Opcode::Gt ? Keep::Negative : Keep::None;
            fd.n_checked = checked;
            fd.step = nn;
            fd.less = t;
            return fd;
        }
        bool logical = false;
        if (int64_t b = m.other(nn, Opcode::Add, n);
            nonzero && b >= 0 && m.halved(nx, x, &logical) && m.low_bit(b, x)) {
            // n += x & 1
            fd.count = Count::Ones;
            fd.keep = logical && rel->first == Opcode::Ne ? Keep::None : Keep::Negative;
            fd.n_checked = m.def(nn)->site >= 0;
            fd.step = nn;
            return fd;
        }
        if (!m.halved(nx, x, &logical) || !m.stepped(nn, n, checked)) continue;
        fd.n_checked = checked;
        fd.step = nn;
        if (even_test(m, hb, x, body)) {
            // Zero is shifted forever.
            fd.count = Count::Zeros;
            fd.keep = Keep::Zero;
            return fd;
        }
        // 63 - clz(0) is no count of the loop's; 64 - clz(0) is. A negative
        // word is shifted forever while it is not zero.
        if (nonzero || (rel && rel->first == Opcode::Gt && rel->second == 1)) {
            fd.count = rel->second == 0 ? Count::Bits : Count::Log2;
            bool ends = logical && rel->first == Opcode::Ne;
            fd.keep = rel->second == 1 ? Keep::BelowOne : ends ? Keep::None : Keep::Negative;
            return fd;
        }
    }
    return std::nullopt;
}

int64_t subst(int64_t v, const std::map<int64_t, int64_t>& m) {
    auto it = m.find(v);
    return it == m.end() ? v : it->second;
}

std::optional<Func> rewrite(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t body,
                            const Found& fd, const std::vector<bool>* nonneg) {
    int64_t h = lp.header, pre = lp.pre;
    const Block& hb = f.blocks[h];
    bool body_true = hb.term.targets[0] == body;
    int64_t exit = hb.term.targets[body_true ? 1 : 0];
    if (lp.member[exit]) return std::nullopt;
    const Ids& exit_args = hb.term.args.at(body_true ? 1 : 0);
    // The header holds the poll, constants and the test alone, none read
    // outside the loop.
    for (const Inst& i : hb.insts) {
        if (i.opcode == Opcode::Call && is_poll(i.name)) continue;
        if (i.dst < 0) return std::nullopt;
        if (i.opcode != Opcode::Const && used_outside(f, lp, i.dst)) return std::nullopt;
        bool pure = i.opcode == Opcode::Const || i.opcode == Opcode::Band || is_compare(i.opcode);
        if (!pure) return std::nullopt;
        for (int64_t a : exit_args)
            if (a == i.dst) return std::nullopt;
    }
    const Block& bb = f.blocks[body];
    for (const Inst& i : bb.insts) {
        bool ok = i.opcode == Opcode::Const || i.opcode == Opcode::Copy || i.opcode == Opcode::Band || i.opcode == Opcode::Sub ||
                  i.opcode == Opcode::Add || i.opcode == Opcode::Shr || i.opcode == Opcode::Div ||
                  i.opcode == Opcode::Rem;
        if (!ok || i.dst < 0) return std::nullopt;
        // Only the counter's and the word's own steps may trap.
        if (i.site >= 0 && i.dst != fd.step && i.dst != fd.less) return std::nullopt;
    }
    int64_t p = param_index(hb, fd.x), q = param_index(hb, fd.n);
    const Ids& entry = f.blocks[pre].term.args.at(0);
    int64_t x0 = nth(entry, p), n0 = nth(entry, q);
    // The sum n0 + count stays in range, as the loop's own steps did.
    auto n0k = const_of(f, defs, n0);
    if (fd.n_checked && (!n0k || *n0k > (int64_t(1) << 62) || *n0k < -(int64_t(1) << 62))) return std::nullopt;
    // The final word is zero after the ones are counted; after the other
    // counts nothing outside may read it.
    bool x_after = used_outside(f, lp, fd.x);
    bool n_after = used_outside(f, lp, fd.n);
    if (x_after && fd.count != Count::Ones) return std::nullopt;
    for (int64_t a : exit_args)
        if (a == fd.x && fd.count != Count::Ones) return std::nullopt;
    if (x_after || n_after) {
        int64_t preds = 0;
        for (const Block& b : f.blocks)
            for (int64_t t : b.term.targets) preds += t == exit ? 1 : 0;
        if (preds != 1) return std::nullopt;
    }
    bool known_nonneg = nonneg && x0 >= 0 && size_t(x0) < nonneg->size() && (*nonneg)[x0];
    Keep keep = fd.keep == Keep::Negative && known_nonneg ? Keep::None : fd.keep;

    Func g = f;
    auto konst = [&](Block& blk, int64_t k) {
        int64_t v = new_val(g, Ty::Int());
        blk.insts.push_back(packed(v, Opcode::Const, {}, k, 0.0, "", -1));
        return v;
    };
    std::map<int64_t, int64_t> after;
    // A constant of the header that a later block shares (a later loop's
    // test) is made again in the preheader: the header may go.
    for (const Inst& i : hb.insts)
        if (i.opcode == Opcode::Const && used_outside(f, lp, i.dst)) {
            int64_t v = new_val(g, f.vals.at(i.dst));
            Inst k = i;
            k.dst = v;
            k.site = -1;
            g.blocks[pre].insts.push_back(k);
            after[i.dst] = v;
        }
    int64_t ex = -1, en = -1;
    if (x_after) {
        ex = new_val(g, Ty::Int());
        g.blocks[exit].params.push_back(ex);
        after[fd.x] = ex;
    }
    if (n_after) {
        en = new_val(g, Ty::Int());
        g.blocks[exit].params.push_back(en);
        after[fd.n] = en;
    }
    if (!after.empty()) {
        for (size_t b = 0; b < g.blocks.size(); ++b) {
            if (lp.member[b]) continue;
            Block& blk = g.blocks[b];
            for (Inst& i : blk.insts) {
                Ids ops = i.operands();
                for (int64_t& o : ops) o = subst(o, after);
                i = i.with_args(ops);
            }
            Term& t = blk.term;
            t.cond = subst(t.cond, after);
            t.value = subst(t.value, after);
            for (Ids& a : t.args)
                for (int64_t& o : a) o = subst(o, after);
        }
        Ids& out = g.blocks[h].term.args.at(body_true ? 1 : 0);
        if (x_after) out.push_back(fd.x);
        if (n_after) out.push_back(fd.n);
    }

    Block fb;
    int64_t r = -1;
    if (fd.count == Count::Ones || fd.count == Count::Zeros) {
        r = new_val(g, Ty::Int());
        Inst pi = prim_inst(fd.count == Count::Ones ? Prim::Popcount : Prim::Ctz, {x0});
        pi.dst = r;
        fb.insts.push_back(pi);
    } else {
        int64_t z = new_val(g, Ty::Int());
        Inst pi = prim_inst(Prim::Clz, {x0});
        pi.dst = z;
        fb.insts.push_back(pi);
        int64_t top = konst(fb, fd.count == Count::Bits ? 64 : 63);
        r = new_val(g, Ty::Int());
        fb.insts.push_back(inst(r, Opcode::Sub, {top, z}));
    }
    int64_t sum = r;
    if (!n0k || *n0k != 0) {
        sum = new_val(g, Ty::Int());
        fb.insts.push_back(inst(sum, Opcode::Add, {n0, r}));
    }
    std::map<int64_t, int64_t> done{{fd.n, sum}};
    if (fd.count == Count::Ones) done[fd.x] = konst(fb, 0);
    Ids out;
    for (int64_t a : exit_args) out.push_back(subst(a, done));
    if (x_after) out.push_back(done[fd.x]);
    if (n_after) out.push_back(sum);
    fb.term = jump_to(exit, out);
    int64_t fblock = int64_t(g.blocks.size());
    g.blocks.push_back(std::move(fb));

    Block& pb = g.blocks[pre];
    if (keep == Keep::None) {
        pb.term = jump_to(fblock, {});
    } else {
        int64_t test = new_val(g, Ty::Bool());
        int64_t k = konst(pb, keep == Keep::BelowOne ? 1 : 0);
        pb.insts.push_back(inst(test, keep == Keep::Zero ? Opcode::Eq : Opcode::Lt, {x0, k}));
        Ids into = pb.term.args.at(0);
        Term t = branch_on(test, h, fblock);
        t.args = {into, {}};
        pb.term = t;
    }
    simplify_all(g);
    return g;
}

std::optional<Func> next_loop(const Func& f, std::optional<std::vector<bool>>& nonneg, bool& asked) {
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    for (const LoopInfo& lp : loops) {
        if (lp.blocks.size() != 2 || lp.pre < 0 || !is_innermost(loops, lp)) continue;
        int64_t body = lp.blocks[0] == lp.header ? lp.blocks[1] : lp.blocks[0];
        Matcher m{f, defs, lp};
        auto fd = match(m, body);
        if (!fd) continue;
        if (!asked) {
            nonneg = nonneg_table(f, 16);
            asked = true;
        }
        if (auto g = rewrite(f, defs, lp, body, *fd, nonneg ? &*nonneg : nullptr)) return g;
    }
    return std::nullopt;
}

}  // namespace

void bit_loops(Func& f) {
    for (int64_t k = 0; k < BIT_LOOPS_MAX; ++k) {
        std::optional<std::vector<bool>> nonneg;
        bool asked = false;
        auto next = next_loop(f, nonneg, asked);
        if (!next) break;
        f = std::move(*next);
    }
}

}  // namespace zyl::mir

// Loop interchange of column sums: an outer loop over j whose inner loop
// over k sums terms into s and pushes s onto a fresh row becomes a loop
// that pushes the start once per j, then for each k adds every j's term to
// its row element in place (or, for s += a * x[j], one kernel call per k).
// Each element receives its terms in the old order, so sums and roundings
// are those of the old nest. The new nest has no checks: a guard chain
// tests every fact it relies on and sends control to the old nest, kept
// whole, when one fails.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// The largest magnitude a proven range may have, 2^62 - 1. The sum or difference of two bounds
// this size still fits a signed 64-bit word, so plan_of can add first and let sp_of judge the
// result.
constexpr int64_t SP_BIG = 0x3fffffffffffffffLL;
// Guards hold both loop bounds and the fixed integers the body computes with to within 2^30 either
// way; the ranges in plan_of assume exactly this, so the two must change together.
constexpr int64_t LIMIT = 0x40000000LL;
constexpr int64_t COUNTER_TOP = LIMIT - 1;
// Integer list elements are taken to lie within 2^20 either way, which the absmax guard in swapped
// tests against the same constant.
constexpr int64_t ELEM = 0x100000LL;

// A closed range of integer values. When ok is false nothing is known and the bounds must not be
// read.
struct Sp {
    bool ok = false;
    int64_t lo = 0, hi = 0;
};

Sp sp_of(int64_t lo, int64_t hi) { return Sp{lo >= -SP_BIG && hi <= SP_BIG, lo, hi}; }

// Negating is harmless here because accepted bounds stay within SP_BIG, far from the lowest 64-bit
// value.
int64_t sp_mag(const Sp& a) { return std::max(a.lo < 0 ? -a.lo : a.lo, a.hi < 0 ? -a.hi : a.hi); }

// The division rules out overflow before any product is formed. A fixed value of up to 2^30 times
// an element of up to 2^20 gives 2^50 and passes; 2^40 times 2^40 fails, since 2^40 exceeds SP_BIG
// / 2^40. The four corner products cover all sign combinations.
Sp sp_mul(const Sp& a, const Sp& b) {
    int64_t m = sp_mag(a), n = sp_mag(b);
    if (m != 0 && n > SP_BIG / m) return Sp{};
    int64_t p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return sp_of(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
}

// How many list levels lie above the integers: 1 for a list of ints, 2 for a list of such lists, 0
// for anything else. swapped hands the number to the range scan as its depth.
int int_list_rows(const Ty& t) {
    if (t.tag != TyTag::List) return 0;
    if (t.e() == Ty::Int()) return 1;
    if (t.e().tag == TyTag::List && t.e().e() == Ty::Int()) return 2;
    return 0;
}

bool in_loop(const LoopInfo& lp, int64_t b) { return b >= 0 && b < int64_t(lp.member.size()) && lp.member[b]; }

bool has(const Ids& xs, int64_t v) { return std::find(xs.begin(), xs.end(), v) != xs.end(); }

bool scalar(const Ty& t) {
    return t == Ty::Int() || t == Ty::Float() || t == Ty::Bool() || t == Ty::Str() || t.is_sized() ||
           t == Ty::Unit();
}

// The outermost loop with a preheader that strictly encloses lp, holds
// neither the definition of list r nor anything that may write r or its
// rows. A "set" or "stx" through a value of r's type or of its rows' type
// counts, unless the value is a list the loop makes fresh; so does a call
// that takes anything but scalars and fresh lists, bar the two scans.
int64_t data_loop(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                  const LoopInfo& lp, int64_t r) {
    if (r < 0 || defs.at(r).block < 0) return -1;
    // The result is an index into loops, or -1. The range scan of r goes into that loop's
    // preheader, so it runs once per entry of the enclosing loop, and its answer holds only while
    // nothing in that loop changes r.
    const Ty& rt = f.vals[r];
    // A list made in the loop by a new list or a copy is not r.
    auto fresh = [&](int64_t v, const LoopInfo& o) {
        auto d = inst_of(f, defs, v);
        return d && in_loop(o, defs[v].block) && d->opcode == Opcode::Call &&
               (is_list_new(d->name) || d->name == "rt.list_copy");
    };
    auto related = [&](int64_t v, const LoopInfo& o) {
        if (v < 0) return false;
        const Ty& t = f.vals[v];
        if (!(t == rt || (rt.tag == TyTag::List && t == rt.e()))) return false;
        return !fresh(v, o);
    };
    int64_t best = -1;
    for (size_t k = 0; k < loops.size(); ++k) {
        const LoopInfo& o = loops[k];
        if (o.header == lp.header || !in_loop(o, lp.header) || o.pre < 0 || in_loop(o, defs[r].block)) continue;
        // A candidate no larger than the best so far is skipped, which leaves the biggest clean
        // loop at the end.
        if (best >= 0 && loops[size_t(best)].blocks.size() >= o.blocks.size()) continue;
        bool clean = true;
        for (int64_t b : o.blocks) {
            for (const Inst& i : f.blocks[b].insts) {
                if (i.opcode == Opcode::Set && related(i.a, o)) clean = false;
                if (i.opcode == Opcode::Stx) {
                    auto d = inst_of(f, defs, i.a);
                    // An indexed store whose base is not a visible data pointer could hit any
                    // list, so the search gives up altogether instead of passing over this one
                    // loop.
                    if (!d || d->opcode != Opcode::Data) return -1;
                    if (related(d->a, o)) clean = false;
                }
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Icall || i.opcode == Opcode::Prim) {
                    if (i.name == "rt.datarange_absmax" || i.name == "rt.list_rows_min") continue;
                    for (int64_t x : i.operands())
                        if (x >= 0 && !scalar(f.vals[x]) && !fresh(x, o)) clean = false;
                }
            }
        }
        if (clean) best = int64_t(k);
    }
    return best;
}

// The matched nest, jl over j around kl over k. pre is the inner preheader, body the inner body,
// ex the block that pushes the sum. si is the sum's place among the inner header's parameters, s0
// its start, upd the position of the update in body, and term the value passed back as the next k.
struct Nest {
    LoopInfo jl, kl;
    CountedLoop cj, ck;
    int64_t pre = -1, body = -1, ex = -1, si = -1, s0 = -1, upd = -1, term = -1, row = -1;
    std::string push;
    Ty ty;
};

// The row must be made by a new-list call in the outer loop's preheader and stay untouched up to
// the jump. No other name for it can then exist when the nest starts, so writing its elements
// early is not visible through another list.
bool row_is_fresh(const Func& f, const std::vector<Def>& defs, const LoopInfo& jl, int64_t row) {
    const Def& d = defs.at(row);
    if (d.at < 0 || d.block != jl.pre) return false;
    const Block& b = f.blocks[d.block];
    const Inst& i = b.insts[d.at];
    if (i.opcode != Opcode::Call || !is_list_new(i.name)) return false;
    for (size_t k = size_t(d.at) + 1; k < b.insts.size(); ++k)
        if (has(b.insts[k].operands(), row)) return false;
    return !has(b.term.uses(), row);
}

// Looks for a use of the row beyond being the first operand of a call in the exit block. A read
// inside the nest would see half-built sums once the order is swapped.
bool row_used(const Func& f, const LoopInfo& jl, int64_t row, int64_t ex) {
    for (int64_t b : jl.blocks) {
        for (const Inst& i : f.blocks[b].insts) {
            if (b == ex && i.opcode == Opcode::Call && i.n > 0 && i.a == row) continue;
            if (has(i.operands(), row)) return true;
        }
        if (has(f.blocks[b].term.uses(), row)) return true;
    }
    return false;
}

std::optional<Nest> nest_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                            const LoopInfo& jl) {
    auto cj = counted_one_exit(f, defs, jl);
    // Five blocks is the whole shape accepted: the outer header, the inner preheader, the inner
    // header and body, and the exit block that pushes and jumps back.
    if (!cj || cj->q >= 0 || cj->step >= 0 || jl.exits != 1 || jl.blocks.size() != 5) return std::nullopt;
    if (!const_of(f, defs, cj->lo)) return std::nullopt;
    const LoopInfo* kl = nullptr;
    for (const LoopInfo& lp : loops) {
        if (lp.header == jl.header || !in_loop(jl, lp.header)) continue;
        // A second loop inside the outer one ends the match.
        if (kl) return std::nullopt;
        kl = &lp;
    }
    if (!kl) return std::nullopt;
    auto ck = counted_one_exit(f, defs, *kl);
    if (!ck || ck->q >= 0 || ck->step >= 0 || kl->blocks.size() != 2 || kl->latches.size() != 1) return std::nullopt;
    if (!const_of(f, defs, ck->lo)) return std::nullopt;
    // Both bounds must be fixed across the outer loop, because the new nest tests the k bound
    // outside the j loop and the guards read both before either starts.
    if (inside(defs, jl, ck->bound) || inside(defs, jl, cj->bound)) return std::nullopt;
    if (kl->latches[0] != ck->body || kl->pre != cj->body || !in_loop(jl, kl->pre)) return std::nullopt;
    Nest n;
    n.jl = jl;
    n.kl = *kl;
    n.cj = *cj;
    n.ck = *ck;
    n.pre = kl->pre;
    n.body = ck->body;
    // The new nest does not replay this block, so it may hold constants only; swap_arg makes fresh
    // copies of those that are needed.
    for (const Inst& i : f.blocks[n.pre].insts)
        if (i.opcode != Opcode::Const && i.opcode != Opcode::Fconst) return std::nullopt;
    const Block& K = f.blocks[kl->header];
    if (K.params.size() != 2 || K.insts.size() != 1) return std::nullopt;
    // The inner header carries two parameters, the counter and the sum, so the sum's place is
    // whichever the counter does not take: counter at 0 gives 1, counter at 1 gives 0.
    n.si = 1 - ck->k;
    if (n.si < 0 || n.si > 1) return std::nullopt;
    int64_t s = K.params[size_t(n.si)];
    n.ty = f.vals[s];
    if (n.ty != Ty::Int() && n.ty != Ty::Float()) return std::nullopt;
    const Term& pj = f.blocks[n.pre].term;
    if (pj.kind != TermKind::Jump || pj.args[0].size() != 2) return std::nullopt;
    n.s0 = pj.args[0][size_t(n.si)];
    if (inside(defs, jl, n.s0) && !const_of(f, defs, n.s0) && !inst_of(f, defs, n.s0).has_value())
        return std::nullopt;
    // A start value from inside the outer loop could differ per j, so only a constant is accepted
    // there; one from outside can be read directly.
    if (inside(defs, jl, n.s0)) {
        auto d = inst_of(f, defs, n.s0);
        if (!d || (d->opcode != Opcode::Const && d->opcode != Opcode::Fconst)) return std::nullopt;
    }
    n.ex = ck->exit;
    const Ids& xa = K.term.args.at(size_t(ck->exit_edge));
    int64_t sout = -1;
    const Block& E = f.blocks[n.ex];
    // The sum leaves the inner loop either as an argument of the exit edge or by the exit block
    // reading the header's parameter directly. sout names whichever value the push must take.
    if (xa == Ids{s} && E.params.size() == 1) {
        sout = E.params[0];
    } else if (xa.empty() && E.params.empty()) {
        sout = s;
    } else {
        return std::nullopt;
    }
    if (jl.latches.size() != 1 || jl.latches[0] != n.ex || E.term.kind != TermKind::Jump) return std::nullopt;
    for (const Inst& i : E.insts) {
        if (i.opcode == Opcode::Const) continue;
        if (i.opcode == Opcode::Call && (i.name == "rt.list_push" || i.name == "rt.list_pushf")) {
            // Exactly one push is allowed, and it must push the finished sum. Two pushes per j
            // would break the rule that row elements follow j one to one.
            if (n.row >= 0 || i.n != 2 || i.b != sout) return std::nullopt;
            n.row = i.a;
            n.push = i.name;
            continue;
        }
        if (i.opcode == Opcode::Add && i.a == cj->p) continue;
        return std::nullopt;
    }
    if (n.row < 0 || inside(defs, jl, n.row) || !row_is_fresh(f, defs, jl, n.row)) return std::nullopt;
    if (n.push != (n.ty == Ty::Int() ? "rt.list_push" : "rt.list_pushf")) return std::nullopt;
    // The new outer loop leaves along this edge with the same arguments, so they must be defined
    // outside the old nest to be available there.
    for (int64_t x : f.blocks[jl.header].term.args.at(size_t(cj->exit_edge)))
        if (inside(defs, jl, x)) return std::nullopt;
    const Block& B = f.blocks[n.body];
    if (B.term.kind != TermKind::Jump || B.term.args[0].size() != 2) return std::nullopt;
    int64_t snext = B.term.args[0][size_t(n.si)];
    for (size_t k = 0; k < B.insts.size(); ++k) {
        const Inst& i = B.insts[k];
        if (!has(i.operands(), s)) continue;
        // The sum may be read by one instruction only, an addition whose result is the next sum.
        // Any other reader would need the running value, which after the swap exists only as a row
        // element. s + s is refused too, as it has no separate term.
        if (n.upd >= 0 || i.dst != snext || (i.opcode != Opcode::Add && i.opcode != Opcode::Fadd) || i.n != 2 ||
            i.a == i.b)
            return std::nullopt;
        n.upd = int64_t(k);
    }
    if (n.upd < 0 || row_used(f, jl, n.row, n.ex)) return std::nullopt;
    n.term = B.term.args[0][size_t(ck->k)];
    return n;
}

// What an index is made of: the inner counter, the outer counter, a constant, or an integer from
// outside the nest.
enum class Kind : uint8_t { K, J, Const, Fixed };

// One read the guards must prove in range. For Const, idx holds the number itself; for the other
// kinds it holds a value id.
struct Read {
    int64_t list = -1;
    Kind kind = Kind::K;
    int64_t idx = -1;
};

// What the guards must establish. lists are reads of lists from outside the nest, rows are reads
// inside a row fetched in the body, fixed are integers to hold within LIMIT, and data are integer
// lists whose elements need a range scan. trip caps the k bound for integer sums and stays 0 for
// float sums.
struct SwapPlan {
    std::vector<Read> lists, rows;
    Ids fixed, data;
    int64_t trip = 0;
    std::map<int64_t, Sp> spans;
};

// Besides returning a range this records a duty: an outside integer is assumed to lie within LIMIT
// and is added to p.fixed, so that swapped emits the test that makes the assumption true.
Sp arg_sp(const Func& f, const std::vector<Def>& defs, const Nest& n, int64_t v, const std::map<int64_t, Sp>& spans,
          SwapPlan& p) {
    auto it = spans.find(v);
    if (it != spans.end()) return it->second;
    if (auto c = cst(f, defs, v)) return sp_of(*c, *c);
    if (!inside(defs, n.jl, v) && f.vals[v] == Ty::Int()) {
        if (!has(p.fixed, v)) p.fixed.push_back(v);
        return Sp{true, -LIMIT, LIMIT};
    }
    return Sp{};
}

bool is_float_op(Opcode op) {
    switch (op) {
        case Opcode::Fconst: case Opcode::Fadd: case Opcode::Fsub: case Opcode::Fmul: case Opcode::Fdiv:
        case Opcode::Fneg: case Opcode::Itof: return true;
        default: return false;
    }
}

// Walks the inner body once in order, giving integer values a range and collecting the reads. An
// instruction it does not know ends the plan, since the clone carries no checks and may run in a
// different order from the old nest.
std::optional<SwapPlan> plan_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                            const Nest& n) {
    SwapPlan p;
    auto klo = const_of(f, defs, n.ck.lo), jlo = const_of(f, defs, n.cj.lo);
    if (!klo || !jlo) return std::nullopt;
    std::map<int64_t, Sp> spans;
    // The counter stays below a bound that is at most LIMIT, so its top is LIMIT - 1.
    spans[n.ck.p] = Sp{*klo >= -SP_BIG, *klo, COUNTER_TOP};
    spans[n.cj.p] = Sp{*jlo >= -SP_BIG, *jlo, COUNTER_TOP};
    const Block& B = f.blocks[n.body];
    int64_t s = f.blocks[n.kl.header].params[size_t(n.si)];
    int64_t xo = -1;
    auto classify = [&](int64_t v) -> std::optional<Read> {
        if (v == n.ck.p) return Read{-1, Kind::K, v};
        if (v == n.cj.p) return Read{-1, Kind::J, v};
        auto d = inst_of(f, defs, v);
        if (d && d->opcode == Opcode::Const) {
            // A negative constant index can never be in range, so no length test could justify the
            // read.
            if (d->imm < 0) return std::nullopt;
            return Read{-1, Kind::Const, d->imm};
        }
        if (f.vals[v] == Ty::Int() && !inside(defs, n.jl, v) && defs[v].block >= 0) return Read{-1, Kind::Fixed, v};
        return std::nullopt;
    };
    for (size_t k = 0; k < B.insts.size(); ++k) {
        const Inst& i = B.insts[k];
        if (int64_t(k) == n.upd) {
            // The update may have the sum on either side; the other operand is the term.
            xo = i.a == s ? i.b : i.a;
            continue;
        }
        // The step of k is skipped because the new loop over k makes its own.
        if (i.dst == n.term) continue;
        if (i.opcode == Opcode::Const) {
            spans[i.dst] = sp_of(i.imm, i.imm);
            continue;
        }
        if (is_float_op(i.opcode)) continue;
        if (i.opcode == Opcode::Get) {
            auto r = classify(i.b);
            if (!r) return std::nullopt;
            int64_t x = i.a;
            if (!inside(defs, n.jl, x)) {
                r->list = x;
                p.lists.push_back(*r);
                if (f.vals[i.dst] == Ty::Int()) {
                    // An integer element enters the overflow proof, so its list needs an enclosing
                    // loop where the scan can sit. Without one the nest is left alone.
                    if (int_list_rows(f.vals[x]) != 1 || data_loop(f, defs, loops, n.jl, x) < 0) return std::nullopt;
                    if (!has(p.data, x)) p.data.push_back(x);
                    spans[i.dst] = Sp{true, -ELEM, ELEM};
                }
                continue;
            }
            // The list was fetched in this body, so it must itself be a row of an outside list.
            // That fetch was already recorded in p.lists with its own index; here the index into
            // the row is recorded, to be tested against the shortest row.
            auto rd = inst_of(f, defs, x);
            if (!rd || defs[x].block != n.body || rd->opcode != Opcode::Get || inside(defs, n.jl, rd->a))
                return std::nullopt;
            int64_t pl = rd->a;
            r->list = pl;
            p.rows.push_back(*r);
            if (f.vals[i.dst] == Ty::Int()) {
                if (int_list_rows(f.vals[pl]) != 2 || data_loop(f, defs, loops, n.jl, pl) < 0) return std::nullopt;
                if (!has(p.data, pl)) p.data.push_back(pl);
                spans[i.dst] = Sp{true, -ELEM, ELEM};
            } else if (f.vals[i.dst] != Ty::Float()) {
                return std::nullopt;
            }
            continue;
        }
        if (i.opcode == Opcode::Add || i.opcode == Opcode::Sub || i.opcode == Opcode::Mul || i.opcode == Opcode::Neg) {
            if (f.vals[i.dst] != Ty::Int()) return std::nullopt;
            Sp a = arg_sp(f, defs, n, i.a, spans, p);
            // Neg has no second operand, so a zero range stands in to keep the ok test below
            // uniform.
            Sp b = i.opcode == Opcode::Neg ? Sp{true, 0, 0} : arg_sp(f, defs, n, i.b, spans, p);
            if (!a.ok || !b.ok) return std::nullopt;
            Sp r;
            if (i.opcode == Opcode::Add) r = sp_of(a.lo + b.lo, a.hi + b.hi);
            // Subtraction crosses the bounds: j in [0, 9] less k in [0, 4] gives [-4, 9].
            if (i.opcode == Opcode::Sub) r = sp_of(a.lo - b.hi, a.hi - b.lo);
            if (i.opcode == Opcode::Neg) r = sp_of(0 - a.hi, 0 - a.lo);
            if (i.opcode == Opcode::Mul) r = sp_mul(a, b);
            if (!r.ok) return std::nullopt;
            spans[i.dst] = r;
            continue;
        }
        return std::nullopt;
    }
    if (xo < 0) return std::nullopt;
    // The sum loses its overflow check, so the number of terms is capped. With terms up to m and a
    // start up to LIMIT, (SP_BIG - LIMIT) / m terms still stay within SP_BIG. Products of two
    // elements have m = 2^40, giving a trip of 4194303; single elements have m = 2^20, and the cap
    // becomes LIMIT.
    if (n.ty == Ty::Int()) {
        Sp a = arg_sp(f, defs, n, xo, spans, p), b = arg_sp(f, defs, n, n.s0, spans, p);
        if (!a.ok || !b.ok) return std::nullopt;
        int64_t m = sp_mag(a);
        // A term that is always zero would otherwise divide by zero.
        if (m == 0) m = 1;
        int64_t trip = std::min((SP_BIG - LIMIT) / m, LIMIT);
        if (sp_mag(b) > LIMIT || trip < 1) return std::nullopt;
        p.trip = trip;
    }
    p.spans = spans;
    return p;
}

// The chain of guard blocks: each test closes the open block with a
// branch to the next block or to the old nest.
struct IxGuard {
    Func g;
    std::vector<Block> blocks;
    std::vector<Inst> open;
    int64_t base = 0;
    int64_t fail = -1;
    // The failing branch passes what the preheader passed to the old header, so the old nest
    // starts as if no guard had run.
    Ids fail_args;
    // Lengths, the zero and finished tests are reused across guard blocks. That is sound because a
    // later block in the chain is reached only through the earlier ones.
    std::map<int64_t, int64_t> lens;
    int64_t zero = -1;
    std::set<int64_t> ranged, nonneg_done;

    int64_t value(const Ty& t) { return new_val(g, t); }
    int64_t emit(Opcode op, const Ids& args, const Ty& t) {
        int64_t v = value(t);
        open.push_back(inst(v, op, args));
        return v;
    }
    int64_t konst(int64_t c) {
        int64_t v = value(Ty::Int());
        Inst i = inst(v, Opcode::Const, {});
        i.imm = c;
        open.push_back(i);
        return v;
    }
    int64_t len_of(int64_t l) {
        auto it = lens.find(l);
        if (it != lens.end()) return it->second;
        int64_t v = emit(Opcode::Len, {l}, Ty::Int());
        lens[l] = v;
        return v;
    }
    // Closes the open instructions into a block. The next block's number is worked out before this
    // one is appended, hence the extra 1: with base 20 and three blocks stored, this is block 23
    // and success goes to 24.
    void check(int64_t cond) {
        Block b;
        b.insts = std::move(open);
        open.clear();
        b.term = branch_on(cond, base + int64_t(blocks.size()) + 1, fail);
        b.term.args = {{}, fail_args};
        blocks.push_back(std::move(b));
    }
    void test(Opcode op, int64_t a, int64_t b) { check(emit(op, {a, b}, Ty::Bool())); }
    void nonneg(int64_t v) {
        if (!nonneg_done.insert(v).second) return;
        if (zero < 0) zero = konst(0);
        test(Opcode::Ge, v, zero);
    }
    void in_limit(int64_t v) {
        if (!ranged.insert(v).second) return;
        test(Opcode::Ge, v, konst(-LIMIT));
        test(Opcode::Le, v, konst(LIMIT));
    }
    int64_t next_index() const { return base + int64_t(blocks.size()); }
};

// len is a list's length or the length of its shortest row. A counter stays below its bound, so
// bound <= len covers its upper end with one test for the whole loop; a constant or fixed index
// must itself be below len.
void span_below(IxGuard& gd, const Nest& n, const Read& r, int64_t len) {
    switch (r.kind) {
        case Kind::K: return gd.test(Opcode::Le, n.ck.bound, len);
        case Kind::J: return gd.test(Opcode::Le, n.cj.bound, len);
        case Kind::Const: return gd.test(Opcode::Lt, gd.konst(r.idx), len);
        case Kind::Fixed:
            gd.nonneg(r.idx);
            return gd.test(Opcode::Lt, r.idx, len);
    }
}

using VMap = std::map<int64_t, int64_t>;

// Finds what a value of the old nest is called in the new one: its mapped copy, itself when
// defined outside, or a fresh copy of a constant in the open block. Anything else yields nothing,
// and the whole rewrite is dropped.
std::optional<int64_t> swap_arg(const Func& f, const std::vector<Def>& defs, const Nest& n, IxGuard& gd, VMap& map,
                                int64_t v) {
    auto it = map.find(v);
    if (it != map.end()) return it->second;
    if (!inside(defs, n.jl, v)) return v;
    if (defs[v].at < 0) return std::nullopt;
    auto d = inst_of(f, defs, v);
    if (!d || (d->opcode != Opcode::Const && d->opcode != Opcode::Fconst)) return std::nullopt;
    Inst c = *d;
    c.dst = gd.value(f.vals[v]);
    gd.open.push_back(c);
    map[v] = c.dst;
    return c.dst;
}

bool clone_into(const Func& f, const std::vector<Def>& defs, const Nest& n, IxGuard& gd, VMap& map, const Inst& i) {
    Inst c = i;
    // The copy loses its check site; the guards and the ranges of plan_of stand in for it.
    c.site = -1;
    Ids args;
    for (int64_t x : i.operands()) {
        auto y = swap_arg(f, defs, n, gd, map, x);
        if (!y) return false;
        args.push_back(*y);
    }
    c = c.with_args(args);
    if (i.dst >= 0) {
        c.dst = gd.value(f.vals[i.dst]);
        map[i.dst] = c.dst;
    }
    gd.open.push_back(c);
    return true;
}

struct Axpy {
    bool ok = false;
    int64_t mul = -1, coef = -1, elem = -1, list = -1;
};

// Recognises a term a * x[j] in which nothing but the element, the product and the sum depends on
// j, so that the whole j loop can be one kernel call. x may still depend on k, as a row does.
Axpy axpy_of(const Func& f, const std::vector<Def>& defs, const Nest& n, const SwapPlan& p, const OptSwitches& sw) {
    if (sw.off("vec")) return {};
    const Block& B = f.blocks[n.body];
    const Inst& u = B.insts[size_t(n.upd)];
    int64_t s = f.blocks[n.kl.header].params[size_t(n.si)];
    int64_t t = u.a == s ? u.b : u.a;
    bool integer = n.ty == Ty::Int();
    if (defs[t].block != n.body || defs[t].at < 0) return {};
    const Inst& ti = B.insts[size_t(defs[t].at)];
    if (ti.opcode != (integer ? Opcode::Mul : Opcode::Fmul)) return {};
    // Values that change with j. One forward pass is enough because the body is a single block
    // with definitions before uses.
    std::set<int64_t> vary{n.cj.p};
    for (const Inst& h : B.insts) {
        if (h.dst < 0) continue;
        for (int64_t x : h.operands())
            if (vary.count(x)) {
                vary.insert(h.dst);
                break;
            }
    }
    for (int k = 0; k < 2; ++k) {
        int64_t y = ti.arg(k), a = ti.arg(1 - k);
        if (vary.count(a) || !vary.count(y)) continue;
        if (defs[y].block != n.body || defs[y].at < 0) continue;
        const Inst& yi = B.insts[size_t(defs[y].at)];
        if (yi.opcode != Opcode::Get || yi.b != n.cj.p || vary.count(yi.a)) continue;
        bool only = true;
        for (const Inst& h : B.insts) {
            if (h.dst >= 0 && vary.count(h.dst) && h.dst != y && h.dst != t && h.dst != u.dst) only = false;
            // The element is not computed separately once the kernel reads it, so the product must
            // be its only user.
            if (&h != &ti && has(h.operands(), y)) only = false;
        }
        if (!only) continue;
        if (integer) {
            // An integer coefficient must be known to lie strictly within 2^31. A fixed value
            // qualifies through its in_limit guard, which holds it to 2^30.
            constexpr int64_t W = int64_t(1) << 31;
            auto it = p.spans.find(a);
            auto c = cst(f, defs, a);
            bool fits = false;
            if (it != p.spans.end()) {
                fits = it->second.ok && sp_mag(it->second) < W;
            } else if (c) {
                fits = *c > -W && *c < W;
            } else {
                fits = has(p.fixed, a);
            }
            if (!fits) continue;
        } else if (k != 1 || u.a != s) {
            continue;
        }
        return Axpy{true, t, a, y, yi.a};
    }
    return {};
}

std::optional<Func> swapped(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                            const Nest& n, const OptSwitches& sw) {
    auto p = plan_of(f, defs, loops, n);
    if (!p) return std::nullopt;
    const Term& entry = f.blocks[n.jl.pre].term;
    if (entry.kind != TermKind::Jump) return std::nullopt;
    IxGuard gd;
    // All work is done on a copy, so returning nothing at any later point leaves f as it was.
    gd.g = f;
    gd.base = int64_t(f.blocks.size());
    gd.fail = n.jl.header;
    gd.fail_args = entry.args[0];
    gd.in_limit(n.ck.bound);
    gd.in_limit(n.cj.bound);
    // No test is needed for a float sum, whose trip is 0, or for a trip of LIMIT, which in_limit
    // has already enforced.
    if (p->trip > 0 && p->trip < LIMIT) gd.test(Opcode::Le, n.ck.bound, gd.konst(p->trip));
    for (int64_t v : p->fixed) gd.in_limit(v);
    for (const Read& r : p->lists) span_below(gd, n, r, gd.len_of(r.list));
    std::map<int64_t, int64_t> floors;
    for (const Read& r : p->rows) {
        auto it = floors.find(r.list);
        if (it == floors.end()) {
            int64_t m = gd.value(Ty::Int());
            Inst c = inst(m, Opcode::Call, {r.list});
            c.name = "rt.list_rows_min";
            gd.open.push_back(c);
            it = floors.emplace(r.list, m).first;
        }
        span_below(gd, n, r, it->second);
    }
    // Scans wait here with the preheader they belong to and are placed once nothing can fail any
    // more. The guard compares their result, which is available because that preheader comes
    // before the nest.
    std::vector<std::pair<int64_t, Inst>> queued;
    for (int64_t x : p->data) {
        int64_t o = data_loop(f, defs, loops, n.jl, x);
        if (o < 0) return std::nullopt;
        int64_t pre = loops[size_t(o)].pre;
        int64_t d = gd.value(Ty::Int());
        Inst c = inst(d, Opcode::Const, {});
        c.imm = int_list_rows(f.vals[x]);
        int64_t r = gd.value(Ty::Int());
        Inst scan = inst(r, Opcode::Call, {x, d});
        scan.name = "rt.datarange_absmax";
        queued.push_back({pre, c});
        queued.push_back({pre, scan});
        gd.test(Opcode::Le, r, gd.konst(ELEM));
    }
    Axpy ax = axpy_of(f, defs, n, *p, sw);
    // The kernel receives the count bound - lo directly, with no loop test to stop a negative one.
    if (ax.ok) gd.test(Opcode::Ge, n.cj.bound, n.cj.lo);
    // The set-up block.
    int64_t k0 = gd.konst(*const_of(f, defs, n.ck.lo));
    int64_t one = gd.konst(1);
    // rl is the row's length before the pushes, so the sum for j lives at rl + j - lo, or base +
    // j. With rl 0 and lo 2, base is -2 and j = 2 lands on element 0.
    int64_t rl = gd.emit(Opcode::Len, {n.row}, Ty::Int());
    int64_t base = gd.emit(Opcode::Sub, {rl, n.cj.lo}, Ty::Int());
    int64_t c8 = gd.konst(8);
    int64_t nj = gd.emit(Opcode::Sub, {n.cj.bound, n.cj.lo}, Ty::Int());
    int64_t jlo8 = gd.emit(Opcode::Mul, {n.cj.lo, c8}, Ty::Int());
    auto close = [&](const Term& t, const Ids& params = {}) {
        Block b;
        b.params = params;
        b.insts = std::move(gd.open);
        gd.open.clear();
        b.term = t;
        gd.blocks.push_back(std::move(b));
    };
    // This set-up block takes the next free number, so the start loop's header comes one after it.
    // The jumps below count from nb and depend on the order of the close calls.
    int64_t nb = gd.next_index() + 1;
    close(jump_to(nb, {n.cj.lo}));
    // nb, nb + 1: the start loop pushes s0 once per j.
    int64_t j1 = gd.value(Ty::Int());
    int64_t c1 = gd.emit(Opcode::Lt, {j1, n.cj.bound}, Ty::Bool());
    close(branch_on(c1, nb + 1, nb + 2), {j1});
    VMap map;
    auto sv = swap_arg(f, defs, n, gd, map, n.s0);
    if (!sv) return std::nullopt;
    Inst push = inst(-1, Opcode::Call, {n.row, *sv});
    push.name = n.push;
    gd.open.push_back(push);
    int64_t j1n = gd.emit(Opcode::Add, {j1, one}, Ty::Int());
    close(jump_to(nb, {j1n}));
    // nb + 2: the address of the first sum, taken after every push.
    map.clear();
    int64_t d = gd.emit(Opcode::Data, {n.row}, Ty::Int());
    // Offsets are in bytes, 8 per element.
    int64_t off = gd.emit(Opcode::Mul, {rl, c8}, Ty::Int());
    int64_t ybase = gd.emit(Opcode::Add, {d, off}, Ty::Int());
    close(jump_to(nb + 3, {k0}));
    // nb + 3: the new outer loop, over k.
    int64_t k = gd.value(Ty::Int());
    int64_t c2 = gd.emit(Opcode::Lt, {k, n.ck.bound}, Ty::Bool());
    Term out = branch_on(c2, nb + 4, n.cj.exit);
    out.args = {{}, f.blocks[n.jl.header].term.args.at(size_t(n.cj.exit_edge))};
    close(out, {k});
    map[n.ck.p] = k;
    const Block& B = f.blocks[n.body];
    int64_t s = f.blocks[n.kl.header].params[size_t(n.si)];
    if (ax.ok) {
        for (size_t q = 0; q < B.insts.size(); ++q) {
            const Inst& i = B.insts[q];
            // What remains after these four are left out is the work that depends on k alone, such
            // as the coefficient and the fetch of a row; it runs once per k.
            if (int64_t(q) == n.upd || (i.dst >= 0 && (i.dst == n.term || i.dst == ax.mul || i.dst == ax.elem)))
                continue;
            if (!clone_into(f, defs, n, gd, map, i)) return std::nullopt;
        }
        auto a = swap_arg(f, defs, n, gd, map, ax.coef);
        auto xl = swap_arg(f, defs, n, gd, map, ax.list);
        if (!a || !xl) return std::nullopt;
        int64_t xd = gd.emit(Opcode::Data, {*xl}, Ty::Int());
        int64_t xp = gd.emit(Opcode::Add, {xd, jlo8}, Ty::Int());
        // The kernel takes the coefficient and counts as they are; the guard
        // above bounds both.
        Inst call = inst(-1, Opcode::Call, {ybase, xp, nj, *a});
        call.name = n.ty == Ty::Int() ? "rt.vec_axpyi" : "rt.vec_axpyf";
        gd.open.push_back(call);
        int64_t kn = gd.emit(Opcode::Add, {k, one}, Ty::Int());
        close(jump_to(nb + 3, {kn}));
    } else {
        // Without the kernel, block nb + 4 only enters the j loop: nb + 5 is its test, nb + 6 its
        // body, and nb + 7 steps k once the j loop ends.
        close(jump_to(nb + 5, {n.cj.lo}));
        int64_t j = gd.value(Ty::Int());
        int64_t c3 = gd.emit(Opcode::Lt, {j, n.cj.bound}, Ty::Bool());
        close(branch_on(c3, nb + 6, nb + 7), {j});
        map[n.cj.p] = j;
        int64_t xo = -1;
        for (size_t q = 0; q < B.insts.size(); ++q) {
            const Inst& i = B.insts[q];
            if (int64_t(q) == n.upd) {
                xo = i.a == s ? i.b : i.a;
                continue;
            }
            if (i.dst >= 0 && i.dst == n.term) continue;
            if (!clone_into(f, defs, n, gd, map, i)) return std::nullopt;
        }
        int64_t idx = gd.emit(Opcode::Add, {base, j}, Ty::Int());
        // In range without a check, as the start loop pushed one element for each j this loop
        // visits.
        int64_t cur = gd.emit(Opcode::Get, {n.row, idx}, n.ty);
        auto xv = swap_arg(f, defs, n, gd, map, xo);
        if (!xv) return std::nullopt;
        int64_t sum = gd.emit(n.ty == Ty::Int() ? Opcode::Add : Opcode::Fadd, {cur, *xv}, n.ty);
        gd.open.push_back(inst(-1, Opcode::Set, {n.row, idx, sum}));
        int64_t jn = gd.emit(Opcode::Add, {j, one}, Ty::Int());
        close(jump_to(nb + 5, {jn}));
        int64_t kn = gd.emit(Opcode::Add, {k, one}, Ty::Int());
        close(jump_to(nb + 3, {kn}));
    }
    Func g = gd.g;
    for (auto& [pre, i] : queued) g.blocks[size_t(pre)].insts.push_back(i);
    // The preheader now enters the guard chain, and the old header is reached only from failing
    // guards. The block that makes the row is then no longer the old loop's preheader, so
    // row_is_fresh keeps a later round from taking the same nest again.
    g.blocks[size_t(n.jl.pre)].term = jump_to(gd.base, {});
    for (Block& b : gd.blocks) g.blocks.push_back(b);
    return g;
}

// Stops at the first nest rewritten, because the loops and definitions found here describe f and
// not the result.
std::optional<Func> interchange_once(const Func& f, const OptSwitches& sw) {
    std::vector<LoopInfo> loops = find_loops(f);
    std::vector<Def> defs = defs_of(f);
    for (const LoopInfo& jl : loops) {
        auto n = nest_of(f, defs, loops, jl);
        if (!n) continue;
        if (auto g = swapped(f, defs, loops, *n, sw)) return g;
    }
    return std::nullopt;
}

}  // namespace

// Takes up to four nests per function, finding loops anew each round, and leaves functions named
// with the "rt." prefix alone.
Func interchange_loops(const Func& f, const OptSwitches& sw) {
    if (sw.off("interchange") || f.name.rfind("rt.", 0) == 0) return f;
    Func g = f;
    for (int k = 0; k < 4; ++k) {
        auto r = interchange_once(g, sw);
        if (!r) break;
        g = std::move(*r);
    }
    return g;
}

void interchange_step(Func& f, Pipe& p) {
    f = interchange_loops(f, p.sw);
    // When explaining is on, the function as it stands after this step is kept as well.
    if (p.at.explaining) p.at.reshaped = f;
}

}  // namespace zyl::mir

// Unboxing of optional block parameters: a loop that carries an optional
// of one word in a block parameter boxes every present value it passes on.
// A parameter fed only by none, fresh boxes, calls of strict functions (whose
// "$out" clone writes the payload into a cell) and other such parameters,
// and used only by tests against none and unboxes, becomes a Bool and a
// payload parameter. A rule one candidate fails leaves every candidate it
// shares an edge with boxed: the dirty marks travel both ways.
#include "mir/ir/loops.hpp"
#include "mir/opt/calls/optret.hpp"

namespace zyl::mir {

namespace {

// The order matters: the edge check in oq_split accepts K_WORD_BOX through K_PARAM as one range of
// values that carry a class, so a new kind must not land between them unless it carries one too.
// K_OTHER is what a value keeps when nothing recognises its definition.
constexpr int64_t K_OTHER = 0, K_NONE = 1, K_WORD_BOX = 2, K_FLOAT_BOX = 3, K_STRICT = 4, K_PARAM = 5;

bool is_unbox(const std::string& name) {
    return name == "rt.unbox" || name == "rt.unboxf" || name == "rt.unbox_bool";
}

// oq_sweep deletes such a call once its result is unread, so this must match only calls that do
// nothing but produce their box.
bool box_call(const Inst& i) { return i.opcode == Opcode::Call && i.argc() == 1 && ob_box(i.name) > 0; }

// None is the constant 0 here, and the type is not looked at: a plain integer zero lands in the
// set too. That does no harm as long as callers ask only about values standing where an optional
// is expected.
std::set<int64_t> nones(const Func& f) {
    std::set<int64_t> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.imm == 0 && i.dst >= 0) out.insert(i.dst);
    return out;
}

}  // namespace

// 1 is a payload held as an integer word, 2 a float payload, 0 an optional that cannot be split.
// An optional of an optional falls to the default and gives 0.
int64_t oq_class(const Ty& t) {
    if (t.tag != TyTag::Opt || t.ts.empty()) return 0;
    switch (t.ts[0].tag) {
        case TyTag::Int: case TyTag::Bool: case TyTag::Char: case TyTag::Sized: case TyTag::U8: return 1;
        case TyTag::Float: case TyTag::F32: return 2;
        default: return 0;
    }
}

// Uses the same class numbers as oq_class, so that oq_split can compare a box with the parameter
// it feeds.
int64_t ob_box(const std::string& callee) {
    if (callee == "rt.box" || callee == "rt.box_bool") return 1;
    return callee == "rt.boxf" ? 2 : 0;
}

// Counts operand positions, not instructions: an add of v3 to itself gives v3 a count of 2.
// Terminator uses count as well, and negative ids are skipped.
Ids ob_counts(const Func& f) {
    Ids counts(f.vals.size(), 0);
    auto count = [&](int64_t v) {
        if (v >= 0 && size_t(v) < counts.size()) counts[size_t(v)] += 1;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts)
            for (int64_t j = 0; j < i.argc(); ++j) count(i.arg(j));
        for (int64_t v : b.term.uses()) count(v);
    }
    return counts;
}

// Gives the index in block b of the instruction whose result the function returns from b, or -1.
// The value is either returned by b itself or passed by a jump to a block returning that
// parameter: if b jumps to block 5 with v7, and block 5 takes v9 and returns it, the answer is the
// index of v7's definition in b. The counts must come from ob_counts on the function as it now
// stands.
int64_t ob_result_at(const Func& f, int64_t b, const Ids& counts) {
    const Block& blk = f.blocks[size_t(b)];
    auto uses = [&](int64_t v) { return v >= 0 && size_t(v) < counts.size() ? counts[size_t(v)] : 0; };
    int64_t v = -1;
    if (blk.term.kind == TermKind::Return) {
        v = blk.term.value;
        if (v < 0) return -1;
    } else if (blk.term.kind == TermKind::Jump && !blk.term.targets.empty()) {
        int64_t t = blk.term.targets[0];
        if (t == 0 || t == b) return -1;
        const Block& tb = f.blocks[size_t(t)];
        // The returned parameter may have no reader but the return; otherwise the optional itself
        // would be needed in the target block too.
        if (tb.term.kind != TermKind::Return || tb.term.value < 0 || uses(tb.term.value) != 1) return -1;
        int64_t at = param_index(tb, tb.term.value);
        if (at < 0 || blk.term.args.empty() || size_t(at) >= blk.term.args[0].size()) return -1;
        v = blk.term.args[0][size_t(at)];
    } else {
        return -1;
    }
    // The one permitted use is the return or the jump argument just followed. A definition in
    // another block is not found by the loop below and also gives -1.
    if (uses(v) != 1) return -1;
    for (size_t k = 0; k < blk.insts.size(); ++k)
        if (blk.insts[k].dst == v) return int64_t(k);
    return -1;
}

bool oq_site(const Inst& i, const NameSet& strict) {
    if (i.opcode != Opcode::Call || i.dst < 0) return false;
    return (ob_box(i.name) > 0 && i.argc() == 1) || strict.count(i.name) > 0;
}

// Holds when every return gives none, a site in the returning block, or a block parameter that
// every incoming jump feeds with one of those two. The answer leans on the names in strict: a
// self-recursive call passes only if the function's own name is already there, and removing a name
// can turn a true answer false.
bool oq_strict(const Func& f, const NameSet& strict) {
    Ids counts = ob_counts(f);
    std::set<int64_t> none = nones(f);
    // Whether block b makes value v itself as a site.
    auto made_at = [&](int64_t b, int64_t v) {
        int64_t k = ob_result_at(f, b, counts);
        if (k < 0) return false;
        const Inst& i = f.blocks[size_t(b)].insts[size_t(k)];
        // ob_result_at finds its value through the block's first target and argument list, so this
        // confirms that it is the very value asked about.
        return i.dst == v && oq_site(i, strict);
    };
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        if (blk.term.kind != TermKind::Return) continue;
        int64_t v = blk.term.value;
        if (v < 0) return false;
        // A none needs no use count, since one zero constant may serve many places.
        if (none.count(v) || made_at(int64_t(b), v)) continue;
        int64_t at = -1;
        for (size_t k = 0; k < blk.params.size(); ++k)
            if (blk.params[k] == v) at = int64_t(k);
        // Parameters of block 0 come from the caller, so nothing is known about how they were
        // made.
        if (at < 0 || b == 0 || counts[size_t(v)] != 1) return false;
        for (size_t pb = 0; pb < f.blocks.size(); ++pb) {
            const Term& t = f.blocks[pb].term;
            for (size_t e = 0; e < t.targets.size(); ++e) {
                if (t.targets[e] != int64_t(b)) continue;
                // Only plain jumps are followed by ob_result_at, so an edge from any other
                // terminator fails the function, even when it passes none.
                if (t.kind != TermKind::Jump) return false;
                if (e >= t.args.size() || size_t(at) >= t.args[e].size()) return false;
                int64_t a = t.args[e][size_t(at)];
                if (none.count(a)) continue;
                if (!made_at(int64_t(pb), a)) return false;
            }
        }
    }
    return true;
}

int64_t oq_val(Func& f, const Ty& t) { return new_val(f, t); }

// Repeats because dropping one instruction can free another: with b = rt.box(x) and c = copy b,
// where c is unread, the first round drops c and the second, with fresh counts, drops b. Only
// copies and box calls go; other unread instructions stay.
void oq_sweep(Func& f) {
    for (bool dropped = true; dropped;) {
        dropped = false;
        Ids counts = ob_counts(f);
        for (Block& b : f.blocks) {
            std::vector<Inst> kept;
            kept.reserve(b.insts.size());
            for (const Inst& i : b.insts) {
                bool dead = i.dst >= 0 && counts[size_t(i.dst)] == 0 &&
                            (i.opcode == Opcode::Copy || box_call(i));
                if (dead) {
                    dropped = true;
                    continue;
                }
                kept.push_back(i);
            }
            b.insts = std::move(kept);
        }
    }
}

// Works in three stages: classify every value, spread dirty marks until nothing changes, then
// rewrite what stayed clean. A false return leaves the function untouched, because new values are
// made only after the last such exit. Every callee that classes maps to a positive number needs a
// "$out" clone, as the rewrite calls it by that name.
bool oq_split(Func& f, const ClassMap& classes) {
    size_t n = f.vals.size();
    // These tables are indexed by the value ids present on entry. Values made later have ids of n
    // or more and no slot, hence the bounds checks against n. has and num hold the presence flag
    // and payload that replace a split value.
    Ids how(n, K_OTHER), cls(n, 0), src(n, -1), boxed(n, -1), has(n, -1), num(n, -1);
    std::vector<bool> dirty(n, false), feeds(n, false);
    bool any = false;
    // Block 0 is skipped throughout, since its parameters are the function's own arguments and
    // splitting them would change its signature.
    for (size_t b = 1; b < f.blocks.size(); ++b)
        for (int64_t p : f.blocks[b].params)
            if (int64_t c = oq_class(f.vals[size_t(p)])) {
                how[size_t(p)] = K_PARAM;
                cls[size_t(p)] = c;
                any = true;
            }
    if (!any) return false;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            if (i.dst < 0 || size_t(i.dst) >= n) continue;
            size_t d = size_t(i.dst);
            if (i.opcode == Opcode::Const && i.imm == 0) {
                how[d] = K_NONE;
            } else if (i.opcode == Opcode::Copy && i.argc() >= 1) {
                src[d] = i.arg(0);
            } else if (box_call(i)) {
                cls[d] = ob_box(i.name);
                how[d] = cls[d] == 1 ? K_WORD_BOX : K_FLOAT_BOX;
                boxed[d] = i.arg(0);
            } else if (i.opcode == Opcode::Call) {
                auto it = classes.find(i.name);
                if (it != classes.end() && it->second > 0) {
                    how[d] = K_STRICT;
                    cls[d] = it->second;
                }
            }
        }
    // Follows copies to the value they started from: with v9 = copy v7 and v7 = copy v4, root(v9)
    // is v4. The guard ends the walk even if the copies formed a cycle.
    auto root = [&](int64_t v) {
        for (int guard = 0; v >= 0 && size_t(v) < n && src[size_t(v)] >= 0 && guard < 1 << 20; ++guard)
            v = src[size_t(v)];
        return v;
    };
    auto kind = [&](int64_t v) { return v >= 0 && size_t(v) < n ? how[size_t(v)] : K_OTHER; };
    // Boxes and nones are not tracked: a box may have other readers, as an edge needs only its
    // payload operand and the box stays while it is still read.
    auto tracked = [&](int64_t r) { return (kind(r) == K_STRICT || kind(r) == K_PARAM) && !dirty[size_t(r)]; };

    // Starts by assuming every candidate is clean. Marks are only added, so the loop ends, and it
    // must reach a full round without a new mark, as a late mark can spoil values checked earlier.
    for (bool changed = true; changed;) {
        changed = false;
        auto soil = [&](int64_t r) {
            if (!dirty[size_t(r)]) {
                dirty[size_t(r)] = true;
                changed = true;
            }
        };
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts)
                for (int64_t k = 0; k < i.argc(); ++k) {
                    if (i.arg(k) < 0) continue;
                    int64_t r = root(i.arg(k));
                    if (!tracked(r)) continue;
                    // A copy is harmless in itself, because its readers are checked through root
                    // as uses of the original.
                    bool fine = i.opcode == Opcode::Copy;
                    // Only a comparison with none can be answered from the flag alone; 1 - k picks
                    // the other operand.
                    if ((i.opcode == Opcode::Eq || i.opcode == Opcode::Ne) && i.argc() == 2)
                        fine = kind(root(i.arg(1 - k))) == K_NONE;
                    if (i.opcode == Opcode::Call && i.argc() == 1 && is_unbox(i.name))
                        fine = (i.name == "rt.unboxf") == (cls[size_t(r)] == 2);
                    if (!fine) soil(r);
                }
            // Returning a value or branching on it needs the optional as a single value, so the
            // pair cannot stand in for it.
            for (int64_t v : {b.term.cond, b.term.value}) {
                if (v < 0) continue;
                int64_t r = root(v);
                if (kind(r) == K_STRICT || kind(r) == K_PARAM) soil(r);
            }
            for (size_t e = 0; e < b.term.targets.size() && e < b.term.args.size(); ++e) {
                const Ids& params = f.blocks[size_t(b.term.targets[e])].params;
                for (size_t j = 0; j < b.term.args[e].size() && j < params.size(); ++j) {
                    int64_t q = params[j];
                    int64_t r = root(b.term.args[e][j]);
                    bool takes = kind(q) == K_PARAM && !dirty[size_t(q)];
                    // Marks run backwards here: a clean source passed to a parameter that stays
                    // boxed, or has another class, must stay boxed too.
                    if (tracked(r) && !(takes && cls[size_t(q)] == cls[size_t(r)])) soil(r);
                    if (takes) {
                        int64_t kr = kind(r);
                        // And forwards here: one unsuitable source, such as a dirty parameter or a
                        // float box reaching a class 1 parameter, keeps the receiving parameter
                        // boxed. Its other sources are then soiled by the test above.
                        bool ok = kr == K_NONE ||
                                  (kr >= K_WORD_BOX && kr <= K_PARAM && !dirty[size_t(r)] &&
                                   cls[size_t(r)] == cls[size_t(q)]);
                        if (!ok) soil(q);
                    }
                }
            }
        }
    }

    // Strict calls alone do not justify a rewrite; at least one parameter must have survived.
    bool live = false;
    for (size_t v = 0; v < n; ++v)
        if (how[v] == K_PARAM && !dirty[v]) live = true;
    if (!live) return false;
    auto split = [&](int64_t q) { return kind(q) == K_PARAM && !dirty[size_t(q)]; };

    for (const Block& b : f.blocks)
        for (size_t e = 0; e < b.term.targets.size() && e < b.term.args.size(); ++e) {
            const Ids& params = f.blocks[size_t(b.term.targets[e])].params;
            for (size_t j = 0; j < b.term.args[e].size() && j < params.size(); ++j) {
                int64_t r = root(b.term.args[e][j]);
                // Only strict results that reach a split parameter are turned into "$out" calls;
                // the other calls stay as they are.
                if (kind(r) == K_STRICT && !dirty[size_t(r)] && split(params[j])) feeds[size_t(r)] = true;
            }
        }

    auto payload_ty = [&](int64_t c) { return c == 2 ? Ty::Float() : Ty::Int(); };
    for (size_t b = 1; b < f.blocks.size(); ++b)
        for (int64_t p : f.blocks[b].params)
            if (split(p)) {
                has[size_t(p)] = oq_val(f, Ty::Bool());
                num[size_t(p)] = oq_val(f, payload_ty(cls[size_t(p)]));
            }
    for (size_t v = 0; v < n; ++v)
        if (how[v] == K_STRICT && feeds[v]) {
            has[v] = oq_val(f, Ty::Bool());
            num[v] = oq_val(f, payload_ty(cls[v]));
        }

    // Arguments are matched to parameters by their old positions, so these lists must outlive the
    // rewriting of every edge and of the parameter lists below.
    std::vector<Ids> old_params;
    for (const Block& b : f.blocks) old_params.push_back(b.params);
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        std::vector<Inst> out;
        for (const Inst& i : f.blocks[bi].insts) {
            if (i.opcode == Opcode::Call && i.dst >= 0 && size_t(i.dst) < n && how[size_t(i.dst)] == K_STRICT &&
                feeds[size_t(i.dst)]) {
                size_t d = size_t(i.dst);
                int64_t cell = oq_val(f, Ty::Int());
                // A call r = g(x) becomes an 8-byte stack cell, r = g$out(x, cell), has = (r != 0)
                // and num = a load from the cell. The cell goes last among the arguments, and the
                // load must follow the call that fills it.
                out.push_back(packed(cell, Opcode::Salloc, {}, 8, 0.0, "", -1));
                Ids args = i.operands();
                args.push_back(cell);
                out.push_back(packed(i.dst, i.opcode, args, i.imm, i.fimm, i.name + "$out", i.site));
                int64_t z = oq_val(f, Ty::Int());
                out.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
                out.push_back(packed(has[d], Opcode::Ne, {i.dst, z}, 0, 0.0, "", -1));
                out.push_back(packed(num[d], Opcode::Prim, {cell}, 0, 0.0, cls[d] == 2 ? "loadf" : "load64", -1));
                continue;
            }
            // After the marking, an instruction reading a split parameter can only be a copy, a
            // comparison with none or a matching unbox, which is why the default case below may
            // assume an unbox.
            int64_t p = -1;
            for (int64_t k = 0; k < i.argc(); ++k) {
                int64_t a = i.arg(k);
                if (a < 0 || size_t(a) >= n) continue;
                int64_t r = root(a);
                if (split(r)) p = r;
            }
            if (p < 0) {
                out.push_back(i);
                continue;
            }
            size_t pp = size_t(p);
            switch (i.opcode) {
                // The copy is dropped outright: every reader is rewritten through root to use the
                // pair instead.
                case Opcode::Copy: break;
                // Equal to none means absent, so the result is the negated flag; the Ne case is
                // the flag itself.
                case Opcode::Eq: out.push_back(packed(i.dst, Opcode::Not, {has[pp]}, 0, 0.0, "", -1)); break;
                case Opcode::Ne: out.push_back(packed(i.dst, Opcode::Copy, {has[pp]}, 0, 0.0, "", -1)); break;
                default:
                    if (i.opcode == Opcode::Call && i.name == "rt.unbox_bool") {
                        // The payload is an integer word even for a Bool, so it is compared with 0
                        // to get a truth value back.
                        int64_t z = oq_val(f, Ty::Int());
                        out.push_back(packed(z, Opcode::Const, {}, 0, 0.0, "", -1));
                        out.push_back(packed(i.dst, Opcode::Ne, {num[pp], z}, 0, 0.0, "", -1));
                    } else {
                        out.push_back(packed(i.dst, Opcode::Copy, {num[pp]}, 0, 0.0, "", -1));
                    }
            }
        }
        Term& t = f.blocks[bi].term;
        // Each split position widens to two arguments: (v3, v5, v9) with the middle one split
        // becomes (v3, flag, payload, v9). The instructions made here are appended after the
        // block's own, so they run just before the terminator.
        for (size_t e = 0; e < t.targets.size() && e < t.args.size(); ++e) {
            const Ids& params = old_params[size_t(t.targets[e])];
            Ids args;
            for (size_t j = 0; j < t.args[e].size(); ++j) {
                int64_t a = t.args[e][j];
                if (j >= params.size() || !split(params[j])) {
                    args.push_back(a);
                    continue;
                }
                int64_t q = params[j];
                int64_t r = root(a);
                int64_t c = cls[size_t(q)];
                if (kind(r) == K_NONE) {
                    int64_t h = oq_val(f, Ty::Bool());
                    out.push_back(packed(h, Opcode::Const, {}, 0, 0.0, "", -1));
                    // The payload of a none is a zero of the right type, there only to fill the
                    // second parameter; the false flag says it is not a value.
                    int64_t x = oq_val(f, payload_ty(c));
                    out.push_back(c == 2 ? packed(x, Opcode::Fconst, {}, 0, 0.0, "", -1)
                                         : packed(x, Opcode::Const, {}, 0, 0.0, "", -1));
                    args.push_back(h);
                    args.push_back(x);
                } else if (kind(r) == K_WORD_BOX || kind(r) == K_FLOAT_BOX) {
                    int64_t h = oq_val(f, Ty::Bool());
                    out.push_back(packed(h, Opcode::Const, {}, 1, 0.0, "", -1));
                    int64_t x = oq_val(f, payload_ty(c));
                    // Takes the operand the box was made from, so this edge no longer reads the
                    // box and the sweep can remove it if nobody else does.
                    out.push_back(packed(x, Opcode::Copy, {boxed[size_t(r)]}, 0, 0.0, "", -1));
                    args.push_back(h);
                    args.push_back(x);
                } else {
                    // Here r is a clean strict result marked in feeds or a split parameter, so its
                    // pair already exists and is passed on without boxing.
                    args.push_back(has[size_t(r)]);
                    args.push_back(num[size_t(r)]);
                }
            }
            t.args[e] = std::move(args);
        }
        f.blocks[bi].insts = std::move(out);
    }
    for (size_t b = 1; b < f.blocks.size(); ++b) {
        Ids params;
        for (int64_t p : old_params[b]) {
            if (split(p)) {
                // Flag first, then payload: the same order in which the edges above push their
                // arguments.
                params.push_back(has[size_t(p)]);
                params.push_back(num[size_t(p)]);
            } else {
                params.push_back(p);
            }
        }
        f.blocks[b].params = std::move(params);
    }
    // Must come after the edges and parameters are rewritten, since until then the old boxes still
    // count as used.
    oq_sweep(f);
    return true;
}

}  // namespace zyl::mir

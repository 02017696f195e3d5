// The bounds-check driver: checks made redundant by earlier accesses and
// pushes go first, then room is reserved before counted loops, then every
// innermost counted loop is offered to versioning, then each loop whose
// inner loops are all decided: a check at the outer counter runs once per
// trip of the outer loop, as often as the inner loop is entered.
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/bounds/version_state.hpp"

#include <string_view>

#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

bool push_call(const Inst& i) { return i.opcode == Opcode::Call && is_push(i.name); }

bool is_list(const Ty& t) { return t.tag == TyTag::List; }

bool holds_lists(const Ty& t) { return is_list(t) && is_list(t.e()); }

int64_t parent(const Func& f, const std::vector<Def>& defs, int64_t v) {
    if (v < 0 || v >= int64_t(defs.size()) || !is_list(f.vals.at(v))) return -1;
    auto i = inst_of(f, defs, v);
    if (!i || i->opcode != Opcode::Get) return -1;
    return i->a;
}

void taint(const Func& f, const std::vector<Def>& defs, int64_t x, std::vector<bool>& marks) {
    // A list read from itself cannot happen in SSA, but a bad input must not hang.
    for (size_t guard = 0; x >= 0 && guard <= marks.size(); ++guard) {
        marks.at(x) = true;
        x = parent(f, defs, x);
    }
}

bool clean(const Func& f, const std::vector<Def>& defs, int64_t x, const std::vector<bool>& marks) {
    for (size_t guard = 0; x >= 0 && guard <= marks.size(); ++guard) {
        if (marks.at(x)) return false;
        x = parent(f, defs, x);
    }
    return true;
}

bool plain_lists(const Module& m, bool own, bool shrinking, bool room, bool release, bool views, bool extend,
                 bool edits) {
    for (const Func& f : m.funcs) {
        if (own && text::starts_with(f.name, "rt.")) continue;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode != Opcode::Call || !text::starts_with(i.name, "rt.list_")) continue;
                bool known = false;
                for (const char* k : KNOWN_LIST_CALLS) known = known || i.name == k;
                if (shrinking)
                    for (const char* k : SHRINKING_LIST_CALLS) known = known || i.name == k;
                if (room)
                    for (const char* k : ROOM_LIST_CALLS) known = known || i.name == k;
                if (room && release) known = known || i.name == "rt.list_release";
                // A view of a list's storage reads it: the list keeps its room
                // and length, and the view is a list of its own with no room.
                if (room && views) known = known || i.name == "rt.list_view";
                // An extend raises the length by the other list's and grows
                // the storage when short, as a run of pushes does: it never
                // lowers a list's capacity nor swaps in smaller storage.
                if (room && extend) known = known || i.name == "rt.list_extend";
                if (edits)
                    for (const char* k : EDIT_LIST_CALLS) known = known || i.name == k;
                if (!known) return false;
            }
    }
    return true;
}

PassedConsts passed_constants(const Func& f, const std::vector<Def>& defs) {
    PassedConsts out;
    for (const Block& b : f.blocks) {
        const Term& t = b.term;
        for (size_t e = 0; e < t.targets.size() && e < t.args.size(); ++e) {
            const Block& to = f.blocks.at(t.targets[e]);
            for (size_t j = 0; j < t.args[e].size() && j < to.params.size(); ++j) {
                auto c = const_of(f, defs, t.args[e][j]);
                out[to.params[j]].push_back(c ? *c : -1);
            }
        }
    }
    return out;
}

std::optional<int64_t> const_max(const Func& f, const std::vector<Def>& defs, const PassedConsts& consts, int64_t v) {
    if (auto c = const_of(f, defs, v)) {
        if (*c >= 0) return c;
        return std::nullopt;
    }
    return largest_const(f, defs, consts, v);
}

namespace {

bool checked_access(const Inst& i) {
    return (i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.site >= 0;
}

}  // namespace

Func dominated(const Func& f) {
    if (f.blocks.empty()) return f;
    Doms doms = dominators(f);
    std::vector<Def> defs = defs_of(f);
    PassedConsts consts = passed_constants(f, defs);
    std::map<std::string, std::vector<At>> seen;
    std::map<int64_t, std::vector<At>> pushes;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& is = f.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            if (i.opcode == Opcode::Get || i.opcode == Opcode::Set)
                seen[std::to_string(i.a) + "|" + std::to_string(i.b)].push_back(At{int64_t(b), int64_t(k)});
            else if (push_call(i) && i.n > 0)
                pushes[i.a].push_back(At{int64_t(b), int64_t(k)});
        }
    }
    auto precedes = [&](const At& p, int64_t b, int64_t k) {
        if (p.b == b) return p.k < k;
        return doms.has(b, p.b);
    };
    Func g = f;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& is = f.blocks[b].insts;
        for (size_t k = 0; k < is.size(); ++k) {
            const Inst& i = is[k];
            if (!checked_access(i)) continue;
            int64_t bb = int64_t(b), kk = int64_t(k);
            bool drop = false;
            for (const At& p : seen[std::to_string(i.a) + "|" + std::to_string(i.b)])
                drop = drop || precedes(p, bb, kk);
            const std::vector<At>& ps = pushes[i.a];
            if (!drop && i.b >= 0 && defs.at(i.b).at >= 0) {
                const Def& d = defs.at(i.b);
                const Inst& li = f.blocks.at(d.block).insts.at(d.at);
                if (li.opcode == Opcode::Len && li.a == i.a) {
                    for (const At& p : ps) {
                        bool after = p.b == d.block ? p.k > d.at : doms.has(p.b, d.block);
                        drop = drop || (after && precedes(p, bb, kk));
                    }
                }
            }
            if (!drop) {
                if (auto m = const_max(f, defs, consts, i.b)) {
                    int64_t before = 0;
                    for (const At& p : ps) before += precedes(p, bb, kk) ? 1 : 0;
                    drop = before > *m;
                }
            }
            if (drop) g.blocks[b].insts[k].site = -1;
        }
    }
    return g;
}

// Notes as text: fields apart by 0x1f, blockers apart by 0x1e. No remark
// text holds either byte.
namespace {

constexpr char FS = '\x1f';
constexpr char RS = '\x1e';

std::vector<std::string> split_on(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == sep) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

}  // namespace

std::string note_text(const RkNote& n) {
    std::string out = std::to_string(n.rk_key) + FS + (n.rk_counted ? "1" : "0") + FS + (n.rk_fast ? "1" : "0") + FS +
                      n.rk_why;
    for (const RkBlocker& b : n.rk_blockers) out += RS + std::to_string(b.rk_site) + FS + b.rk_what + FS + b.rk_fix;
    return out;
}

std::optional<RkNote> note_of(const std::string& line) {
    std::vector<std::string> parts = split_on(line, RS);
    std::vector<std::string> head = split_on(parts[0], FS);
    if (head.size() != 4) return std::nullopt;
    RkNote n;
    auto num = num::parse_int(head[0]);
    if (!num) return std::nullopt;
    n.rk_key = *num;
    n.rk_counted = head[1] == "1";
    n.rk_fast = head[2] == "1";
    n.rk_why = head[3];
    for (size_t k = 1; k < parts.size(); ++k) {
        std::vector<std::string> b = split_on(parts[k], FS);
        if (b.size() != 3) return std::nullopt;
        auto site = num::parse_int(b[0]);
        if (!site) return std::nullopt;
        n.rk_blockers.push_back(RkBlocker{*site, b[1], b[2]});
    }
    return n;
}

std::string rk_exits_why(int64_t n) {
    return "the loop leaves in " + std::to_string(n) +
           " places (`break` or `return` inside it); bounds checks are removed in loops that leave only through "
           "their condition";
}

int64_t rk_key(const Func& f, const LoopInfo& lp) {
    int64_t best = -1;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts)
            if (i.site >= 0 && (best < 0 || i.site < best)) best = i.site;
    return best;
}

namespace {

// The sites of the list accesses the copy (the last n blocks) still checks.
std::set<int64_t> copy_checks(const Func& g, size_t n) {
    std::set<int64_t> out;
    for (size_t b = g.blocks.size() - n; b < g.blocks.size(); ++b)
        for (const Inst& i : g.blocks[b].insts)
            if (checked_access(i) && i.a >= 0 && is_list(g.vals.at(i.a))) out.insert(i.site);
    return out;
}

std::string why_not(const LoopInfo& lp) {
    if (lp.pre < 0) return "the loop has no single entry edge";
    if (lp.exits != 1) return rk_exits_why(lp.exits);
    return "the loop is not `for i in a..b` or `while i < n` stepping by a constant";
}

// Whether every loop inside lp was offered already.
bool inner_decided(const std::vector<LoopInfo>& loops, const LoopInfo& lp, const std::set<int64_t>& done) {
    for (const LoopInfo& o : loops)
        if (o.header != lp.header && lp.member.at(o.header) && !done.count(o.header)) return false;
    return true;
}

}  // namespace

Func bce_noting(const Func& f, bool can_reserve, bool plain, bool explaining, std::vector<std::string>& notes,
                const OptSwitches& sw, const FuncLookup* m, bool plain_room) {
    if (sw.off("bce") || f.blocks.empty()) return f;
    KnownLens known;
    if (sw.on("guardlen") && !text::starts_with(f.name, "rt.")) known = known_lengths(f, sw.on("lencalls") ? m : nullptr);
    bool reserve = can_reserve && sw.on("reserve");
    Func g = f;
    if (plain) g = dominated(g);
    if (reserve)
        g = reserve_lists(g, sw.on("reservetail"), sw.on("reservek"), sw.on("reserveafter"), sw.on("reservefail"),
                          sw.on("flatfor"), sw.on("clearroom"), sw.on("maybepush"));
    std::set<int64_t> done;
    std::map<std::string, int64_t> cache;
    // An outer loop's remark would take the key of its first inner loop.
    bool outer = false;
    auto note = [&](const Func& h, const LoopInfo& lp, bool counted, bool fast, const std::string& why,
                    std::vector<RkBlocker> blockers) {
        if (!explaining || outer) return;
        notes.push_back(note_text(RkNote{rk_key(h, lp), counted, fast, why, std::move(blockers)}));
    };
    // Each versioned loop restarts the scan over the whole function, so a
    // function of hundreds of loops would cost their square; past this many
    // instructions scanned, the loops left keep their checks.
    size_t scanned = 0;
    for (;;) {
        for (const Block& b : g.blocks) scanned += b.insts.size() + 1;
        if (scanned > 500'000) return g;
        std::vector<LoopInfo> loops = find_loops(g);
        std::vector<Def> defs = defs_of(g);
        Func h = g;
        std::vector<Def> hd = defs;
        Doms hdoms = dominators(h);
        Ids horder = rpo(h);
        vers::Placed hplaced = vers::placed_of(h, hd);
        bool restart = false;
        for (const LoopInfo& lp : loops) {
            if (done.count(lp.header)) continue;
            bool inner = is_innermost(loops, lp);
            if (!inner && (sw.off("bceouter") || !inner_decided(loops, lp, done))) continue;
            outer = !inner;
            done.insert(lp.header);
            auto take = [&](std::optional<Func> r) {
                if (!r) return;
                h = std::move(*r);
                hd = defs_of(h);
                hdoms = dominators(h);
                horder = rpo(h);
                hplaced = vers::placed_of(h, hd);
            };
            if (sw.on("mexit")) take(bound_out(h, hd, lp));
            if (sw.on("exitthread")) take(thread_exits(h, hd, lp));
            auto c = counted_multi(h, hd, lp);
            if (!c || (lp.exits != 1 && sw.off("mexit"))) {
                note(h, lp, false, false, why_not(lp), {});
                continue;
            }
            auto v = version(h, hd, lp, *c, loops, reserve && (plain || plain_room), cache, sw, hdoms, known, &horder,
                             &hplaced);
            if (v) {
                // A copy that still checks a list access only lost other
                // checks; the remark names what kept those.
                std::set<int64_t> left = copy_checks(v->func, lp.blocks.size());
                if (left.empty()) {
                    note(h, lp, true, true, "", {});
                } else {
                    std::vector<RkBlocker> bs;
                    for (const RkBlocker& b : rk_blockers(h, hd, lp))
                        if (left.count(b.rk_site)) bs.push_back(b);
                    note(h, lp, true, false, "", bs);
                }
                // The copy of an outer loop holds copies of its inner
                // loops, decided with theirs.
                if (!inner)
                    for (size_t b = h.blocks.size(); b < v->func.blocks.size(); ++b) done.insert(int64_t(b));
                g = v->func;
                done.insert(v->header);
                cache = v->cache;
                restart = true;
                break;
            }
            note(h, lp, true, false, "", rk_blockers(h, hd, lp));
        }
        if (!restart) return h;
    }
}

void bce_step(Func& f, Pipe& p) {
    f = bce_noting(f, p.can_reserve, p.plain, p.at.explaining, p.at.notes, p.sw, p.look, p.plain_room);
}

}  // namespace zyl::mir

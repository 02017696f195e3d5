// Text builders across calls: a list of texts made in one function, only
// pushed and joined once at its end, that it hands to functions taking it
// as a `mut List[str]` which themselves only push to it or hand it on the
// same way, is a byte builder in all of them. Each push appends the join's
// separator and the piece; no piece is kept. Any other use of the list or
// of a parameter it reaches (a read, a store, a call that could also pass
// another list, a function taken as a value) keeps all of them lists.
//
// And the short usual append in place: a piece of 1 to 16 bytes (after a
// literal separator of at most 8) where the builder has room is two word
// moves; the rest calls the runtime.
#include <algorithm>
#include <map>
#include <set>

#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/text_layout.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool runtime_fn(const std::string& n) { return text::starts_with(n, "rt."); }

const Ty& text_list() {
    static const Ty t = Ty::List(Ty::Str());
    return t;
}

struct At {
    int64_t b = -1, k = -1;
};

// One list of texts in one function: made there (a root) or a parameter.
struct Node {
    Node(size_t fn_, int64_t v_, bool root_) : fn(fn_), v(v_), root(root_) {}
    size_t fn = 0;
    int64_t v = -1;
    bool root = false;
    bool ok = true;
    int64_t made_in = -1;
    std::vector<At> pushes, calls, other;  // other: reserves, lengths and rooms
    At join;
    std::vector<int64_t> lens, caps;
    std::set<std::string> seps;  // the separators of the roots that reach it
};

// Sorts the uses of n.v; false when one is none of a push, a reserve, a
// length or room read as the lowering's room test reads it, the one join
// (roots) or a call of a function of the program.
bool classify(const Func& f, Node& n) {
    int64_t v = n.v;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t k = 0; k < blk.insts.size(); ++k) {
            const Inst& i = blk.insts[k];
            if (i.dst == v) continue;
            Ids ops = i.operands();
            if (std::find(ops.begin(), ops.end(), v) == ops.end()) continue;
            At at{int64_t(b), int64_t(k)};
            if (i.opcode == Opcode::Call && i.name == "rt.list_push" && i.argc() == 2 && i.arg(0) == v &&
                i.arg(1) != v && f.vals[size_t(i.arg(1))] == Ty::Str()) {
                n.pushes.push_back(at);
            } else if (i.opcode == Opcode::Call && i.name == "rt.list_reserve" && i.arg(0) == v &&
                       std::count(ops.begin(), ops.end(), v) == 1) {
                n.other.push_back(at);
            } else if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && i.dst >= 0) {
                (i.opcode == Opcode::Len ? n.lens : n.caps).push_back(i.dst);
                n.other.push_back(at);
            } else if (n.root && is_text_join(i) && i.arg(0) == v && i.arg(1) != v && n.join.b < 0) {
                n.join = at;
            } else if (i.opcode == Opcode::Call && !runtime_fn(i.name)) {
                n.calls.push_back(at);
            } else {
                return false;
            }
        }
        for (int64_t u : blk.term.uses())
            if (u == v) return false;
    }
    if (n.root && n.join.b < 0) return false;
    return lens_only_room_tests(f, n.lens, n.caps);
}

// The join is the root's last use: nothing that pushes (a push or a call
// handed the list) nor the join again comes after it before the list is
// made anew.
bool join_is_last(const Func& f, const Node& n) {
    std::set<int64_t> writes;
    for (const std::vector<At>* xs : {&n.pushes, &n.calls})
        for (At a : *xs) {
            if (a.b == n.join.b && a.k > n.join.k) return false;
            writes.insert(a.b);
        }
    std::vector<bool> seen(f.blocks.size(), false);
    Ids work(f.blocks[size_t(n.join.b)].term.targets);
    while (!work.empty()) {
        int64_t b = work.back();
        work.pop_back();
        if (seen[size_t(b)]) continue;
        seen[size_t(b)] = true;
        if (b == n.made_in) continue;
        if (b == n.join.b || writes.count(b)) return false;
        for (int64_t t : f.blocks[size_t(b)].term.targets) work.push_back(t);
    }
    return true;
}

struct Graph {
    std::vector<Node> nodes;
    std::map<std::pair<size_t, int64_t>, size_t> of;  // (function, value) -> node
    std::map<std::string, size_t> fn_index;
    std::set<std::string> addressed;
    // Per function, the calls of it: caller and where.
    std::map<std::string, std::vector<std::pair<size_t, At>>> callers;
};

const Node* node_at(const Graph& g, size_t fn, int64_t v) {
    auto it = g.of.find({fn, v});
    return it == g.of.end() ? nullptr : &g.nodes[it->second];
}

// A node stays a builder only while every call it is handed to takes it as
// a builder parameter, every caller of a parameter hands it a builder, and
// the roots that reach it join with one separator.
bool refine(const Module& m, Graph& g) {
    bool changed = false;
    auto drop = [&](Node& n) {
        if (n.ok) changed = true;
        n.ok = false;
    };
    for (Node& n : g.nodes) {
        if (!n.ok) continue;
        const Func& f = m.funcs[n.fn];
        for (At a : n.calls) {
            const Inst& c = f.blocks[size_t(a.b)].insts[size_t(a.k)];
            auto fi = g.fn_index.find(c.name);
            if (fi == g.fn_index.end()) {
                drop(n);
                break;
            }
            const Func& callee = m.funcs[fi->second];
            bool good = int64_t(callee.params.size()) == c.argc();
            for (int64_t k = 0; good && k < c.argc(); ++k) {
                if (c.arg(k) != n.v) continue;
                const Node* p = node_at(g, fi->second, callee.params[size_t(k)]);
                good = p && p->ok;
            }
            if (!good) {
                drop(n);
                break;
            }
        }
        if (!n.ok || n.root) continue;
        const std::string& name = f.name;
        int64_t pos = std::find(f.params.begin(), f.params.end(), n.v) - f.params.begin();
        auto cs = g.callers.find(name);
        if (g.addressed.count(name) || cs == g.callers.end()) {
            drop(n);
            continue;
        }
        for (auto [caller, a] : cs->second) {
            const Inst& c = m.funcs[caller].blocks[size_t(a.b)].insts[size_t(a.k)];
            const Node* arg = pos < c.argc() ? node_at(g, caller, c.arg(pos)) : nullptr;
            if (!arg || !arg->ok) {
                drop(n);
                break;
            }
        }
    }
    // The separators, from the roots down the calls.
    for (Node& n : g.nodes)
        if (!n.root) n.seps.clear();
    bool grew = true;
    while (grew) {
        grew = false;
        for (Node& n : g.nodes) {
            if (!n.ok || n.root) continue;
            const Func& f = m.funcs[n.fn];
            int64_t pos = std::find(f.params.begin(), f.params.end(), n.v) - f.params.begin();
            for (auto [caller, a] : g.callers[f.name]) {
                const Inst& c = m.funcs[caller].blocks[size_t(a.b)].insts[size_t(a.k)];
                const Node* arg = node_at(g, caller, c.arg(pos));
                if (!arg) continue;
                for (const std::string& s : arg->seps) grew = n.seps.insert(s).second || grew;
            }
        }
    }
    for (Node& n : g.nodes)
        if (n.ok && n.seps.size() != 1) drop(n);
    return changed;
}

struct Edit {
    int64_t k;
    std::vector<Inst> put;
};

// A piece pushed with the separator before it (none when it is empty).
std::vector<Inst> piece(Func& f, const JoinNames& jn, int64_t tb, int64_t s, int64_t sep_lit) {
    if (sep_lit < 0) return {packed(-1, Opcode::Call, {tb, s}, 0, 0.0, jn.piece, -1)};
    int64_t sv = new_val(f, Ty::Str());
    Inst lit = inst(sv, Opcode::Str, {});
    lit.imm = sep_lit;
    return {lit, packed(-1, Opcode::Call, {tb, sv, s}, 0, 0.0, jn.sep_piece, -1)};
}

// The edits of one function, by block: every node's indexes are those of
// the function before any edit, so all go in at once, from the back.
using Edits = std::map<int64_t, std::vector<Edit>>;

void rewrite(Module& m, const JoinNames& jn, const Node& n, int64_t sep_lit, Edits& at) {
    Func& f = m.funcs[size_t(n.fn)];
    bool gap = !m.strs[size_t(sep_lit)].empty();
    for (At a : n.pushes) {
        int64_t s = f.blocks[size_t(a.b)].insts[size_t(a.k)].arg(1);
        at[a.b].push_back({a.k, piece(f, jn, n.v, s, gap ? sep_lit : -1)});
    }
    for (At a : n.other) {
        const Inst& i = f.blocks[size_t(a.b)].insts[size_t(a.k)];
        // No room is left, so a loop that tests it checks every push.
        at[a.b].push_back({a.k, {konst(i.dst >= 0 ? i.dst : new_val(f, Ty::Int()), 0)}});
    }
    if (n.root) {
        const Inst& j = f.blocks[size_t(n.join.b)].insts[size_t(n.join.k)];
        bool print = j.name == "rt.out_join";
        int64_t s = print ? new_val(f, Ty::Str()) : j.dst;
        std::vector<Inst> put{packed(s, Opcode::Call, {n.v, j.arg(1)}, 0, 0.0, jn.take, -1)};
        if (print) put.push_back(packed(-1, Opcode::Call, {s}, 0, 0.0, "rt.out_str", -1));
        at[n.join.b].push_back({n.join.k, put});
        for (Block& blk : f.blocks)
            for (Inst& i : blk.insts)
                if (i.dst == n.v) i = packed(n.v, Opcode::Call, {}, 0, 0.0, jn.make, -1);
    }
    f.vals[size_t(n.v)] = Ty::List(Ty::Int());
}

void apply(Func& f, Edits& at) {
    for (auto& [b, es] : at) {
        std::sort(es.begin(), es.end(), [](const Edit& x, const Edit& y) { return x.k > y.k; });
        auto& is = f.blocks[size_t(b)].insts;
        for (Edit& e : es) {
            is.erase(is.begin() + e.k);
            is.insert(is.begin() + e.k, e.put.begin(), e.put.end());
        }
    }
}

}  // namespace

void text_calls(Module& m, Pipe& p) {
    if (p.sw.off("textcalls") || p.sw.off("textbuild")) return;
    std::set<std::string> have;
    for (const Func& f : m.funcs) have.insert(f.name);
    const JoinNames jn = join_names(p.sw);
    for (const char* n : {jn.make, jn.piece, jn.sep_piece, jn.take, "rt.out_str"})
        if (!have.count(n)) return;
    Graph g;
    for (size_t fi = 0; fi < m.funcs.size(); ++fi) {
        const Func& f = m.funcs[fi];
        g.fn_index[f.name] = fi;
        for (size_t b = 0; b < f.blocks.size(); ++b)
            for (size_t k = 0; k < f.blocks[b].insts.size(); ++k) {
                const Inst& i = f.blocks[b].insts[k];
                if (i.opcode == Opcode::Call) g.callers[i.name].push_back({fi, At{int64_t(b), int64_t(k)}});
                if (i.opcode == Opcode::Fnaddr) g.addressed.insert(i.name);
                if (i.opcode == Opcode::Prim && i.prim == Prim::FnAddr) g.addressed.insert(prim_symbol(i.name));
            }
    }
    for (size_t fi = 0; fi < m.funcs.size(); ++fi) {
        const Func& f = m.funcs[fi];
        if (runtime_fn(f.name)) continue;
        auto add = [&](Node n) {
            if (!classify(f, n)) return;
            if (n.root) {
                if (n.calls.empty() || !join_is_last(f, n)) return;
                const Inst& j = f.blocks[size_t(n.join.b)].insts[size_t(n.join.k)];
                const Inst* sep = text_def_of(f, j.arg(1));
                if (!sep || sep->opcode != Opcode::Str || sep->imm < 0 || size_t(sep->imm) >= m.strs.size()) return;
                n.seps.insert(m.strs[size_t(sep->imm)]);
            }
            g.of[{fi, n.v}] = g.nodes.size();
            g.nodes.push_back(std::move(n));
        };
        if (f.name != "main")
            for (int64_t v : f.params)
                if (f.vals[size_t(v)] == text_list()) add(Node(fi, v, false));
        for (size_t b = 0; b < f.blocks.size(); ++b)
            for (const Inst& i : f.blocks[b].insts)
                if (i.opcode == Opcode::Call && i.name == "rt.list_new" && i.dst >= 0 &&
                    f.vals[size_t(i.dst)] == text_list()) {
                    Node n(fi, i.dst, true);
                    n.made_in = int64_t(b);
                    add(std::move(n));
                }
    }
    while (refine(m, g)) {
    }
    // A literal of each separator, by its text.
    std::map<std::string, int64_t> lit;
    for (size_t k = 0; k < m.strs.size(); ++k) lit.emplace(m.strs[k], int64_t(k));
    std::map<size_t, Edits> edits;
    for (const Node& n : g.nodes) {
        if (!n.ok) continue;
        auto l = lit.find(*n.seps.begin());
        if (l == lit.end()) continue;  // a root's separator is a literal of the module: never
        rewrite(m, jn, n, l->second, edits[n.fn]);
    }
    for (auto& [fi, at] : edits) apply(m.funcs[fi], at);
}

// ---- The short append in place

namespace {

// The little-endian word of a literal of at most 8 bytes.
int64_t word_of(const std::string& s) {
    uint64_t w = 0;
    for (size_t k = s.size(); k-- > 0;) w = (w << 8) | uint8_t(s[k]);
    return int64_t(w);
}

int64_t emit(Func& f, std::vector<Inst>& to, Inst i, const Ty& t = Ty::Int()) {
    i.dst = new_val(f, t);
    to.push_back(i);
    return i.dst;
}

int64_t emit_k(Func& f, std::vector<Inst>& to, int64_t n) { return emit(f, to, konst(-1, n)); }

int64_t emit_op(Func& f, std::vector<Inst>& to, Opcode op, int64_t a, int64_t b, const Ty& t = Ty::Int()) {
    return emit(f, to, inst(-1, op, {a, b}), t);
}

int64_t load(Func& f, std::vector<Inst>& to, int64_t addr, int64_t off) {
    int64_t a = off ? emit_op(f, to, Opcode::Add, addr, emit_k(f, to, off)) : addr;
    return emit(f, to, prim_inst(Prim::Load64, {a}));
}

void store(Func& f, std::vector<Inst>& to, int64_t addr, int64_t off, int64_t v) {
    int64_t a = off ? emit_op(f, to, Opcode::Add, addr, emit_k(f, to, off)) : addr;
    to.push_back(prim_inst(Prim::Store64, {a, v}));
}

// The characters of UTF-8 bytes: those that begin one.
int64_t chars_of(const std::string& s) {
    return int64_t(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// A builder that keeps its count (joincount) gets the piece's characters
// added to the count word after its three.
void add_count(Func& f, std::vector<Inst>& to, int64_t lp, int64_t n) {
    store(f, to, lp, 24, emit_op(f, to, Opcode::Add, load(f, to, lp, 24), n));
}

bool counted_piece(const std::string& n) { return n == "rt.tb_cpiece" || n == "rt.tb_sep_cpiece"; }

const char* slow_name(const std::string& n) {
    bool sep = n == "rt.tb_sep_piece" || n == "rt.tb_sep_cpiece";
    if (counted_piece(n)) return sep ? "rt.tb_sep_cstr" : "rt.tb_cstr";
    return sep ? "rt.tb_sep_str" : "rt.tb_str";
}

// A literal piece (with its separator before it) of at most 24 bytes: its
// words are known, so only the room is tested.
void inline_literal(Func& f, size_t b, size_t k, const Inst& call, const std::string& bytes) {
    std::vector<Inst> head(f.blocks[b].insts.begin(), f.blocks[b].insts.begin() + int64_t(k));
    std::vector<Inst> tail(f.blocks[b].insts.begin() + int64_t(k) + 1, f.blocks[b].insts.end());
    Term term = f.blocks[b].term;
    int64_t fast = int64_t(f.blocks.size()), slow = fast + 1, cont = fast + 2;
    int64_t words = int64_t(bytes.size() + 7) / 8;
    int64_t lp = emit(f, head, prim_inst(Prim::ListAddr, {call.arg(0)}));
    int64_t len = load(f, head, lp, 0);
    int64_t cap = load(f, head, lp, 8);
    int64_t need = emit_op(f, head, Opcode::Add, len, emit_k(f, head, words * 8));
    int64_t room = emit_op(f, head, Opcode::Le, need, cap, Ty::Bool());
    std::vector<Inst> fi, si;
    int64_t p = emit_op(f, fi, Opcode::Add, load(f, fi, lp, 16), len);
    for (int64_t w = 0; w < words; ++w)
        store(f, fi, p, w * 8, emit_k(f, fi, word_of(bytes.substr(size_t(w * 8), 8))));
    store(f, fi, lp, 0, emit_op(f, fi, Opcode::Add, len, emit_k(f, fi, int64_t(bytes.size()))));
    if (counted_piece(call.name)) add_count(f, fi, lp, emit_k(f, fi, chars_of(bytes)));
    Inst slow_call = call;
    slow_call.name = slow_name(call.name);
    si.push_back(slow_call);
    f.blocks[b].insts = std::move(head);
    f.blocks[b].term = branch_on(room, fast, slow);
    f.blocks.emplace_back(Ids{}, std::move(fi), jump_to(cont, {}));
    f.blocks.emplace_back(Ids{}, std::move(si), jump_to(cont, {}));
    f.blocks.emplace_back(Ids{}, std::move(tail), term);
}

}  // namespace

void inline_text_pieces(Func& f, const Module& m) {
    std::map<int64_t, int64_t> lits;  // value -> its literal's index
    for (const Block& blk : f.blocks)
        for (const Inst& i : blk.insts)
            if (i.opcode == Opcode::Str && i.dst >= 0 && i.imm >= 0 && size_t(i.imm) < m.strs.size())
                lits[i.dst] = i.imm;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        for (size_t k = f.blocks[b].insts.size(); k-- > 0;) {
            Inst call = f.blocks[b].insts[k];
            if (call.opcode != Opcode::Call) continue;
            bool counted = counted_piece(call.name);
            bool sep = call.name == "rt.tb_sep_piece" || call.name == "rt.tb_sep_cpiece";
            if (!sep && call.name != "rt.tb_piece" && call.name != "rt.tb_cpiece") continue;
            // The separator goes in place only as a literal word.
            std::string sep_text;
            if (sep) {
                const Inst* d = nullptr;
                for (size_t j = k; j-- > 0 && !d;)
                    if (f.blocks[b].insts[j].dst == call.arg(1)) d = &f.blocks[b].insts[j];
                if (!d || d->opcode != Opcode::Str || d->imm < 0 || size_t(d->imm) >= m.strs.size() ||
                    m.strs[size_t(d->imm)].size() > 8 || m.strs[size_t(d->imm)].empty()) {
                    f.blocks[b].insts[k].name = slow_name(call.name);
                    continue;
                }
                sep_text = m.strs[size_t(d->imm)];
            }
            int64_t tb = call.arg(0), s = call.arg(sep ? 2 : 1), gap = int64_t(sep_text.size());
            auto lit = lits.find(s);
            if (lit != lits.end() && m.strs[size_t(lit->second)].size() <= 16) {
                const std::string& t = m.strs[size_t(lit->second)];
                if (t.empty() && !gap) {
                    f.blocks[b].insts.erase(f.blocks[b].insts.begin() + int64_t(k));
                    continue;
                }
                inline_literal(f, b, k, call, sep_text + t);
                continue;
            }
            // The block splits at the call: what follows goes on in `cont`,
            // where a later sweep of the blocks meets its own pieces.
            std::vector<Inst> head(f.blocks[b].insts.begin(), f.blocks[b].insts.begin() + int64_t(k));
            std::vector<Inst> tail(f.blocks[b].insts.begin() + int64_t(k) + 1, f.blocks[b].insts.end());
            Term term = f.blocks[b].term;
            int64_t base = int64_t(f.blocks.size());
            int64_t fast = base, two = base + 1, slow = base + 2, cont = base + 3;
            int64_t sa = emit(f, head, prim_inst(Prim::StrAddr, {s}));
            int64_t n = emit(f, head, prim_inst(Prim::Pload32, {sa}));
            int64_t lp = emit(f, head, prim_inst(Prim::ListAddr, {tb}));
            int64_t len = load(f, head, lp, 0);
            int64_t cap = load(f, head, lp, 8);
            int64_t need = emit_op(f, head, Opcode::Add, len, emit_k(f, head, gap + 16));
            int64_t room = emit_op(f, head, Opcode::Le, need, cap, Ty::Bool());
            // 1 to 16 bytes: n - 1 has no bit above the lowest four. Tested
            // in the block that branches on it, so the test feeds the jump.
            std::vector<Inst> ci;
            int64_t high = emit_op(f, ci, Opcode::Band, emit_op(f, ci, Opcode::Sub, n, emit_k(f, ci, 1)),
                                   emit_k(f, ci, -16));
            int64_t shrt = emit_op(f, ci, Opcode::Eq, high, emit_k(f, ci, 0), Ty::Bool());
            std::vector<Inst> fi, ti, si;
            int64_t data = load(f, fi, lp, 16);
            int64_t p = emit_op(f, fi, Opcode::Add, data, len);
            if (gap) store(f, fi, p, 0, emit_k(f, fi, word_of(sep_text)));
            store(f, fi, p, gap, load(f, fi, sa, TEXT_DATA));
            store(f, fi, lp, 0, emit_op(f, fi, Opcode::Add, len, emit_op(f, fi, Opcode::Add, n, emit_k(f, fi, gap))));
            if (counted) {
                int64_t c = emit(f, fi, prim_inst(Prim::Pload32, {emit_op(f, fi, Opcode::Add, sa, emit_k(f, fi, TEXT_COUNT_SHIFT / 8))}));
                int64_t sc = chars_of(sep_text);
                add_count(f, fi, lp, sc ? emit_op(f, fi, Opcode::Add, c, emit_k(f, fi, sc)) : c);
            }
            int64_t more = emit_op(f, fi, Opcode::Gt, n, emit_k(f, fi, 8), Ty::Bool());
            store(f, ti, p, gap + 8, load(f, ti, sa, TEXT_DATA + 8));
            Inst slow_call = call;
            slow_call.name = slow_name(call.name);
            si.push_back(slow_call);
            // The room test first; the length test on its yes edge.
            int64_t check = base + 4;
            f.blocks[b].insts = std::move(head);
            f.blocks[b].term = branch_on(room, check, slow);
            f.blocks.emplace_back(Ids{}, std::move(fi), branch_on(more, two, cont));
            f.blocks.emplace_back(Ids{}, std::move(ti), jump_to(cont, {}));
            f.blocks.emplace_back(Ids{}, std::move(si), jump_to(cont, {}));
            f.blocks.emplace_back(Ids{}, std::move(tail), term);
            f.blocks.emplace_back(Ids{}, std::move(ci), branch_on(shrt, fast, slow));
        }
    }
}

}  // namespace zyl::mir

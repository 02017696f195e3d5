// Conversions of a literal text made once: `"abc...".chars()` (lines,
// words, a split by a literal, the case maps, a trim, a replace or a
// repeat of literals) written in a function that runs many times makes the
// same value at every call. Where every use only reads the result, it is
// made once at the start of `main` into a word of the globals area (which
// the collector scans), and each call becomes a load of that word. A
// result some use may change, keep or hand on is made at its call as
// before. Only entries that cannot trap on their literal operands qualify:
// made at start-up, a trap would come before the program's own output.
// Lists of int constants only read, `for d in [-11, -9, 9, 11]` or the
// result of a function that only returns such a list, are made once too.
#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/ir/text_calls.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/opt/calls/effects.hpp"
#include "mir/opt/later.hpp"

namespace zyl::mir {

namespace {

inline constexpr const char* INIT_NAME = "init.texts";
// A longer literal (or result) is left to its call: the made value would
// stay live for the whole run.
inline constexpr size_t ONCE_BYTES_MAX = 4096;

// The operands of an entry: 't' a literal text, 's' a literal text that is
// not empty, 'p' a constant above 0, 'n' a constant count of copies of
// operand 0 within ONCE_BYTES_MAX.
struct OnceEntry {
    std::string_view name;
    std::string_view kinds;
    bool list;
};
constexpr OnceEntry ONCE_ENTRIES[] = {
    {"rt.str_chars", "t", true},         {"rt.str_lines", "t", true},          {"rt.str_words", "t", true},
    {"rt.str_split", "tstt", true},      {"rt.str_split_n", "tsptt", true},    {"rt.str_to_upper", "t", false},
    {"rt.str_to_lower", "t", false},     {"rt.str_trim", "t", false},          {"rt.str_trim_start", "t", false},
    {"rt.str_trim_end", "t", false},     {"rt.str_replace", "tsttt", false},   {"rt.str_repeat", "tnttt", false},
};

const OnceEntry* once_entry(const Inst& i) {
    if (i.opcode != Opcode::Call || i.dst < 0) return nullptr;
    for (const OnceEntry& e : ONCE_ENTRIES)
        if (e.name == i.name) return &e;
    return nullptr;
}

bool once_list_call(const Inst& i) {
    const OnceEntry* e = once_entry(i);
    return e && e->list;
}

// The texts that some use may change, keep or hand on; a text a use only
// reads (a reading entry, or one of the conversions above) is shared.
std::vector<char> texts_kept(const Func& f) {
    size_t nv = f.vals.size();
    Ids root(nv, -1);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            const OnceEntry* e = once_entry(i);
            if (e && !e->list) root[i.dst] = i.dst;
        }
    // A copy may sit in a block listed before its operand's.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Copy && i.dst >= 0 && i.argc() == 1 && i.a >= 0 && root[i.dst] < 0 &&
                    root[i.a] >= 0) {
                    root[i.dst] = root[i.a];
                    grew = true;
                }
    }
    std::vector<char> kept(nv, 0);
    auto keep = [&](int64_t v) {
        if (v >= 0 && size_t(v) < nv && root[v] >= 0) kept[root[v]] = 1;
    };
    for (const Block& b : f.blocks) {
        for (const Inst& i : b.insts) {
            if (i.opcode == Opcode::Copy || reads_str_only(i) || once_entry(i)) continue;
            for (int64_t a : i.operands()) keep(a);
        }
        keep(b.term.cond);
        keep(b.term.value);
        for (const Ids& edge : b.term.args)
            for (int64_t a : edge) keep(a);
    }
    return kept;
}

// One made value: the entry and its operands (a text's index, or a
// constant's value).
using OnceKey = std::tuple<std::string, std::vector<std::pair<bool, int64_t>>>;

struct Found {
    size_t fn;
    int64_t block, at;
};

// The key of the call, when every operand is a literal its entry takes.
std::optional<OnceKey> once_key(const Module& m, const Func& f, const std::vector<Def>& defs, const Inst& i,
                                const OnceEntry& e) {
    if (i.argc() != int64_t(e.kinds.size())) return std::nullopt;
    std::vector<std::pair<bool, int64_t>> ops;
    size_t first = 0;
    for (int64_t k = 0; k < i.argc(); ++k) {
        auto d = inst_of(f, defs, i.arg(k));
        while (d && d->opcode == Opcode::Copy && d->argc() == 1) d = inst_of(f, defs, d->a);
        if (!d) return std::nullopt;
        char kind = e.kinds[size_t(k)];
        if (kind == 'p' || kind == 'n') {
            if (d->opcode != Opcode::Const) return std::nullopt;
            int64_t n = d->imm;
            if (kind == 'p' && n < 1) return std::nullopt;
            if (kind == 'n' && (n < 0 || (first > 0 && size_t(n) > ONCE_BYTES_MAX / first))) return std::nullopt;
            ops.emplace_back(false, n);
            continue;
        }
        if (d->opcode != Opcode::Str || d->imm < 0 || size_t(d->imm) >= m.strs.size()) return std::nullopt;
        const std::string& s = m.strs[size_t(d->imm)];
        if (s.size() > ONCE_BYTES_MAX || (kind == 's' && s.empty())) return std::nullopt;
        if (k == 0) first = s.size();
        ops.emplace_back(true, d->imm);
    }
    return OnceKey{i.name, ops};
}

// The address of global word `slot`, made in f's instructions `out`.
int64_t word_addr(Func& f, std::vector<Inst>& out, int64_t slot) {
    int64_t k = new_val(f, Ty::Int());
    out.push_back(packed(k, Opcode::Const, {}, slot, 0.0, "", -1));
    Inst gl = prim_inst(Prim::Global, {k});
    gl.dst = new_val(f, Ty::Int());
    out.push_back(gl);
    return gl.dst;
}

void load_word(Func& f, std::vector<Inst>& out, int64_t slot, int64_t dst) {
    int64_t addr = word_addr(f, out, slot);
    out.push_back(packed(dst, Opcode::Load, {addr}, 0, 0.0, "", -1));
}

void store_word(Func& f, std::vector<Inst>& out, int64_t slot, int64_t r) {
    int64_t addr = word_addr(f, out, slot);
    out.push_back(packed(-1, Opcode::Store, {addr, r}, 0, 0.0, "", -1));
}

Func* main_of(Module& m) {
    for (Func& f : m.funcs)
        if (f.name == "main" && !f.blocks.empty()) return &f;
    return nullptr;
}

// main calls `init` first, after the guard of C calls.
void call_first_in_main(Module& m, const std::string& init) {
    auto& insts = main_of(m)->blocks[0].insts;
    size_t lead = !insts.empty() && insts[0].opcode == Opcode::Call && insts[0].name == C_GUARD ? 1 : 0;
    insts.insert(insts.begin() + int64_t(lead), packed(-1, Opcode::Call, {}, 0, 0.0, init, -1));
}

bool names_taken(const Module& m, const std::string& name) {
    for (const Func& f : m.funcs)
        if (f.name == name) return true;
    return false;
}

// The function that makes every value once and stores it in its word.
Func init_texts(const std::vector<std::pair<OnceKey, int64_t>>& made, const std::map<OnceKey, Ty>& types) {
    Func g;
    g.name = INIT_NAME;
    g.ret = Ty::Unit();
    g.blocks.push_back(Block{{}, {}, return_of(-1)});
    std::vector<Inst>& out = g.blocks[0].insts;
    auto fresh = [&](const Ty& t) { return new_val(g, t); };
    for (const auto& [key, slot] : made) {
        Ids args;
        for (const auto& [text, v] : std::get<1>(key)) {
            int64_t a = fresh(text ? Ty::Str() : Ty::Int());
            out.push_back(packed(a, text ? Opcode::Str : Opcode::Const, {}, v, 0.0, "", -1));
            args.push_back(a);
        }
        int64_t r = fresh(types.at(key));
        out.push_back(packed(r, Opcode::Call, args, 0, 0.0, std::get<0>(key), -1));
        store_word(g, out, slot, r);
    }
    return g;
}

inline constexpr const char* LISTS_INIT_NAME = "init.lists";
// A longer literal is left to its place: it would stay live for the whole run.
inline constexpr size_t ONCE_LIST_MAX = 64;

using Elems = std::vector<int64_t>;

bool int_list(const Ty& t) { return t.tag == TyTag::List && t.ts.size() == 1 && t.ts[0].tag == TyTag::Int; }

// The pushes that fill the list `new_leaf` at `at` of `insts` makes, when
// they come before any other use and give it exactly its count of int
// constants, with those constants.
std::optional<std::pair<std::vector<size_t>, Elems>> literal_pushes(const Func& f, const std::vector<Def>& defs,
                                                                   const std::vector<Inst>& insts, size_t at) {
    const Inst& made = insts[at];
    if (made.opcode != Opcode::Call || made.name != "rt.list_new_leaf" || made.dst < 0 || made.argc() != 1 ||
        !int_list(f.vals[size_t(made.dst)]))
        return std::nullopt;
    auto n = cst(f, defs, made.arg(0));
    if (!n || *n < 1 || size_t(*n) > ONCE_LIST_MAX) return std::nullopt;
    std::vector<size_t> pushes;
    Elems elems;
    for (size_t j = at + 1; j < insts.size() && int64_t(elems.size()) < *n; ++j) {
        const Inst& i = insts[j];
        Ids ops = i.operands();
        if (std::find(ops.begin(), ops.end(), made.dst) == ops.end()) continue;
        if (i.opcode != Opcode::Call || i.name != "rt.list_push" || i.argc() != 2 || i.arg(0) != made.dst ||
            i.arg(1) == made.dst)
            return std::nullopt;
        auto v = cst(f, defs, i.arg(1));
        if (!v) return std::nullopt;
        pushes.push_back(j);
        elems.push_back(*v);
    }
    if (int64_t(elems.size()) != *n) return std::nullopt;
    return std::make_pair(pushes, elems);
}

// The constants of a function of no parameters that only makes a list of
// them and returns it.
std::optional<Elems> returns_literal(const Func& g) {
    if (!g.params.empty() || g.blocks.size() != 1 || g.blocks[0].term.kind != TermKind::Return) return std::nullopt;
    const std::vector<Inst>& insts = g.blocks[0].insts;
    std::vector<Def> defs = defs_of(g);
    for (size_t at = 0; at < insts.size(); ++at) {
        if (insts[at].opcode == Opcode::Const) continue;
        auto lit = literal_pushes(g, defs, insts, at);
        if (!lit || g.blocks[0].term.value != insts[at].dst) return std::nullopt;
        for (size_t j = at + 1; j < insts.size(); ++j)
            if (insts[j].opcode != Opcode::Const && !std::count(lit->first.begin(), lit->first.end(), j))
                return std::nullopt;
        return lit->second;
    }
    return std::nullopt;
}

// The function that makes every list once and stores it in its word.
Func init_lists(const std::map<Elems, int64_t>& slots) {
    Func g;
    g.name = LISTS_INIT_NAME;
    g.ret = Ty::Unit();
    g.blocks.push_back(Block{{}, {}, return_of(-1)});
    std::vector<Inst>& out = g.blocks[0].insts;
    for (const auto& [elems, slot] : slots) {
        int64_t n = new_val(g, Ty::Int());
        out.push_back(packed(n, Opcode::Const, {}, int64_t(elems.size()), 0.0, "", -1));
        int64_t list = new_val(g, Ty::List(Ty::Int()));
        out.push_back(packed(list, Opcode::Call, {n}, 0, 0.0, "rt.list_new_leaf", -1));
        for (int64_t e : elems) {
            int64_t v = new_val(g, Ty::Int());
            out.push_back(packed(v, Opcode::Const, {}, e, 0.0, "", -1));
            out.push_back(packed(-1, Opcode::Call, {list, v}, 0, 0.0, "rt.list_push", -1));
        }
        store_word(g, out, slot, list);
    }
    return g;
}

}  // namespace

void literal_lists_once(Module& m) {
    if (names_taken(m, LISTS_INIT_NAME) || !main_of(m)) return;
    std::map<std::string, Elems> makers;
    for (const Func& g : m.funcs)
        if (!text::starts_with(g.name, "rt."))
            if (auto e = returns_literal(g)) makers.emplace(g.name, *e);
    std::map<Elems, int64_t> slots;
    int64_t next = globals_used(m);
    auto slot_of = [&](const Elems& e) {
        auto [it, fresh] = slots.emplace(e, next);
        if (fresh) ++next;
        return it->second;
    };
    const Func* main = main_of(m);
    for (Func& f : m.funcs) {
        // main runs once: its lists stay its own, freed as it ends.
        if (text::starts_with(f.name, "rt.") || &f == main) continue;
        std::vector<Def> defs = defs_of(f);
        // Each literal or maker's call, with the pushes that fill it.
        std::map<const Inst*, std::pair<std::vector<size_t>, Elems>> found;
        std::set<const Inst*> filling;
        for (const Block& b : f.blocks)
            for (size_t at = 0; at < b.insts.size(); ++at) {
                const Inst& i = b.insts[at];
                if (i.opcode != Opcode::Call || i.dst < 0) continue;
                auto maker = makers.find(i.name);
                if (maker != makers.end() && i.argc() == 0) {
                    found[&i] = {{}, maker->second};
                } else if (auto lit = literal_pushes(f, defs, b.insts, at)) {
                    for (size_t j : lit->first) filling.insert(&b.insts[j]);
                    found[&i] = std::move(*lit);
                }
            }
        if (found.empty()) continue;
        std::vector<char> kept = lists_kept(
            f, [&](const Inst& i) { return found.count(&i) > 0; },
            [&](const Inst& i) { return filling.count(&i) > 0; });
        // Each list only read becomes a load of its word; its pushes go.
        for (Block& b : f.blocks) {
            std::set<size_t> drop;
            std::map<size_t, int64_t> word;
            for (size_t at = 0; at < b.insts.size(); ++at) {
                auto it = found.find(&b.insts[at]);
                if (it == found.end() || kept[size_t(b.insts[at].dst)]) continue;
                word[at] = slot_of(it->second.second);
                drop.insert(it->second.first.begin(), it->second.first.end());
            }
            if (word.empty()) continue;
            std::vector<Inst> out;
            for (size_t at = 0; at < b.insts.size(); ++at) {
                if (drop.count(at)) continue;
                auto w = word.find(at);
                if (w == word.end())
                    out.push_back(b.insts[at]);
                else
                    load_word(f, out, w->second, b.insts[at].dst);
            }
            b.insts = std::move(out);
        }
    }
    if (slots.empty()) return;
    m.funcs.push_back(init_lists(slots));
    call_first_in_main(m, LISTS_INIT_NAME);
}

void literal_texts_once(Module& m) {
    if (names_taken(m, INIT_NAME)) return;
    if (!main_of(m)) return;
    std::map<OnceKey, std::vector<Found>> calls;
    std::map<OnceKey, Ty> types;
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        const Func& f = m.funcs[k];
        if (text::starts_with(f.name, "rt.")) continue;
        bool any = false;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) any = any || once_entry(i);
        if (!any) continue;
        std::vector<Def> defs = defs_of(f);
        std::vector<char> lists = lists_kept(f, once_list_call);
        std::vector<char> texts = texts_kept(f);
        for (size_t b = 0; b < f.blocks.size(); ++b)
            for (size_t at = 0; at < f.blocks[b].insts.size(); ++at) {
                const Inst& i = f.blocks[b].insts[at];
                const OnceEntry* e = once_entry(i);
                if (!e) continue;
                const std::vector<char>& kept = e->list ? lists : texts;
                if (size_t(i.dst) < kept.size() && kept[size_t(i.dst)]) continue;
                auto key = once_key(m, f, defs, i, *e);
                if (!key) continue;
                calls[*key].push_back(Found{k, int64_t(b), int64_t(at)});
                types.emplace(*key, f.vals[size_t(i.dst)]);
            }
    }
    if (calls.empty()) return;
    int64_t slot = globals_used(m);
    std::vector<std::pair<OnceKey, int64_t>> made;
    std::map<std::tuple<size_t, int64_t, int64_t>, int64_t> word_of;
    for (const auto& [key, where] : calls) {
        made.emplace_back(key, slot);
        for (const Found& w : where) word_of[{w.fn, w.block, w.at}] = slot;
        ++slot;
    }
    // Each call becomes a load of its word, block by block.
    for (auto it = word_of.begin(); it != word_of.end();) {
        auto [fn, b, at0] = it->first;
        (void)at0;
        Func& f = m.funcs[fn];
        std::vector<Inst> out;
        const std::vector<Inst>& insts = f.blocks[size_t(b)].insts;
        for (size_t at = 0; at < insts.size(); ++at) {
            auto w = word_of.find({fn, b, int64_t(at)});
            if (w == word_of.end()) {
                out.push_back(insts[at]);
                continue;
            }
            load_word(f, out, w->second, insts[at].dst);
        }
        f.blocks[size_t(b)].insts = std::move(out);
        while (it != word_of.end() && std::get<0>(it->first) == fn && std::get<1>(it->first) == b) ++it;
    }
    m.funcs.push_back(init_texts(made, types));
    call_first_in_main(m, INIT_NAME);
}

}  // namespace zyl::mir

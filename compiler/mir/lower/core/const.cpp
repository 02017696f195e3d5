// Global slots and module constants. A constant that is no constant
// expression is computed once by "init.consts", in dependency order, and
// stored in a word of the globals area; `main` calls "init.enums" and
// "init.consts" before anything else.
#include <algorithm>
#include <map>
#include <set>

#include "ast/walk.hpp"
#include "host/text.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/system/oscalls.hpp"

namespace zyl::mir {

namespace {

// Every name the value reads, in holes of its texts and branches too: a
// constant is computed after the ones it reads. With `calls`, also the
// `m.f` of each call of a name's method (a module's function), and for
// each method call, operator and text hole `#` and the name of the method
// it may call.
void names_in(const ast::Expr& e, std::vector<std::string>& out, bool calls);

// The method a binary operator calls on a type that gives its own.
const char* op_method_of(ast::BinOp op) {
    switch (op) {
        case ast::BinOp::Add: return "add";
        case ast::BinOp::Sub: return "sub";
        case ast::BinOp::Mul: return "mul";
        case ast::BinOp::Div: return "div";
        case ast::BinOp::Rem: return "rem";
        case ast::BinOp::Eq:
        case ast::BinOp::Ne: return "eq";
        case ast::BinOp::Lt:
        case ast::BinOp::Le:
        case ast::BinOp::Gt:
        case ast::BinOp::Ge: return "cmp";
        default: return nullptr;
    }
}

bool compares_elements(const std::string& m) {
    static const char* const names[] = {"sort",  "sorted",    "min",        "max",   "binary_search", "contains",
                                        "index_of", "count",   "counts",     "remove", "dedup",         "union",
                                        "intersect", "difference", "group_by", "to_set", "get",         "insert",
                                        "add"};
    for (const char* n : names)
        if (m == n) return true;
    return false;
}

void stmt_names_in(const ast::Stmt& s, std::vector<std::string>& out, bool calls) {
    ast::for_each_child(
        s, [&](const ast::Expr& x) { names_in(x, out, calls); },
        [&](const ast::Stmt& t) { stmt_names_in(t, out, calls); });
}

void names_in(const ast::Expr& e, std::vector<std::string>& out, bool calls) {
    if (e.kind() == ast::Expr::Kind::Name) {
        out.push_back(std::get<ast::Expr::Name>(e.v).name);
        return;
    }
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); calls && m) {
        if (m->recv->kind() == ast::Expr::Kind::Name)
            out.push_back(std::get<ast::Expr::Name>(m->recv->v).name + "." + m->name);
        out.push_back("#" + m->name);
        // A collection's method that orders, finds or joins its elements
        // calls their type's own `cmp`, `eq`, `hash` or `to_str`.
        if (compares_elements(m->name)) {
            for (const char* k : {"#cmp", "#eq", "#hash"}) out.push_back(k);
        } else if (m->name == "join") {
            out.push_back("#to_str");
        }
    }
    // An operator, a hole, a key or a print may call a type's own method.
    if (calls) {
        if (const auto* b = std::get_if<ast::Expr::Binary>(&e.v)) {
            if (const char* m = op_method_of(b->op)) out.push_back(std::string("#") + m);
        } else if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg) {
            out.push_back("#neg");
        } else if (e.kind() == ast::Expr::Kind::Interp) {
            out.push_back("#to_str");
        } else if (e.kind() == ast::Expr::Kind::Index || e.kind() == ast::Expr::Kind::MapLit ||
                   e.kind() == ast::Expr::Kind::SetLit || e.kind() == ast::Expr::Kind::Comp) {
            for (const char* k : {"#eq", "#hash"}) out.push_back(k);
        } else if (const auto* c = std::get_if<ast::Expr::Call>(&e.v);
                   c && c->callee->kind() == ast::Expr::Kind::Name &&
                   std::get<ast::Expr::Name>(c->callee->v).name == "print") {
            out.push_back("#to_str");
        }
    }
    // `geo.ORIGIN.x`: a constant of a module, through the module's name.
    if (e.kind() == ast::Expr::Kind::Member)
        if (auto p = path_of(e); p && p->find('.') != std::string::npos) out.push_back(*p);
    ast::for_each_child(
        e, [&](const ast::Expr& x) { names_in(x, out, calls); },
        [&](const ast::Stmt& t) { stmt_names_in(t, out, calls); });
}

std::string ready_key(const std::string& key) { return "ready:" + key; }

}  // namespace

std::vector<std::string> const_names_in(const ast::Expr& e) {
    std::vector<std::string> out;
    names_in(e, out, false);
    return out;
}

int64_t new_global(Lower& lw, const std::string& key, const Ty& t) {
    int64_t slot = FIRST_GLOBAL;
    for (const auto& [k, g] : lw.globals.entries()) {
        (void)k;
        slot = std::max(slot, g.slot + 1);
    }
    lw.globals.set(key, GlobalSlot{slot, t});
    return slot;
}

int64_t global_addr(Lower& lw, int64_t slot) {
    int64_t k = lw.konst(slot, Ty::Int());
    return lw.emit(prim_inst(Prim::Global, {k}), Ty::Int());
}

OptVal const_global_value(Lower& lw, const std::string& key, const ast::Pos& pos) {
    const GlobalSlot* g = lw.globals.find(key);
    if (!g || g->slot < 0) return std::nullopt;
    GlobalSlot s = *g;
    if (const GlobalSlot* r = lw.globals.find(ready_key(key))) {
        int64_t ready = load(lw, global_addr(lw, r->slot), 0, Ty::Int());
        std::string name = key.substr(key.rfind('.') == std::string::npos ? 0 : key.rfind('.') + 1);
        trap_unless(lw, lw.op(Opcode::Ne, {ready, lw.konst(0, Ty::Int())}, Ty::Bool()), rules::code(Rule::mod_const_3),
                    pos, "the value of `" + name + "` depends on itself: it was read while it was being computed");
    }
    int64_t addr = global_addr(lw, s.slot);
    return Val{load(lw, addr, 0, s.ty), s.ty};
}

void make_ready_words(Lower& lw) {
    for (const auto& key : lw.consts_cyclic.keys()) new_global(lw, ready_key(key), Ty::Int());
}

void mark_ready(Lower& lw, const std::string& key) {
    if (const GlobalSlot* r = lw.globals.find(ready_key(key)))
        store(lw, global_addr(lw, r->slot), 0, lw.konst(1, Ty::Int()));
}

void switch_file(Lower& lw, int64_t k) {
    lw.note_problem_files();
    lw.file = k;
    if (k >= 0 && k < (int64_t)lw.file_paths.size()) {
        lw.path = lw.file_paths[k];
        lw.prefix = lw.file_prefix[k];
        lw.aliases = lw.file_aliases[k];
    }
}

namespace {

// The start-up order of the constants: each after the constants its value
// reads, directly or through the program's functions it calls. A method
// call is followed into every method of its name (the receiver's type is
// not known here): what those read is ordered first only where that makes
// no cycle, else it may be read early and has a ready word.
struct ConstOrder {
    Lower& lw;
    std::vector<int64_t> marks, order;
    // The names a function's body reads, walked once for every constant
    // that calls it.
    std::map<std::string, std::vector<std::string>> reads;
    std::map<std::string, int64_t> index;
    std::map<std::string, std::vector<std::string>> methods;  // a method's name -> its functions
    // Per constant, the constants it reads in the order met, and those it
    // may read through a method call.
    std::vector<std::vector<int64_t>> hard, soft;

    explicit ConstOrder(Lower& l)
        : lw(l), marks(l.global_consts.size(), 0), hard(l.global_consts.size()), soft(l.global_consts.size()) {
        for (size_t j = 0; j < lw.global_consts.size(); j++) index.emplace(lw.global_consts[j].first, (int64_t)j);
        for (const auto& [key, fn] : lw.fn_decl.entries())
            if (fn.owner && fn.body) methods[fn.name].push_back(key);
        for (size_t k = 0; k < lw.global_consts.size(); k++) edges((int64_t)k);
    }

    const std::vector<std::string>& body_reads(const std::string& key, const ast::FnDecl& fn) {
        auto [it, fresh] = reads.try_emplace(key);
        if (fresh)
            for (const ast::Stmt& st : *fn.body) stmt_names_in(st, it->second, true);
        return it->second;
    }

    // The constants a name read as `full` is: the one of that key, and for a
    // dotted name each constant whose key heads it (a field of one).
    std::vector<int64_t> consts_named(const std::string& full, bool dotted) const {
        std::vector<int64_t> out;
        if (auto it = index.find(full); it != index.end()) out.push_back(it->second);
        if (dotted)
            for (size_t p = full.find('.'); p != std::string::npos; p = full.find('.', p + 1))
                if (auto it = index.find(full.substr(0, p)); it != index.end()) out.push_back(it->second);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The names the value reads, each with the file it is read in and
    // whether it is read only through a method call; a call of one of the
    // program's functions reads what that function's body reads (no local
    // takes a constant's name).
    void edges(int64_t k) {
        struct Read {
            std::string name;
            int64_t file;
            bool soft;
        };
        std::vector<Read> names;
        std::vector<std::string> first;
        int64_t f = lw.const_files.get_or(lw.global_consts[k].first, 0);
        names_in(lw.global_consts[k].second.value, first, true);
        for (const auto& n : first) names.push_back({n, f, false});
        std::map<std::string, bool> followed;  // a function -> whether followed only through a method call
        auto follow = [&](const std::string& key, int64_t file, bool through_method) {
            const ast::FnDecl* fn = lw.fn_decl.find(key);
            if (!fn || !fn->body) return;
            auto [it, fresh] = followed.try_emplace(key, through_method);
            if (!fresh && (through_method || !it->second)) return;
            it->second = through_method;
            int64_t ff = lw.fn_file.get_or(key, file);
            for (const auto& r : body_reads(key, *fn)) names.push_back({r, ff, through_method});
        };
        for (size_t q = 0; q < names.size(); ++q) {
            auto [n, nf, through_method] = names[q];
            if (n[0] == '#') {
                if (auto it = methods.find(n.substr(1)); it != methods.end())
                    for (const auto& key : it->second) follow(key, nf, true);
                continue;
            }
            std::string pfx = nf >= 0 && nf < (int64_t)lw.file_prefix.size() ? lw.file_prefix[nf] : "";
            // A dotted name is a module's constant (or a field of one) when
            // its head is a module the file imports.
            std::string full = pfx + n;
            bool dotted = n.find('.') != std::string::npos;
            if (size_t dot = n.find('.'); dotted && nf >= 0 && nf < (int64_t)lw.file_aliases.size()) {
                const std::string* mod = lw.file_aliases[size_t(nf)].find(n.substr(0, dot));
                if (!mod) continue;
                full = *mod + n.substr(dot);
            }
            follow(full, nf, through_method);
            for (int64_t j : consts_named(full, dotted)) (through_method ? soft : hard)[k].push_back(j);
        }
    }

    // Whether `to` is reached from `from` by the edges kept.
    bool reaches(int64_t from, int64_t to) const {
        std::vector<char> seen(hard.size(), 0);
        std::vector<int64_t> work{from};
        while (!work.empty()) {
            int64_t x = work.back();
            work.pop_back();
            if (x == to) return true;
            if (seen[x]) continue;
            seen[x] = 1;
            for (int64_t y : hard[x]) work.push_back(y);
        }
        return false;
    }

    // A read through a method call is ordered first where that makes no
    // cycle; else it may come before the value is stored.
    void keep_soft() {
        for (size_t k = 0; k < soft.size(); k++)
            for (int64_t j : soft[k]) {
                if (std::find(hard[k].begin(), hard[k].end(), j) != hard[k].end()) continue;
                if ((int64_t)k != j && !reaches(j, (int64_t)k))
                    hard[k].push_back(j);
                else
                    lw.consts_cyclic.add(lw.global_consts[j].first);
            }
    }

    void visit(int64_t k) {
        // Met again while its value's reads are followed: a function the
        // value calls reads it (a cycle of names alone is refused by check).
        if (marks[k] == 1) lw.consts_cyclic.add(lw.global_consts[k].first);
        if (marks[k] != 0) return;
        marks[k] = 1;
        for (int64_t j : hard[k]) visit(j);
        marks[k] = 2;
        order.push_back(k);
    }
};

}  // namespace

void gen_const_init(Lower& lw) {
    if (lw.global_consts.empty()) return;
    ConstOrder walk(lw);
    walk.keep_soft();
    for (size_t k = 0; k < lw.global_consts.size(); k++) walk.visit((int64_t)k);
    const std::vector<int64_t>& order = walk.order;
    make_ready_words(lw);
    if (lw.auto_par.count("<const-image>")) {
        image_consts(lw, order);
        return;
    }
    lw.sigs.set("init.consts", Sig{{}, Ty::Unit(), false});
    lw.begin_fn("init.consts", Ty::Unit(), {});
    for (int64_t k : order) {
        const auto& [key, c] = lw.global_consts[k];
        switch_file(lw, lw.const_files.get_or(key, 0));
        lw.ct_const = c.name;
        lw.ct_key = key;
        auto v = lw.lower_value(c.value, std::nullopt);
        if (!v || lw.done()) {
            lw.globals.set(key, GlobalSlot{-1, Ty::Unknown()});
            continue;
        }
        int64_t slot = new_global(lw, key, v->ty);
        store(lw, global_addr(lw, slot), 0, v->id);
        mark_ready(lw, key);
    }
    lw.ct_const.clear();
    lw.ct_key.clear();
    if (!lw.done()) lw.finish(return_of(-1));
    lw.end_fn("init.consts", {1, 1});
    switch_file(lw, 0);
}

void call_inits(Lower& lw) {
    std::vector<Inst> calls;
    for (const char* name : {"init.enums", "init.consts"})
        if (lw.sigs.has(name) && !lw.inits_called.has(name)) {
            calls.push_back(packed(-1, Opcode::Call, {}, 0, 0.0, name, -1));
            lw.inits_called.add(name);
        }
    if (calls.empty()) return;
    for (auto& f : lw.funcs)
        if (f.name == "main") {
            auto& insts = f.blocks[0].insts;
            // "init.enums" stays first even when it comes in a later call,
            // after only the guard of a program that calls C.
            size_t lead = !insts.empty() && insts[0].opcode == Opcode::Call && insts[0].name == C_GUARD ? 1 : 0;
            size_t at = lead;
            while (at < insts.size() && insts[at].opcode == Opcode::Call && text::starts_with(insts[at].name, "init."))
                at++;
            if (!calls.empty() && calls[0].name == "init.enums") at = lead;
            insts.insert(insts.begin() + (int64_t)at, calls.begin(), calls.end());
            return;
        }
}

}  // namespace zyl::mir

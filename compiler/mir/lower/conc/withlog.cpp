// `with` blocks on the mutex's own storage (ZYL_OPT_OFF=withlog). A block
// works on a copy of the value so that a holder that traps leaves the mutex
// as it was; instead, a body that reaches its variable only through plain
// words (`b.moves += 1`, `b.balances[i] -= x`, `for v in b.balances`) takes
// the storage itself, and each store into it first saves the word it
// overwrites in the mutex's undo log (rt.mutex_log). A trap puts the words
// back, last first, when its task lets the mutex go (release_held); a
// normal release empties the log; a `get` or `swap` by the holder itself
// sees the words as they were (rt.mutex_peek). Nothing else can reach the
// storage: values come in as copies and go out as copies. A set's `add`
// logs the key it brings in, which the undo takes out (ZYL_OPT_OFF=withset);
// a map's `x[k] = v` and `x[k] op= v` log the key with its value as it was
// (withmap; its entries are read and walked in place too, and a map of
// lists takes its entries' pushes in place as well: withlists), a list's
// `push` its length (withpush), and so does a `pop` in a body that pushes nothing
// (withpop). Those are found again
// by key and by the list itself, as the map's entries and the list's
// elements move when they grow; a word logged by its address must not lie
// in a list's storage then, so a body that pushes stores no word under an
// index of a list. A block on a record that calls its `mut self` methods
// logs, before it starts, each field that it or those methods may change,
// and works on a copy of each such field of lists, maps or records:
// the fields it only reads stay uncopied (withfields). A body that reads
// a record, a list or a map out of the storage (`x := b.rows[i]`,
// `c[k].to_json()`, through a map's value too) copies only what it reads,
// as that leaves the storage, not the whole value (withread). A block on
// a record that calls its methods calls copies of them lowered with `self`
// on the storage, whose stores log to the mutex they take last, when their
// bodies pass as the block's would (withcalls); a map's `remove` there
// keeps a copy of the map in the log at its first, which the undo trades
// back (withsnap).
#include <algorithm>

#include "ast/walk.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"
#include "host/text.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A value that reading hands out whole, with no storage of the mutex in it.
bool plain_word(const Lower& lw, const Ty& t) {
    if (tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Char, TyTag::Sized, TyTag::F32, TyTag::Str,
                   TyTag::U8}))
        return true;
    return t.tag == TyTag::Enum && is_flat(lw, t.n);
}

bool names(const ast::Expr& e, const std::string& var) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    return n && n->name == var;
}

// Whether e is a path of fields and elements from var (var itself too).
bool rooted(const ast::Expr& e, const std::string& var) {
    const ast::Expr* x = &e;
    while (true) {
        if (names(*x, var)) return true;
        if (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) x = &*m->recv;
        else if (const auto* i = std::get_if<ast::Expr::Index>(&x->v)) x = &*i->recv;
        else return false;
    }
}

// The methods a block calls on its record (withcalls), shared by the
// block's walk and those of the methods it reaches: each method with the
// loop depth (0 or 1) its body passed at, and those being walked, taken
// as passing so a method may call itself.
struct Calls {
    OrderedMap<std::string, int64_t> passed;
    OrderedSet busy;
};

const std::string SELF = "self";

// The declaration of a method of the type: a generic record's is its
// generic declaration.
const ast::FnDecl* declared_method(Lower& lw, const Ty& root, const std::string& name) {
    if (const ast::FnDecl* f = lw.fn_decl.find(root.n + "." + name)) return f;
    if (const std::string* base = lw.gen.bases.find(root.n))
        if (const GenFn* g = lw.gen.fns.find(*base + "." + name)) return &g->decl;
    return nullptr;
}

// A method of the record's type with a body of its own.
const ast::FnDecl* method_decl(Lower& lw, const Ty& root, const std::string& name) {
    if (lw.dispatch_fns.find(root.n + "." + name)) return nullptr;
    const ast::FnDecl* f = declared_method(lw, root, name);
    if (!f || !f->body || f->ext || !f->receiver || f->receiver->moved) return nullptr;
    return f;
}

// Whether a type of the program's own declares a method of this name that
// may change its receiver (or take it): then a call of it is no measure,
// whatever its name.
bool own_method_changes(Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return false;
    const ast::FnDecl* f = declared_method(lw, t, name);
    return f && f->receiver && (f->receiver->mutable_ || f->receiver->moved);
}

// The same, called directly: a generic record's is its instance's (made
// here as a call makes it).
const ast::FnDecl* plain_method(Lower& lw, const Ty& root, const std::string& name) {
    const std::string key = root.n + "." + name;
    const ast::FnDecl* f = method_decl(lw, root, name);
    if (!f || !f->generics.empty()) return nullptr;
    if (!lw.fn_decl.has(key) && (lw.opts.off("withgeneric") || !instance_method(lw, root, name))) return nullptr;
    const Sig* sig = lw.sigs.find(key);
    if (!sig || sig->params.empty() || is_cell_ty(sig->params[0]) || sig->params[0].tag != TyTag::Struct) return nullptr;
    return f;
}

struct Body {
    Lower& lw;
    const std::string& var;
    const Ty& root;
    int loops = 0;
    // A push, a pop, and a store logged by an address in a list's storage.
    bool pushes = false, pops = false, list_words = false;
    Calls* calls = nullptr;
    // Walking a loop's element in the storage: nothing of it may change.
    bool reading = false;
    // Plain fields of the storage's own record that the block or its
    // methods set: logged as the block begins (withprelog).
    OrderedSet pre = {};
    // A method's body reached through a path of the storage (a map's record
    // value): `self` is not the block's variable, so nothing is logged as
    // the block begins and each store logs itself (withpathcalls).
    bool path = false;

    // A method called on the record: its body walked with `self` as the
    // storage, its flags the block's, as it runs inside the block's log.
    bool method_passes(const std::string& name) { return method_passes_on(root, path, name); }

    // The same on a record of type on, reached through a path (via) or not.
    bool method_passes_on(const Ty& on, bool via, const std::string& name) {
        if (!calls || lw.opts.off("withcalls") || on.tag != TyTag::Struct) return false;
        const ast::FnDecl* f = plain_method(lw, on, name);
        if (!f) return false;
        const std::string key = on.n + "." + name + (via ? WITH_PATH_MARK : "");
        int64_t depth = loops > 0 ? 1 : 0;
        if (const int64_t* d = calls->passed.find(key); d && *d >= depth) return true;
        if (calls->busy.has(key)) return true;
        calls->busy.add(key);
        Body inner{lw, SELF, on};
        inner.loops = loops;
        inner.calls = calls;
        inner.path = via;
        bool ok = inner.block(*f->body);
        calls->busy.remove(key);
        pushes = pushes || inner.pushes;
        pops = pops || inner.pops;
        for (const auto& p : inner.pre.keys()) pre.add(p);
        list_words = list_words || inner.list_words;
        if (ok) calls->passed.set(key, depth);
        return ok;
    }

    // A method called on a record of the storage reached through a map's
    // value or a field (`b.accounts[id].deposit(x)`): its copy for such
    // paths logs each store, the record staying where it is however the
    // entries move; not under a list, whose elements may move.
    bool path_call_passes(const ast::Expr& recv, const std::string& name) {
        if (reading || lw.opts.off("withpathcalls") || under_list(recv)) return false;
        auto t = value_path_ty(recv);
        return t && !is_uniq(lw, *t) && method_passes_on(*t, true, name);
    }

    // A map whose keys and values are plain words, when withmap is on.
    bool word_map(const std::optional<Ty>& t) {
        return t && t->tag == TyTag::Map && plain_word(lw, t->k()) && plain_word(lw, t->v()) &&
               !is_uniq(lw, t->v()) && !lw.opts.off("withmap");
    }

    // A set of plain words, when withset is on.
    bool word_set(const std::optional<Ty>& t) {
        return t && t->tag == TyTag::Set && plain_word(lw, t->e()) && !lw.opts.off("withset");
    }

    // A map whose keys are plain words and whose values are lists of them,
    // when withlists is on: an entry is set as a word map's is, and a push
    // to an entry's list logs the list's length; the list itself never
    // moves, however the entries do.
    bool list_map(const std::optional<Ty>& t) {
        if (!t || t->tag != TyTag::Map || !plain_word(lw, t->k()) || t->v().tag != TyTag::List) return false;
        const Ty e = t->v().e();
        return plain_word(lw, e) && !is_uniq(lw, e) && !lw.opts.off("withmap") && !lw.opts.off("withlists");
    }

    // A map whose keys are plain words and whose values are records (or
    // lists, maps, ...), when withvals is on: an entry set whole is logged
    // with its value as it was, and so is a plain field of an entry's
    // record, by its address in the record, which stays where it is however
    // the entries move. Stores alone step through its values (value_steps):
    // what is read through them is copied (withread).
    bool value_steps = false;
    bool value_map(const std::optional<Ty>& t) {
        return t && t->tag == TyTag::Map && plain_word(lw, t->k()) && !plain_word(lw, t->v()) &&
               !is_uniq(lw, t->v()) && !lw.opts.off("withmap") && !lw.opts.off("withvals");
    }

    // The type of a record's field; none for anything else.
    std::optional<Ty> field_ty(const std::optional<Ty>& t, const std::string& field) {
        if (!t || t->tag != TyTag::Struct) return std::nullopt;
        const auto* slots = lw.structs.find(t->n);
        if (!slots) return std::nullopt;
        for (const auto& [name, ty] : *slots)
            if (name == field) return ty;
        return std::nullopt;
    }

    // The type of a path from var; none when a step isn't a struct's field
    // or a list's element, or an index isn't fine. A read (reads) may step
    // through any map's value whose keys are plain words.
    std::optional<Ty> path_ty(const ast::Expr& e, bool reads = false) {
        if (names(e, var)) return root;
        if (const auto* m = std::get_if<ast::Expr::Member>(&e.v)) return field_ty(path_ty(*m->recv, reads), m->name);
        if (const auto* i = std::get_if<ast::Expr::Index>(&e.v)) {
            auto t = path_ty(*i->recv, reads);
            bool read_step = reads && t && t->tag == TyTag::Map && plain_word(lw, t->k());
            if ((word_map(t) || list_map(t) || (value_steps && value_map(t)) || read_step) && expr(*i->index))
                return t->v();
            if (!t || t->tag != TyTag::List || !expr(*i->index)) return std::nullopt;
            return t->e();
        }
        return std::nullopt;
    }

    // The same stepping through a map's record values, as a store does
    // (value_steps).
    std::optional<Ty> value_path_ty(const ast::Expr& e) {
        value_steps = true;
        auto t = path_ty(e);
        value_steps = false;
        return t;
    }

    // What a block reads: a value read out whole is copied as it leaves
    // the storage (withread), so nothing of the storage escapes the block.
    // Its paths may step through any map's value (path_ty's reads).
    std::vector<const ast::Expr*> copies = {};
    // Walks of the storage that nothing in their bodies changes (withwalk).
    std::vector<const ast::Expr*> walks = {};

    bool reads_on() const { return !lw.opts.off("withread"); }

    // Whether a path from var steps through a list's element.
    bool under_list(const ast::Expr& e) {
        const ast::Expr* x = &e;
        while (!names(*x, var)) {
            if (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) {
                x = &*m->recv;
                continue;
            }
            const auto& i = std::get<ast::Expr::Index>(x->v);
            auto t = path_ty(*i.recv);
            if (t && t->tag == TyTag::List) return true;
            x = &*i.recv;
        }
        return false;
    }

    bool args_ok(const std::vector<ast::Arg>& args) {
        for (const auto& a : args)
            if (((a.mutable_ || a.moved) && names_var(a.value, var)) || !expr(a.value)) return false;
        return true;
    }

    bool expr(const ast::Expr& e) {
        if (rooted(e, var)) {
            auto t = path_ty(e);
            if (t && plain_word(lw, *t)) return true;
            if (!reads_on() || names(e, var)) return false;
            auto r = path_ty(e, true);
            if (!r || is_uniq(lw, *r)) return false;
            if (plain_word(lw, *r)) return true;
            // Values the copy of the whole would take another way (an
            // enum's payload, an optional, a function) keep that way.
            if (!tag_in(*r, {TyTag::Struct, TyTag::List, TyTag::Tuple}) && !r->is_coll()) return false;
            copies.push_back(&e);
            return true;
        }
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && rooted(*m->recv, var)) {
            auto t = path_ty(*m->recv);
            static const OrderedSet reads{"get", "keys", "values", "len", "is_empty", "contains", "to_json"};
            if (reading && !reads.has(m->name)) return false;
            // A set's `add` logs the key it brings in (rt.mutex_set_add).
            if (m->name == "add" && word_set(t))
                return args_ok(m->args);
            // A list's `push` logs its length (rt.mutex_list_log); a list of
            // a map's record value stays where it is however the entries
            // move, and so may take one too (withvalpush).
            if (m->name == "push" && !t && !reading && !lw.opts.off("withvalpush")) t = value_path_ty(*m->recv);
            if (m->name == "push" && t && t->tag == TyTag::List && !is_uniq(lw, t->e()) && !lw.opts.off("withpush") &&
                (plain_word(lw, t->e()) ||
                 (!lw.opts.off("withelems") && tag_in(t->e(), {TyTag::List, TyTag::Map, TyTag::Set})) ||
                 (!lw.opts.off("withvalpush") && t->e().tag == TyTag::Bytes))) {
                pushes = true;
                return args_ok(m->args);
            }
            // So does a `pop` of numbers: what it takes stays in the storage
            // past the length, where the undo finds it again unless a push
            // wrote there since, and the collector never needs to follow it.
            if (m->name == "pop" && m->args.empty() && t && t->tag == TyTag::List && plain_word(lw, t->e()) &&
                t->e().tag != TyTag::Str && !lw.opts.off("withpop")) {
                pops = true;
                return true;
            }
            // A map's value read out whole, its keys or values as a new list.
            if ((m->name == "get" || m->name == "keys" || m->name == "values") && word_map(t))
                return args_ok(m->args);
            // A record read out of a map of them leaves as a copy.
            if (m->name == "get" && value_map(t) && reads_on() &&
                tag_in(t->v(), {TyTag::Struct, TyTag::List, TyTag::Tuple})) {
                copies.push_back(&e);
                return args_ok(m->args);
            }
            // A map's or set's `remove` keeps a copy of it in the log first.
            if (m->name == "remove" && m->args.size() == 1 && !lw.opts.off("withsnap") &&
                (word_map(t) || list_map(t) || value_map(t) || word_set(t)))
                return args_ok(m->args);
            if (names(*m->recv, var) && method_passes(m->name)) return args_ok(m->args);
            if (!names(*m->recv, var) && path_call_passes(*m->recv, m->name)) return args_ok(m->args);
            // Measures that give no storage out.
            // A record's own `len` or `contains` is its method: one that the
            // walks above did not take may change it.
            bool measure = m->name == "len" || m->name == "is_empty" || m->name == "contains";
            if (measure && t && !own_method_changes(lw, *t, m->name)) return args_ok(m->args);
            // A value's Json is built afresh from what it reads.
            if ((measure || m->name == "to_json") && reads_on() && !names(*m->recv, var)) {
                auto r = path_ty(*m->recv, true);
                return r && !is_uniq(lw, *r) && !own_method_changes(lw, *r, m->name) && args_ok(m->args);
            }
            return false;
        }
        if (const auto* c = std::get_if<ast::Expr::Call>(&e.v)) return expr(*c->callee) && args_ok(c->args);
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v)) return expr(*m->recv) && args_ok(m->args);
        // A closure keeps what it captures past the block.
        if (e.kind() == ast::Expr::Kind::Closure) return !names_var(e, var);
        return !ast::for_each_child(
            e, [&](const ast::Expr& x) { return !expr(x); }, [&](const ast::Stmt& x) { return !stmt(x); });
    }

    // A store the undo log takes: a plain word of a field or of a list's
    // element, outside every loop of the body, so the log stays as short as
    // the body's stores. A map's entry is logged by its key, in loops too
    // (rt.mutex_map_log).
    bool target(const ast::Expr& t, bool op) {
        if (reading) return false;
        if (const auto* i = std::get_if<ast::Expr::Index>(&t.v); i) {
            auto r = path_ty(*i->recv);
            if (word_map(r) || list_map(r)) return path_ty(t).has_value();
            if (value_map(r) && !op) return expr(*i->index);
        }
        // The record's own plain field stays where it is: logged once as the
        // block begins, it may be set in loops too.
        if (const auto* m = std::get_if<ast::Expr::Member>(&t.v);
            m && !path && names(*m->recv, var) && root.tag == TyTag::Struct && !lw.opts.off("withprelog")) {
            auto at = path_ty(t);
            if (at && plain_word(lw, *at) && !is_uniq(lw, *at)) {
                pre.add(m->name);
                return true;
            }
        }
        if (loops > 0) return false;
        std::optional<Ty> at;
        if (const auto* m = std::get_if<ast::Expr::Member>(&t.v)) {
            auto r = value_path_ty(*m->recv);
            if (r && r->tag == TyTag::Struct) at = value_path_ty(t);
            if (!r || r->tag != TyTag::Struct) return false;
        } else if (const auto* i = std::get_if<ast::Expr::Index>(&t.v)) {
            auto r = path_ty(*i->recv);
            if (!r || r->tag != TyTag::List) return false;
            at = path_ty(t);
            // A list's own element is logged by the list and its place
            // (rt.mutex_log_elem), which a push moving the storage keeps
            // right; a list, map or set stored there is the list's own.
            if (at && !is_uniq(lw, *at) && !under_list(*i->recv) && !lw.opts.off("withelems") &&
                (plain_word(lw, *at) || (!op && tag_in(*at, {TyTag::List, TyTag::Map, TyTag::Set}))))
                return true;
        }
        if (!at || !plain_word(lw, *at) || is_uniq(lw, *at)) return false;
        list_words = list_words || under_list(t);
        return true;
    }

    // A walk of a list of records, or of a map's records, whose body only
    // reads the element: it runs over the storage, and what leaves it is
    // copied as any read out of the block is (withwalk).
    bool walk_passes(const ast::Stmt::For& f, const Ty& t) {
        std::string elem;
        Ty et = Ty::Unknown();
        if (t.tag == TyTag::List && !f.var.empty() && f.var[0] != '(') {
            elem = f.var;
            et = t.e();
        } else if (t.tag == TyTag::Map && plain_word(lw, t.k()) && f.var.size() > 2 && f.var[0] == '(') {
            auto comma = f.var.find(',');
            if (comma == std::string::npos || f.var.find(',', comma + 1) != std::string::npos) return false;
            elem = f.var.substr(comma + 1, f.var.size() - comma - 2);
            elem.erase(0, elem.find_first_not_of(' '));
            et = t.v();
        } else {
            return false;
        }
        if (elem.empty() || elem == "_" || is_uniq(lw, et) || !tag_in(et, {TyTag::Struct, TyTag::List, TyTag::Tuple}))
            return false;
        Body inner{lw, elem, et};
        inner.reading = true;
        inner.loops = loops + 1;
        if (!inner.block(f.body)) return false;
        copies.insert(copies.end(), inner.copies.begin(), inner.copies.end());
        // Nothing in the body can change the list: the loop needs no copy.
        walks.push_back(&*f.iter);
        return true;
    }

    bool block(const std::vector<ast::Stmt>& b) {
        for (const auto& s : b)
            if (!stmt(s)) return false;
        return true;
    }

    bool stmt(const ast::Stmt& s) {
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) {
            if (rooted(*a->target, var)) return target(*a->target, a->op.has_value()) && expr(a->value);
            return expr(*a->target) && expr(a->value);
        }
        if (const auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
            bool ok;
            if (rooted(*f->iter, var)) {
                auto t = path_ty(*f->iter);
                // A map's keys and values come out as words, a set's keys too.
                bool keyed = !f->is_par && (word_map(t) || word_set(t));
                ok = !f->mutable_ && t && ((t->tag == TyTag::List && plain_word(lw, t->e())) || keyed);
                // Nothing but the variable reaches the storage: a body that
                // changes nothing through it keeps what it walks, whatever
                // it calls, and the walk needs no snapshot (withquietwalk).
                if (ok && !lw.opts.off("withquietwalk") && !block_mutates(f->body, var)) walks.push_back(&*f->iter);
                if (!ok && !f->mutable_ && !f->is_par && t && reads_on() && !lw.opts.off("withwalk"))
                    ok = walk_passes(*f, *t);
            } else {
                ok = expr(*f->iter);
            }
            loops++;
            ok = ok && block(f->body);
            loops--;
            return ok;
        }
        if (const auto* w = std::get_if<ast::Stmt::While>(&s.v)) {
            loops++;
            bool ok = expr(w->cond) && block(w->body);
            loops--;
            return ok;
        }
        if (s.kind() == ast::Stmt::Kind::LocalFn) return !names_var(s, var);
        return !ast::for_each_child(
            s, [&](const ast::Expr& x) { return !expr(x); }, [&](const ast::Stmt& x) { return !stmt(x); });
    }
};

// The fields of the record that code reaching it through `var` may change,
// the `mut self` methods it calls on it included, for a block that works on
// the storage with those fields logged and copied first (withfields). Not
// ok when the code may change the record whole, or pass it on or keep it
// where the fields can't be followed.
struct Writes {
    Lower& lw;
    const Ty& root;
    OrderedSet fields;
    // Fields changed other than as a list whose elements come and go whole
    // (`x.push(v)`, `x[i] = v`): those need a copy of every element.
    OrderedSet deep;
    OrderedSet seen;
    bool ok = true;
    // A `mut` binding that may take what it binds from its place.
    bool takes = false;

    // The field a path from var steps through first; "" for var itself or
    // for a path that doesn't begin with a field.
    static std::string head(const ast::Expr& e, const std::string& var) {
        const ast::Expr* x = &e;
        std::string f;
        while (!names(*x, var)) {
            if (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) {
                f = names(*m->recv, var) ? m->name : f;
                x = &*m->recv;
            } else if (const auto* i = std::get_if<ast::Expr::Index>(&x->v)) {
                if (names(*i->recv, var)) return "";
                x = &*i->recv;
            } else {
                return "";
            }
        }
        return f;
    }

    // The type of a path from var, through fields, elements and map values.
    std::optional<Ty> ty_of(const ast::Expr& e, const std::string& var) {
        if (names(e, var)) return root;
        if (const auto* m = std::get_if<ast::Expr::Member>(&e.v)) {
            auto t = ty_of(*m->recv, var);
            const auto* slots = t && t->tag == TyTag::Struct ? lw.structs.find(t->n) : nullptr;
            if (slots)
                for (const auto& [name, ty] : *slots)
                    if (name == m->name) return ty;
            return std::nullopt;
        }
        if (const auto* i = std::get_if<ast::Expr::Index>(&e.v)) {
            auto t = ty_of(*i->recv, var);
            if (t && t->tag == TyTag::List) return t->e();
            if (t && t->tag == TyTag::Map) return t->v();
        }
        return std::nullopt;
    }

    // outer: a change of the field's own list, its elements whole.
    void changes(const ast::Expr& place, const std::string& var, bool outer = false) {
        std::string f = head(place, var);
        if (f.empty()) ok = false;
        fields.add(f);
        if (!outer) deep.add(f);
    }

    static bool field_of(const ast::Expr& e, const std::string& var) {
        const auto* m = std::get_if<ast::Expr::Member>(&e.v);
        return m && names(*m->recv, var);
    }

    // A method of the record's type with a body of its own.
    const ast::FnDecl* method(const std::string& name) { return method_decl(lw, root, name); }

    void args(const std::vector<ast::Arg>& as, const std::string& var) {
        for (const auto& a : as) {
            if ((a.mutable_ || a.moved) && names_var(a.value, var)) {
                if (a.moved || !rooted(a.value, var)) ok = false;
                else changes(a.value, var);
            } else {
                expr(a.value, var);
            }
        }
    }

    void expr(const ast::Expr& e, const std::string& var) {
        if (!ok) return;
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && rooted(*m->recv, var)) {
            if (names(*m->recv, var)) {
                const ast::FnDecl* f = method(m->name);
                if (!f) {
                    ok = false;
                    return;
                }
                if (f->receiver->mutable_ && !seen.has(m->name)) {
                    seen.add(m->name);
                    for (const auto& s : *f->body)
                        stmt(s, "self");
                }
            } else {
                // Measures and reads of a list, map or set give nothing of
                // theirs out; any other method may change what it is called on.
                static const OrderedSet reads{"len", "is_empty", "contains", "get", "keys", "values"};
                auto t = ty_of(*m->recv, var);
                bool coll = t && tag_in(*t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Str});
                static const OrderedSet whole{"push", "pop", "insert", "remove", "clear", "truncate", "swap", "reverse"};
                if (!coll || !reads.has(m->name)) changes(*m->recv, var, field_of(*m->recv, var) && whole.has(m->name));
                expr(*m->recv, var);
            }
            args(m->args, var);
            return;
        }
        if (const auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
            expr(*c->callee, var);
            args(c->args, var);
            return;
        }
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v)) {
            expr(*m->recv, var);
            args(m->args, var);
            return;
        }
        // What a closure or a task captures lives past the block.
        if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Spawn && names_var(e, var)) {
            ok = false;
            return;
        }
        if (e.kind() == ast::Expr::Kind::Closure && names_var(e, var)) {
            ok = false;
            return;
        }
        ast::for_each_child(
            e, [&](const ast::Expr& x) { return expr(x, var), !ok; }, [&](const ast::Stmt& x) { return stmt(x, var), !ok; });
    }

    void stmt(const ast::Stmt& s, const std::string& var) {
        if (!ok) return;
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v); a && rooted(*a->target, var)) {
            const auto* i = std::get_if<ast::Expr::Index>(&a->target->v);
            changes(*a->target, var, !a->op && i && field_of(*i->recv, var));
            ast::for_each_child(
                *a->target, [&](const ast::Expr& x) { return expr(x, var), !ok; },
                [&](const ast::Stmt& x) { return stmt(x, var), !ok; });
            expr(a->value, var);
            return;
        }
        if (const auto* f = std::get_if<ast::Stmt::For>(&s.v); f && f->mutable_ && names_var(*f->iter, var)) {
            if (!rooted(*f->iter, var)) ok = false;
            else changes(*f->iter, var);
        }
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v); a && names_var(a->value, var)) takes = true;
        if (const auto* l = std::get_if<ast::Stmt::Let>(&s.v); l && l->mutable_)
            takes = takes || l->value.kind() == ast::Expr::Kind::Name || names_var(l->value, var);
        if (const auto* l = std::get_if<ast::Stmt::LetTuple>(&s.v))
            for (const auto& b : l->names)
                takes = takes || (b.mutable_ && (l->value.kind() == ast::Expr::Kind::Name || names_var(l->value, var)));
        if (s.kind() == ast::Stmt::Kind::LocalFn && names_var(s, var)) {
            ok = false;
            return;
        }
        ast::for_each_child(
            s, [&](const ast::Expr& x) { return expr(x, var), !ok; }, [&](const ast::Stmt& x) { return stmt(x, var), !ok; });
    }
};

}  // namespace

bool with_in_place(Lower& lw, const ast::Stmt::With& w, const Ty& e, std::vector<int64_t>& pre) {
    if (lw.opts.off("withlog")) return false;
    if (!tag_in(e, {TyTag::List, TyTag::Struct}) && (e.tag != TyTag::Set || lw.opts.off("withset")) &&
        (e.tag != TyTag::Map || lw.opts.off("withmap")))
        return false;
    Calls calls;
    Body b{lw, w.var, e};
    b.calls = &calls;
    if (!b.block(w.body) || (b.pushes && b.list_words) || (b.pushes && b.pops)) return false;
    lw.with_copies.insert(lw.with_copies.end(), b.copies.begin(), b.copies.end());
    lw.with_walks.insert(lw.with_walks.end(), b.walks.begin(), b.walks.end());
    if (const auto* slots = e.tag == TyTag::Struct ? lw.structs.find(e.n) : nullptr)
        for (int64_t k = 0; k < (int64_t)slots->size(); ++k)
            if (b.pre.has((*slots)[k].first)) pre.push_back(k);
    for (const auto& [key, depth] : calls.passed.entries()) {
        (void)depth;
        if (lw.with_call_set.has(key)) continue;
        lw.with_call_set.add(key);
        lw.with_call_list.push_back(key);
    }
    return true;
}

int64_t with_call_mutex(Lower& lw, const std::string& key, const ast::Expr* recv, bool& path) {
    path = false;
    if (!recv) return -1;
    int64_t mx = with_log_mutex(lw, *recv);
    if (mx < 0) return -1;
    // A call through a path has a copy of its own; in such a copy `self` is
    // a record reached so too.
    const bool named = recv->kind() == ast::Expr::Kind::Name;
    const bool via = !named || (lw.with_call_path && mx == lw.with_call_mx);
    if (lw.with_call_set.has(via ? key + WITH_PATH_MARK : key)) {
        path = via;
        return mx;
    }
    // The block's walk took each method it calls on the storage: another
    // would store there unlogged. Through a path, one the walk took by
    // another rule (a measure) runs as it is.
    if (named && (via || lw.fn_decl.has(key)))
        lw.problems.push_back(Problem{RULE_BUILD, expr_pos(*recv), "internal error: `" + key + "` called on a `with` block's storage without its copy"});
    return -1;
}

void with_snap(Lower& lw, const ast::Expr& recv, int64_t map) {
    if (int64_t mx = with_log_mutex(lw, recv); mx >= 0) lw.call("rt.mutex_map_snap", {mx, map}, Ty::Unit());
}

// The copies of the methods blocks call on their storage: `self` is the
// storage, each store logged to the mutex given after the parameters, and
// what leaves it copied as in the block.
void gen_with_calls(Lower& lw) {
    while (lw.with_call_made < lw.with_call_list.size()) {
        std::string key = lw.with_call_list[lw.with_call_made++];
        // A copy for calls through a path logs every store of its own.
        const bool path = text::ends_with(key, WITH_PATH_MARK);
        if (path) key.resize(key.size() - std::string(WITH_PATH_MARK).size());
        const std::string name = key + (path ? WITH_PATH_SUFFIX : WITH_CALL_SUFFIX);
        const ast::FnDecl* f = lw.fn_decl.find(key);
        // A generic record's method: its instance, lowered under its binds.
        const auto* inst = f ? nullptr : lw.gen.inst_of.find(key);
        const GenFn* g = inst ? lw.gen.fns.find(inst->first) : nullptr;
        if (g) f = &g->decl;
        const Sig* sig = lw.sigs.find(key);
        if (!f || !sig) continue;
        Sig with = *sig;
        with.params.push_back(Ty::Int());
        lw.sigs.set(name, with);
        // Walked again for the reads it copies, in the declaration lowered.
        Ty root = sig->params[0];
        Calls calls;
        Body b{lw, SELF, root};
        b.calls = &calls;
        b.loops = 1;
        b.path = path;
        b.block(*f->body);
        std::optional<DeclCtx> ctx;
        if (g) ctx = enter_decl(lw, g->file, inst->second);
        else switch_file(lw, lw.fn_file.get_or(key, 0));
        size_t mark = lw.problems.size();
        std::string owner = g ? key.substr(0, key.rfind('.')) : f->owner ? prefix_name(f->owner->name, lw.prefix) : "";
        lw.with_call_copies = b.copies;
        lw.with_call_walks = b.walks;
        lw.with_call_next = true;
        lw.with_call_path = path;
        size_t before = lw.funcs.size();
        lw.lower_fn_as(*f, name, key, owner);
        lw.with_call_next = false;
        lw.with_call_path = false;
        lw.with_call_copies.clear();
        lw.with_call_walks.clear();
        bool made = lw.funcs.size() > before && lw.funcs.back().name == name;
        if (made) {
            // The method's own lowering reports its problems.
            lw.problems.resize(std::min(lw.problems.size(), mark));
            if (lw.problem_files.size() > lw.problems.size()) lw.problem_files.resize(lw.problems.size());
        } else if (lw.problems.size() == mark) {
            lw.problems.push_back(Problem{RULE_BUILD, f->pos, "internal error: `" + key + "` has no copy for `with` blocks"});
        }
        if (ctx) leave_decl(lw, *ctx);
        else switch_file(lw, 0);
    }
}

std::optional<std::vector<std::pair<std::string, bool>>> with_fields(Lower& lw, const ast::Stmt::With& w,
                                                                    const Ty& e) {
    if (lw.opts.off("withlog") || lw.opts.off("withfields") || e.tag != TyTag::Struct || is_uniq(lw, e))
        return std::nullopt;
    const auto* slots = lw.structs.find(e.n);
    if (!slots) return std::nullopt;
    Writes wr{lw, e, {}, {}, {}};
    for (const auto& s : w.body)
        wr.stmt(s, w.var);
    if (!wr.ok) return std::nullopt;
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& [name, ty] : *slots) {
        if (!wr.fields.has(name)) continue;
        // Values the block's copy of the whole record would share or can't
        // copy (an atomic, a handle, an enum's payload) keep that way.
        if (is_uniq(lw, ty) ||
            (!plain_word(lw, ty) && !tag_in(ty, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple})))
            return std::nullopt;
        // A list of lists, maps or sets whose elements only come and go
        // whole keeps the elements it had in the logged list.
        bool shallow = !wr.deep.has(name) && !wr.takes && ty.tag == TyTag::List &&
                       tag_in(ty.e(), {TyTag::List, TyTag::Map, TyTag::Set}) && !is_uniq(lw, ty.e());
        out.push_back({name, shallow});
    }
    return out;
}

void with_fields_enter(Lower& lw, int64_t mx, const Val& rec, const std::vector<std::pair<std::string, bool>>& fields) {
    const auto* slots = lw.structs.find(rec.ty.n);
    for (int64_t k = 0; k < (int64_t)slots->size(); ++k) {
        const auto& [name, ty] = (*slots)[k];
        auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& x) { return x.first == name; });
        if (f == fields.end()) continue;
        with_log_word(lw, mx, rec.id, 8 * k);
        if (plain_word(lw, ty)) continue;
        int64_t old = load(lw, rec.id, k, ty);
        int64_t fresh = f->second ? lw.call("rt.list_copy", {old, lw.konst(8, Ty::Int())}, ty) : copy_value(lw, Val{old, ty});
        if (fresh != old) store(lw, rec.id, k, fresh);
    }
}

int64_t with_log_mutex(Lower& lw, const ast::Expr& place) {
    if (lw.with_logs.empty()) return -1;
    const ast::Expr* x = &place;
    while (true) {
        if (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) x = &*m->recv;
        else if (const auto* i = std::get_if<ast::Expr::Index>(&x->v)) x = &*i->recv;
        else break;
    }
    const auto* n = std::get_if<ast::Expr::Name>(&x->v);
    if (!n) return -1;
    auto key = lw.lookup(n->name);
    if (!key) return -1;
    for (const auto& [k, mx] : lw.with_logs)
        if (k == *key) return mx;
    return -1;
}

int64_t with_field_log_mutex(Lower& lw, const ast::Expr& recv, const Ty& rec, int64_t k) {
    int64_t mx = with_log_mutex(lw, recv);
    if (mx < 0 || recv.kind() != ast::Expr::Kind::Name ||
        std::find(lw.with_pre_mx.begin(), lw.with_pre_mx.end(), mx) == lw.with_pre_mx.end())
        return mx;
    const auto* slots = lw.structs.find(rec.n);
    if (!slots || k < 0 || k >= (int64_t)slots->size()) return mx;
    const Ty& ty = (*slots)[(size_t)k].second;
    // Logged as the block began (withprelog).
    return plain_word(lw, ty) && !is_uniq(lw, ty) ? -1 : mx;
}

void with_log_word(Lower& lw, int64_t mx, int64_t obj, int64_t off) {
    lw.call("rt.mutex_log", {mx, obj, lw.konst(off, Ty::Int())}, Ty::Unit());
}

void log_list_length(Lower& lw, const ast::Expr& recv, int64_t list, const Ty& elem) {
    if (int64_t mx = with_log_mutex(lw, recv); mx >= 0)
        lw.call("rt.mutex_list_log",
                {mx, list, lw.konst(tag_in(elem, {TyTag::Str, TyTag::Bytes, TyTag::List, TyTag::Map, TyTag::Set}), Ty::Bool())},
                Ty::Unit());
}

void with_log_elem(Lower& lw, int64_t mx, int64_t list, int64_t i, const Ty& elem) {
    lw.call("rt.mutex_log_elem", {mx, list, i, lw.konst(elem.elem_bytes(), Ty::Int())}, Ty::Unit());
}

}  // namespace zyl::mir

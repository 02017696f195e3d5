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
// index of a list.
#include "ast/walk.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/enums.hpp"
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

bool mentions(const ast::Expr& e, const std::string& var);

bool mentions_stmt(const ast::Stmt& s, const std::string& var) {
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return mentions(x, var); },
        [&](const ast::Stmt& x) { return mentions_stmt(x, var); });
}

bool mentions(const ast::Expr& e, const std::string& var) {
    if (names(e, var)) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return mentions(x, var); },
        [&](const ast::Stmt& x) { return mentions_stmt(x, var); });
}

struct Body {
    Lower& lw;
    const std::string& var;
    const Ty& root;
    int loops = 0;
    // A push, a pop, and a store logged by an address in a list's storage.
    bool pushes = false, pops = false, list_words = false;

    // A map whose keys and values are plain words, when withmap is on.
    bool word_map(const std::optional<Ty>& t) {
        return t && t->tag == TyTag::Map && plain_word(lw, t->k()) && plain_word(lw, t->v()) &&
               !is_uniq(lw, t->v()) && !lw.opts.off("withmap");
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

    // The type of a path from var; none when a step isn't a struct's field
    // or a list's element, or an index isn't fine.
    std::optional<Ty> path_ty(const ast::Expr& e) {
        if (names(e, var)) return root;
        if (const auto* m = std::get_if<ast::Expr::Member>(&e.v)) {
            auto t = path_ty(*m->recv);
            if (!t || t->tag != TyTag::Struct) return std::nullopt;
            const auto* slots = lw.structs.find(t->n);
            if (!slots) return std::nullopt;
            for (const auto& [name, ty] : *slots)
                if (name == m->name) return ty;
            return std::nullopt;
        }
        if (const auto* i = std::get_if<ast::Expr::Index>(&e.v)) {
            auto t = path_ty(*i->recv);
            if ((word_map(t) || list_map(t)) && expr(*i->index)) return t->v();
            if (!t || t->tag != TyTag::List || !expr(*i->index)) return std::nullopt;
            return t->e();
        }
        return std::nullopt;
    }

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
            if (((a.mutable_ || a.moved) && mentions(a.value, var)) || !expr(a.value)) return false;
        return true;
    }

    bool expr(const ast::Expr& e) {
        if (rooted(e, var)) {
            auto t = path_ty(e);
            return t && plain_word(lw, *t);
        }
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && rooted(*m->recv, var)) {
            auto t = path_ty(*m->recv);
            // A set's `add` logs the key it brings in (rt.mutex_set_add).
            if (m->name == "add" && t && t->tag == TyTag::Set && plain_word(lw, t->e()) && !lw.opts.off("withset"))
                return args_ok(m->args);
            // A list's `push` logs its length (rt.mutex_list_log).
            if (m->name == "push" && t && t->tag == TyTag::List && plain_word(lw, t->e()) && !is_uniq(lw, t->e()) &&
                !lw.opts.off("withpush")) {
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
            // Measures that give no storage out.
            if (m->name != "len" && m->name != "is_empty" && m->name != "contains") return false;
            return t && args_ok(m->args);
        }
        if (const auto* c = std::get_if<ast::Expr::Call>(&e.v)) return expr(*c->callee) && args_ok(c->args);
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v)) return expr(*m->recv) && args_ok(m->args);
        // A closure keeps what it captures past the block.
        if (e.kind() == ast::Expr::Kind::Closure) return !mentions(e, var);
        return !ast::for_each_child(
            e, [&](const ast::Expr& x) { return !expr(x); }, [&](const ast::Stmt& x) { return !stmt(x); });
    }

    // A store the undo log takes: a plain word of a field or of a list's
    // element, outside every loop of the body, so the log stays as short as
    // the body's stores. A map's entry is logged by its key, in loops too
    // (rt.mutex_map_log).
    bool target(const ast::Expr& t) {
        if (const auto* i = std::get_if<ast::Expr::Index>(&t.v); i) {
            auto r = path_ty(*i->recv);
            if (word_map(r) || list_map(r)) return path_ty(t).has_value();
        }
        if (loops > 0) return false;
        std::optional<Ty> at;
        if (const auto* m = std::get_if<ast::Expr::Member>(&t.v)) {
            auto r = path_ty(*m->recv);
            if (!r || r->tag != TyTag::Struct) return false;
            at = path_ty(t);
        } else if (const auto* i = std::get_if<ast::Expr::Index>(&t.v)) {
            auto r = path_ty(*i->recv);
            if (!r || r->tag != TyTag::List) return false;
            at = path_ty(t);
        }
        if (!at || !plain_word(lw, *at) || is_uniq(lw, *at)) return false;
        list_words = list_words || under_list(t);
        return true;
    }

    bool block(const std::vector<ast::Stmt>& b) {
        for (const auto& s : b)
            if (!stmt(s)) return false;
        return true;
    }

    bool stmt(const ast::Stmt& s) {
        if (const auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) {
            if (rooted(*a->target, var)) return target(*a->target) && expr(a->value);
            return expr(*a->target) && expr(a->value);
        }
        if (const auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
            bool ok;
            if (rooted(*f->iter, var)) {
                auto t = path_ty(*f->iter);
                // A map's keys and values come out as words, a set's keys too.
                bool keyed = !f->is_par && (word_map(t) || (t && t->tag == TyTag::Set && plain_word(lw, t->e()) &&
                                                            !lw.opts.off("withset")));
                ok = !f->mutable_ && t && ((t->tag == TyTag::List && plain_word(lw, t->e())) || keyed);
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
        if (s.kind() == ast::Stmt::Kind::LocalFn) return !mentions_stmt(s, var);
        return !ast::for_each_child(
            s, [&](const ast::Expr& x) { return !expr(x); }, [&](const ast::Stmt& x) { return !stmt(x); });
    }
};

}  // namespace

bool with_in_place(Lower& lw, const ast::Stmt::With& w, const Ty& e) {
    if (lw.opts.off("withlog")) return false;
    if (!tag_in(e, {TyTag::List, TyTag::Struct}) && (e.tag != TyTag::Set || lw.opts.off("withset")) &&
        (e.tag != TyTag::Map || lw.opts.off("withmap")))
        return false;
    Body b{lw, w.var, e};
    return b.block(w.body) && !(b.pushes && b.list_words) && !(b.pushes && b.pops);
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

void with_log_word(Lower& lw, int64_t mx, int64_t obj, int64_t off) {
    lw.call("rt.mutex_log", {mx, obj, lw.konst(off, Ty::Int())}, Ty::Unit());
}

void log_list_length(Lower& lw, const ast::Expr& recv, int64_t list, const Ty& elem) {
    if (int64_t mx = with_log_mutex(lw, recv); mx >= 0)
        lw.call("rt.mutex_list_log", {mx, list, lw.konst(elem.tag == TyTag::Str, Ty::Bool())}, Ty::Unit());
}

void with_log_elem(Lower& lw, int64_t mx, int64_t list, int64_t i, const Ty& elem) {
    lw.call("rt.mutex_log_elem", {mx, list, i, lw.konst(elem.elem_bytes(), Ty::Int())}, Ty::Unit());
}

}  // namespace zyl::mir

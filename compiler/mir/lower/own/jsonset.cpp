// `set` of a JSON object that one local alone holds (ZYL_OPT_OFF=jsonset).
// `Json.set` builds a new object from a copy of the member list, since
// whoever else holds the value must keep seeing what it held: n sets cost
// n^2/2 member copies. A binding `mut o := Json.Obj([...])` holds an object
// nobody else can reach until `o` is handed on, so while every statement
// of its block up to the last `o.set(k, v)` only reads `o` through methods
// that give back no part of the list (`get`, `to_text`, ...), those sets
// change the member list where it lies. Uses that could hand the object
// on (`b := o`, an argument, a `match`, a closure) may come only after the
// last set, when nothing changes it any more; an assignment to `o`, or any
// such use before, leaves every set of `o` the copying one.
#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using K = ast::Expr::Kind;

// The methods of Json that read the value and give back none of its
// member list (a member's value is an object of its own).
bool plain_read(const std::string& name) {
    static const OrderedSet reads{"get",    "at",     "str",     "num",      "bool",     "int",      "text",
                                  "flag",   "kind",   "to_text", "to_str",   "need",     "opt",      "as_str",
                                  "as_num", "as_bool", "as_int", "need_str", "need_num", "need_int", "need_bool"};
    return reads.has(name);
}

bool names(const ast::Expr& e, const std::string& var) {
    const auto* n = std::get_if<ast::Expr::Name>(&e.v);
    return n && n->name == var;
}

// `var.set(k, v)` with two plain arguments.
bool is_set(const ast::Expr& e, const std::string& var) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || m->name != "set" || !names(*m->recv, var) || m->args.size() != 2) return false;
    for (const auto& a : m->args)
        if (a.label || a.mutable_ || a.moved || a.param) return false;
    return true;
}

bool only_reads(const ast::Stmt& s, const std::string& var, int64_t depth);

// Whether every use of var in e is a set or a plain read, outside any
// closure or task.
bool only_reads(const ast::Expr& e, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    if (names(e, var)) return false;
    if (e.kind() == K::Closure) return !names_var(e, var);
    if (const auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Spawn) return !names_var(e, var);
    if (const auto* m = std::get_if<ast::Expr::Method>(&e.v); m && names(*m->recv, var)) {
        if (!is_set(e, var) && !plain_read(m->name)) return false;
        for (const auto& a : m->args)
            if (!only_reads(a.value, var, depth + 1)) return false;
        return true;
    }
    bool ok = true;
    ast::for_each_child(
        e, [&](const ast::Expr& x) { return !(ok = only_reads(x, var, depth + 1)); },
        [&](const ast::Stmt& x) { return !(ok = only_reads(x, var, depth + 1)); });
    return ok;
}

bool only_reads(const ast::Stmt& s, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return false;
    using S = ast::Stmt::Kind;
    // What runs at another time, or apart from the block's order.
    if (s.kind() == S::Defer || s.kind() == S::LocalFn || s.kind() == S::With || s.kind() == S::Select ||
        s.kind() == S::Handle)
        return !names_var(s, var);
    bool ok = true;
    ast::for_each_child(
        s, [&](const ast::Expr& x) { return !(ok = only_reads(x, var, depth + 1)); },
        [&](const ast::Stmt& x) { return !(ok = only_reads(x, var, depth + 1)); });
    return ok;
}

bool has_set(const ast::Stmt& s, const std::string& var, int64_t depth);

bool has_set(const ast::Expr& e, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit() || is_set(e, var)) return true;
    return ast::for_each_child(
        e, [&](const ast::Expr& x) { return has_set(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return has_set(x, var, depth + 1); });
}

bool has_set(const ast::Stmt& s, const std::string& var, int64_t depth) {
    if (depth > lower_depth_limit()) return true;
    return ast::for_each_child(
        s, [&](const ast::Expr& x) { return has_set(x, var, depth + 1); },
        [&](const ast::Stmt& x) { return has_set(x, var, depth + 1); });
}

// `Json.Obj([...])`: a new object around a new list.
bool new_object(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || m->name != "Obj" || !names(*m->recv, "Json") || lw.lookup("Json") || m->args.size() != 1) return false;
    const auto& a = m->args[0];
    return !a.label && !a.mutable_ && !a.moved && a.value.kind() == K::ListLit;
}

}  // namespace

void note_json_owner(Lower& lw, const std::vector<ast::Stmt>& body, size_t at) {
    lw.json_own_let = nullptr;
    if (lw.opts.off("jsonset") || lw.in_rt || !lw.lazy_enums.has("Json") || !lw.sigs.has("json_members_set"))
        return;
    const auto* l = std::get_if<ast::Stmt::Let>(&body[at].v);
    if (!l || !l->mutable_ || l->otherwise || !new_object(lw, l->value)) return;
    size_t last = at;
    for (size_t j = at + 1; j < body.size(); j++)
        if (has_set(body[j], l->name, 0)) last = j;
    if (last == at) return;
    for (size_t j = at + 1; j <= last; j++)
        if (!only_reads(body[j], l->name, 0)) return;
    lw.json_own_let = l;
}

void json_owner_declared(Lower& lw, const ast::Stmt::Let& s, const std::string& key) {
    if (lw.json_own_let == &s) lw.json_owned.add(lw.fn_name + "|" + key);
    lw.json_own_let = nullptr;
}

OptVal json_set_owned(Lower& lw, const ast::Expr& recv, const Val& r, const std::vector<ast::Arg>& args) {
    if (lw.json_owned.size() == 0 || r.ty.tag != TyTag::Enum || r.ty.n != "Json" || recv.kind() != K::Name ||
        args.size() != 2)
        return std::nullopt;
    auto key = lw.lookup(std::get<ast::Expr::Name>(recv.v).name);
    const Sig* sig = lw.sigs.find("json_members_set");
    if (!key || !lw.json_owned.has(lw.fn_name + "|" + *key) || !sig || sig->params.size() != 3 ||
        sig->params[0].tag != TyTag::List)
        return std::nullopt;
    for (const auto& a : args)
        if (a.label || a.mutable_ || a.moved || a.param) return std::nullopt;
    Ids ids;
    for (size_t i = 0; i < 2; i++) {
        const Ty& p = sig->params[i + 1];
        auto v = lw.lower_value(args[i].value, p);
        if (!v) return OptVal{};
        ids.push_back(lw.convert(*v, p, expr_pos(args[i].value)));
    }
    // The object is its tag and its members; a `mut` list travels as its
    // header, which the callee grows where it lies.
    int64_t list = lw.emit(packed(-1, Opcode::Load, {r.id}, 8, 0.0, "", -1), sig->params[0]);
    lw.call("json_members_set", {list, ids[0], ids[1]}, Ty::Unit());
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir

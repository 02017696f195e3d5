// The list methods that read a list (`is_empty`, `join`, `get`, `concat`),
// the routing of the rest, the lists built from a list (`chunks`,
// `windows`, `flatten`), and the reads that need a way out when there is no
// element: the `pop` statement and `else` after a read that may find none.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

bool deep_elem(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Struct, TyTag::Tuple, TyTag::Any});
}

const ast::Expr::Method* method_call(const ast::Expr& e, std::initializer_list<const char*> names) {
    if (e.kind() != ast::Expr::Kind::Method) return nullptr;
    const auto& m = std::get<ast::Expr::Method>(e.v);
    for (const char* n : names)
        if (m.name == n) return &m;
    return nullptr;
}

}  // namespace

// The wanted type of argument k of a list method.
std::optional<Ty> list_arg_want(const Ty& list, const std::string& name, size_t k) {
    const Ty& e = list.e();
    if (name == "push" || name == "contains" || name == "index_of" || (name == "insert" && k == 1)) return e;
    if (name == "extend" || name == "concat") return list;
    if (name == "join") return Ty::Str();
    return Ty::Int();
}

OptVal Lower::list_method_more(const Ty& e, const Val& r, const std::string& name, const ast::Pos& pos,
                               const std::vector<Val>& vs, const std::vector<ast::Arg>& written) {
    if (name == "is_empty" && vs.empty())
        return Val{op(Opcode::Eq, {op(Opcode::Len, {r.id}, Ty::Int()), konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    if (name == "join" && vs.size() == 1 && vs[0].ty.tag == TyTag::Str) {
        if (e.tag == TyTag::Str) return Val{call("rt.list_join", {r.id, vs[0].id}, Ty::Str()), Ty::Str()};
        if (e.tag == TyTag::Char) return Val{call("rt.list_join_chars", {r.id, vs[0].id}, Ty::Str()), Ty::Str()};
        int64_t kind = e.tag == TyTag::Int ? 0 : e.tag == TyTag::Float ? 1 : e.tag == TyTag::Bool ? 2 : -1;
        if (kind >= 0)
            return Val{call("rt.list_join_text", {r.id, vs[0].id, konst(kind, Ty::Int())}, Ty::Str()), Ty::Str()};
    }
    if (name == "get" && vs.size() == 1) {
        int64_t i = convert(vs[0], Ty::Int(), pos);
        int64_t n = op(Opcode::Len, {r.id}, Ty::Int());
        int64_t low = op(Opcode::Le, {konst(0, Ty::Int()), i}, Ty::Bool());
        int64_t high = op(Opcode::Lt, {i, n}, Ty::Bool());
        // Both tests are plain comparisons, so both may run before the read.
        return opt_at(r, op(Opcode::Select, {low, high, konst(0, Ty::Bool())}, Ty::Bool()), i, e, false, pos);
    }
    if (name == "concat" && vs.size() == 1) {
        if (!same_ty(vs[0].ty, r.ty))
            return unsupported(pos, "`.concat()` of a `" + vs[0].ty.name() + "` onto a `" + r.ty.name() + "`");
        int64_t c = call("rt.list_copy", {r.id, width_of(e)}, r.ty);
        int64_t ys = copy_if_place(written[0].value, vs[0]);
        call("rt.list_extend", {c, ys, width_of(e)}, Ty::Unit());
        return Val{c, r.ty};
    }
    if (is_list_edit(name)) return lower_list_edit(r, e, name, pos, written, vs);
    return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

OptVal Lower::lower_list_build(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                               const std::vector<Val>& vs) {
    bool runs = name == "chunks" || name == "windows";
    if (vs.size() != (runs ? 1u : 0u)) return unsupported(pos, "`." + name + "()` with these arguments");
    if (runs) {
        int64_t n = convert(vs[0], Ty::Int(), pos);
        int64_t fail = new_block();
        check(op(Opcode::Le, {konst(1, Ty::Int()), n}, Ty::Bool()), fail);
        int64_t pass = cur;
        seal(fail);
        cur = fail;
        int64_t site = add_site(RULE_RUNS, SiteKind::Runs, name, pos);
        emit_void(packed(-1, Opcode::Trap, {n, n}, 19, 0.0, name, site));
        finish(unreachable_term());
        cur = pass;
        Ty want = Ty::List(r.ty);
        int64_t flag = konst(name == "windows" ? 1 : 0, Ty::Int());
        int64_t v = call("rt.list_runs", {r.id, n, flag, width_of(e)}, want);
        if (deep_elem(e)) v = copy_value(Val{v, want});
        return Val{v, want};
    }
    if (name == "flatten") {
        if (e.tag != TyTag::List) return unsupported(pos, "`.flatten()` on `" + r.ty.name() + "`");
        int64_t v = call("rt.list_flatten", {r.id, width_of(e.e())}, e);
        if (deep_elem(e.e())) v = copy_value(Val{v, e});
        return Val{v, e};
    }
    if (tag_in(e, {TyTag::Int, TyTag::Str, TyTag::Char, TyTag::Sized})) {
        // One runtime count over words; narrow unsigned elements widen exactly.
        Ty mt = Ty::Map(e, Ty::Int());
        return Val{call("rt.map_counts", {kind_val(e), widen_list(r, e)}, mt), mt};
    }
    return counts_loop(r, e, pos);
}

// `counts` of other key types: `for x in s: m[x] += 1`, lowered as source
// code, so each key hashes and compares as the map's own keys do.
OptVal Lower::counts_loop(const Val& r, const Ty& e, const ast::Pos& pos) {
    if (!is_key_type(e) && e.tag != TyTag::Bool) return unsupported(pos, "`.counts()` on `" + r.ty.name() + "`");
    Ty mt = Ty::Map(e, Ty::Int());
    nvars++;
    std::string tag = "#cnt" + std::to_string(nvars);
    std::string s = tag + "s", m = tag + "m", x = tag + "x";
    auto name = [&](const std::string& n) { return ast::Expr{ast::Expr::Name{n, pos}}; };
    push_scope();
    declare(s, r.ty, r.id);
    declare(m, mt, new_table(mt));
    ast::Expr slot{ast::Expr::Index{name(m), name(x), pos}};
    ast::Stmt add{ast::Stmt::Assign{slot, ast::BinOp::Add, ast::Expr{ast::Expr::Int{"1", pos}}, pos}};
    lower_stmt(ast::Stmt{ast::Stmt::For{false, x, pos, false, name(s), {add}, pos}});
    auto v = lower_value(name(m), mt);
    pop_scope();
    return v;
}

// `xs.pop()` as a statement: the last element goes, an empty list stays.
bool Lower::lower_pop_stmt(const ast::Expr& e) {
    const auto* m = method_call(e, {"pop"});
    if (!m || !m->args.empty()) return false;
    if (struct_key_of(*m->recv)) return false;
    if (auto t = place_ty(*m->recv); !t || t->tag != TyTag::List) return false;
    auto l = lower_value(*m->recv, std::nullopt);
    if (!l) return true;
    int64_t n = op(Opcode::Len, {l->id}, Ty::Int());
    int64_t drop = new_block(), next = new_block();
    branch(op(Opcode::Lt, {konst(0, Ty::Int()), n}, Ty::Bool()), drop, {}, next, {});
    seal(drop);
    cur = drop;
    call("rt.list_drop_last", {l->id}, Ty::Unit());
    jump(next, {});
    seal(next);
    cur = next;
    return true;
}

// `else` after a list read that may find nothing (`pop`, `first`, `last`,
// `min`, `max`, `index_of`, `get`): the read's optional is opened, or the
// else part runs. The receiver is evaluated once, by the read itself.
bool Lower::list_or_else(const ast::Expr& value, const ast::Else& els, const ast::Pos& pos, OptVal& out) {
    if (!method_call(value, {"pop", "first", "last", "min", "max", "index_of", "get"})) return false;
    const auto& m = std::get<ast::Expr::Method>(value.v);
    if (struct_key_of(*m.recv) || is_module_expr(*m.recv)) return false;
    if (auto t = place_ty(*m.recv); t && t->tag != TyTag::List) return false;
    out = std::nullopt;
    auto o = lower_value(value, std::nullopt);
    if (!o) return true;
    if (o->ty.tag != TyTag::Opt) {
        out = unsupported(pos, "`." + m.name + "() else` on a `" + o->ty.name() + "`");
        return true;
    }
    const Ty& t = o->ty.t();
    int64_t join = new_block();
    int64_t p = new_value(t, "");
    blocks[join].params.push_back(p);
    int64_t yes = new_block(), no = new_block();
    branch(op(Opcode::Ne, {o->id, konst(0, o->ty)}, Ty::Bool()), yes, {}, no, {});
    seal(yes);
    seal(no);
    cur = yes;
    jump(join, {unwrap_word(*o)});
    cur = no;
    else_part(els, t, join, pos);
    seal(join);
    cur = join;
    out = Val{p, t};
    return true;
}

}  // namespace zyl::mir

// Generic code, lowered by instantiation: generic functions and the
// methods of generic types are set aside when declared; a use with concrete
// type arguments makes one instance per distinct list of them, named by the
// generic's key and the type names in brackets ("Pair[int, str]"), whose
// body is lowered later in the same round.
#include "host/text.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

std::vector<std::string> generic_names(const std::vector<ast::GenericParam>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps)
        out.push_back(p.name);
    return out;
}

std::string instance_key(const std::string& g, const std::vector<Ty>& tys) {
    std::vector<std::string> names;
    for (const auto& t : tys)
        names.push_back(t.name());
    return g + "[" + text::join(names, ", ") + "]";
}

// A generic that uses itself with ever larger type arguments would make
// instances without end; past this nesting of brackets it is refused.
constexpr int64_t MAX_TYPE_NESTING = 24;

bool too_nested(const std::string& key) {
    int64_t depth = 0;
    int64_t most = 0;
    for (char c : key) {
        if (c == '[') most = std::max(most, ++depth);
        if (c == ']') depth--;
    }
    return most > MAX_TYPE_NESTING;
}

bool builtin_owner(const std::string& n) {
    return n == "int" || n == "float" || n == "bool" || n == "str" || n == "char" || n == "List";
}

}  // namespace

// ---- Tables ----

// The functions a program declares: top-level ones, then per impl its own
// methods and the trait defaults it doesn't override, owned by the impl's type.
FnList program_fns(const ast::Program& prog) {
    FnList out;
    auto owned_by = [&](const ast::FnDecl& f, const ast::Owner& owner) {
        if (f.owner && *f.owner == owner) return &f;
        ast::FnDecl& copy = out.copies.emplace_back(f);
        copy.owner = owner;
        return static_cast<const ast::FnDecl*>(&copy);
    };
    for (const auto& f : prog.fns)
        if (f.within.kind() == ast::Within::Kind::TopLevel) out.items.push_back(&f);
    for (const auto& im : prog.impls) {
        OrderedSet defined;
        for (int64_t m : im.methods) {
            defined.add(prog.fns[m].name);
            out.items.push_back(owned_by(prog.fns[m], im.target));
        }
        for (const auto& t : prog.traits) {
            if (t.name != im.trait_name) continue;
            for (int64_t m : t.methods) {
                const ast::FnDecl& f = prog.fns[m];
                if (!f.body || defined.has(f.name)) continue;
                out.items.push_back(owned_by(f, im.target));
            }
        }
    }
    return out;
}

void declare_generic_types(Lower& lw, const ast::Program& prog) {
    for (const auto& t : prog.traits)
        lw.trait_keys.add(lw.prefix + t.name);
    for (const auto& s : prog.structs)
        if (!s.generics.empty()) lw.gen.types.set(lw.prefix + s.name, GenType{generic_names(s.generics), lw.file, s, {}});
    for (const auto& e : prog.enums)
        if (!e.generics.empty()) lw.gen.types.set(lw.prefix + e.name, GenType{generic_names(e.generics), lw.file, {}, e});
}

bool declare_generic_fn(Lower& lw, const ast::FnDecl& f) { return declare_generic(lw, f, lw.prefix); }

bool declare_generic(Lower& lw, const ast::FnDecl& f, const std::string& pfx) {
    if (pfx == "rt.") return false;
    if (f.owner) {
        if (lw.gen.types.has(pfx + f.owner->name)) {
            lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
            return true;
        }
        if (f.owner->name == "List" && f.owner->params && f.owner->params->size() == 1 && f.generics.empty()) {
            // A method of every list, `fn List[T].sum(self) T`.
            lw.gen.fns.set("List." + f.name, GenFn{f, lw.file});
            return true;
        }
        if (f.generics.empty()) return false;
        if (builtin_owner(f.owner->name)) {
            lw.problem(f.pos, "`" + f.owner->name + "." + f.name + "`: generic methods aren't in the native subset yet");
            return true;
        }
        lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
        return true;
    }
    if (f.generics.empty()) return false;
    lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
    note_generic_errs(lw, f, decl_key(f, pfx));
    return true;
}

namespace {

// A type written in another module, named by its full key: the importing
// program's own names can't capture it.
ast::TypeRef qualify_ty(const ast::TypeRef& t, const OrderedSet& tys, const std::string& alias) {
    ast::TypeRef q = t;
    if (t.shape.kind() == ast::TypeShape::Kind::Named) {
        auto n = std::get<ast::TypeShape::Named>(t.shape.v);
        if (tys.has(n.name)) n.name = alias + "." + n.name;
        for (auto& a : n.args)
            a = qualify_ty(a, tys, alias);
        q.shape.v = n;
    } else if (t.shape.kind() == ast::TypeShape::Kind::Optional) {
        auto o = std::get<ast::TypeShape::Optional>(t.shape.v);
        o.inner = Box<ast::TypeRef>(qualify_ty(*o.inner, tys, alias));
        q.shape.v = o;
    }
    return q;
}

}  // namespace

// An impl of a trait declared in another module gets that trait's default
// methods, with the types they name qualified by the module's alias.
// Only the impls of source k grow, and the methods read from another
// source are its trait declarations, which never change: one pass in place.
void share_trait_defaults(std::vector<Source>& srcs) {
    for (size_t k = 0; k < srcs.size(); k++) {
        ast::Program& prog = srcs[k].prog;
        for (auto& im : prog.impls) {
            auto parts = text::split(im.trait_name, ".");
            const std::string& tname = parts.back();
            bool own = false;
            for (const auto& t : prog.traits)
                own = own || t.name == tname;
            if (own) continue;
            OrderedSet defined;
            for (int64_t m : im.methods)
                defined.add(prog.fns[m].name);
            for (size_t j = 0; j < srcs.size(); j++) {
                if (j == k) continue;
                const ast::Program& other = srcs[j].prog;
                std::string alias = srcs[j].module;
                OrderedSet tys;
                for (const auto& s : other.structs)
                    tys.add(s.name);
                for (const auto& e : other.enums)
                    tys.add(e.name);
                for (const auto& t : other.traits) {
                    if (t.name != tname) continue;
                    for (int64_t m : t.methods) {
                        if (!other.fns[m].body || defined.has(other.fns[m].name)) continue;
                        ast::FnDecl f = other.fns[m];
                        defined.add(f.name);
                        for (auto& p : f.params)
                            p.ty = qualify_ty(p.ty, tys, alias);
                        if (f.ret) f.ret = qualify_ty(*f.ret, tys, alias);
                        prog.fns.push_back(f);
                        im.methods.push_back((int64_t)prog.fns.size() - 1);
                    }
                }
            }
        }
    }
}

std::optional<std::string> generic_type_key(Lower& lw, const std::string& name) {
    std::string cand = lw.prefix + name;
    auto parts = text::split(name, ".");
    if (parts.size() >= 2) {
        const std::string* m = lw.aliases.find(parts[0]);
        if (!m) return std::nullopt;
        cand = *m + "." + name.substr(parts[0].size() + 1);
    }
    if (lw.gen.types.has(cand)) return cand;
    // The prelude's generic types (`Seq`, `Deque`, ...) have no module
    // prefix: every module names them as the root does.
    if (parts.size() < 2 && lw.gen.types.has(name)) return name;
    return std::nullopt;
}

std::optional<std::string> generic_fn_key(Lower& lw, const std::string& name) {
    if (lw.lookup(name)) return std::nullopt;
    auto parts = text::split(name, ".");
    if (parts.size() >= 2) {
        const std::string* m = lw.aliases.find(parts[0]);
        if (!m) return std::nullopt;
        std::string cand = *m + "." + name.substr(parts[0].size() + 1);
        if (lw.gen.fns.has(cand)) return cand;
        return std::nullopt;
    }
    if (!lw.self_ty.empty() && lw.sigs.has(lw.self_ty + "." + name)) return std::nullopt;
    if (lw.gen.fns.has(lw.prefix + name) && !lw.gen.fns.find(lw.prefix + name)->decl.owner) return lw.prefix + name;
    return std::nullopt;
}

std::optional<Ty> generic_type(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args) {
    if (args.empty()) {
        if (const Ty* t = lw.gen.tsubst.find(name)) return *t;
        return std::nullopt;
    }
    auto g = generic_type_key(lw, name);
    if (!g) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& a : args) {
        auto t = lw.type_of(a);
        if (!t) return std::nullopt;
        tys.push_back(*t);
    }
    return instance_type(lw, *g, tys);
}

std::optional<std::string> generic_base(Lower& lw, const std::string& key) {
    const std::string* g = lw.gen.bases.find(key);
    if (!g) return std::nullopt;
    return *g;
}

std::vector<Ty> generic_args(Lower& lw, const std::string& key) { return lw.gen.targs.get_or(key, {}); }

std::optional<Ty> instance_type(Lower& lw, const std::string& g, const std::vector<Ty>& tys) {
    const GenType* found = lw.gen.types.find(g);
    if (!found || found->params.size() != tys.size()) return std::nullopt;
    GenType gt = *found;
    std::string key = instance_key(g, tys);
    if (lw.structs.has(key)) return Ty::Struct(key);
    if (lw.enums.has(key)) return Ty::Enum(key);
    if (too_nested(key)) {
        if (!lw.failed.has(g)) lw.problem(gt.sdecl ? gt.sdecl->pos : gt.edecl->pos,
                                    "`" + g + "` needs ever deeper type arguments of itself");
        lw.failed.add(g);
        return std::nullopt;
    }
    lw.gen.bases.set(key, g);
    lw.gen.targs.set(key, tys);
    Binds binds;
    for (size_t k = 0; k < tys.size(); k++)
        binds.set(gt.params[k], tys[k]);
    DeclCtx ctx = enter_decl(lw, gt.file, binds);
    auto field_ty = [&](const ast::Field& f) {
        auto t = lw.type_of(f.ty);
        if (t) return *t;
        lw.problem(f.pos, "field `" + f.name + "`: its type isn't in the native subset yet");
        return Ty::Unknown();
    };
    if (gt.sdecl) {
        // Entered first, so that a field naming the instance itself finds it.
        lw.structs.set(key, {});
        std::vector<std::pair<std::string, Ty>> slots;
        std::vector<std::optional<ast::Expr>> defaults;
        bool any_default = false;
        for (const auto& f : gt.sdecl->fields) {
            slots.push_back({f.name, field_ty(f)});
            defaults.push_back(std::optional<ast::Expr>(f.default_));
            any_default = any_default || f.default_.has_value();
        }
        lw.structs.set(key, slots);
        if (any_default) lw.field_defaults.set(key, defaults);
        if (gt.sdecl->is_unique) lw.uniq_types.add(key);
        if (!gt.sdecl->invariants.empty()) {
            lw.invariants.set(key, gt.sdecl->invariants);
            lw.inv_file.set(key, gt.file);
        }
    } else {
        lw.enums.set(key, {});
        std::vector<Case> cases;
        for (const auto& v : gt.edecl->variants) {
            Case c{v.name, {}};
            for (const auto& f : v.fields)
                c.fields.push_back(Slot{f.name, field_ty(f)});
            cases.push_back(c);
        }
        lw.enums.set(key, cases);
        if (gt.edecl->is_unique) lw.uniq_types.add(key);
    }
    leave_decl(lw, ctx);
    if (lw.structs.has(key)) return Ty::Struct(key);
    return Ty::Enum(key);
}

// ---- Calls of generic functions ----

bool is_generic_callee(Lower& lw, const ast::Expr& callee) {
    std::string name;
    if (callee.kind() == ast::Expr::Kind::Name) name = std::get<ast::Expr::Name>(callee.v).name;
    else if (callee.kind() == ast::Expr::Kind::TypeArgs) name = std::get<ast::Expr::TypeArgs>(callee.v).name;
    else if (callee.kind() == ast::Expr::Kind::Member) name = path_of(callee).value_or("");
    if (name.empty()) return false;
    if (generic_fn_key(lw, name)) return true;
    return !lw.lookup(name) && generic_type_key(lw, name).has_value();
}

OptVal lower_generic_callee(Lower& lw, const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                                   const std::optional<Ty>& want) {
    std::string name;
    std::vector<ast::TypeRef> targs;
    ast::Pos at = pos;
    if (callee.kind() == ast::Expr::Kind::Name) {
        const auto& n = std::get<ast::Expr::Name>(callee.v);
        name = n.name;
        at = n.pos;
    } else if (callee.kind() == ast::Expr::Kind::TypeArgs) {
        const auto& ta = std::get<ast::Expr::TypeArgs>(callee.v);
        name = ta.name;
        targs = ta.args;
        at = ta.pos;
    } else if (auto p = path_of(callee)) {
        name = *p;
        at = std::get<ast::Expr::Member>(callee.v).name_pos;
    } else {
        return lw.unsupported(pos, "this call");
    }
    if (auto g = generic_fn_key(lw, name)) return generic_call(lw, *g, name, targs, args, at, want);
    if (auto g = generic_type_key(lw, name)) return generic_struct(lw, *g, targs, args, at, want);
    return lw.unsupported(pos, "this call");
}

namespace {

// The arguments converted to the instance's parameter types; a `mut`
// argument of a cell parameter travels in a fresh cell.
Ids generic_arg_ids(Lower& lw, const std::vector<ast::Arg>& args, const std::vector<Val>& vs,
                    const std::vector<Ty>& params, size_t skip, std::vector<Cell>& cells) {
    Ids ids;
    for (size_t k = 0; k < vs.size(); k++) {
        ast::Pos at = expr_pos(args[k].value);
        const Ty& pt = params[k + skip];
        auto t = cell_ty(pt);
        if (t && args[k].mutable_) {
            Cell c;
            if (args[k].value.kind() == ast::Expr::Kind::Name)
                c.key = lw.lookup(std::get<ast::Expr::Name>(args[k].value.v).name).value_or("");
            if (c.key.empty()) c.place = args[k].value;
            c.cell = new_cell(lw, lw.convert(vs[k], *t, at));
            c.ty = *t;
            c.pos = at;
            cells.push_back(c);
            ids.push_back(c.cell);
            continue;
        }
        ids.push_back(lw.convert(vs[k], pt, at));
    }
    return ids;
}

}  // namespace

OptVal generic_call(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                           const std::vector<ast::Arg>& args, const ast::Pos& at, const std::optional<Ty>& want) {
    GenFn gf = *lw.gen.fns.find(g);
    const ast::FnDecl& f = gf.decl;
    auto params = generic_names(f.generics);
    auto binds = explicit_binds(lw, params, targs, at);
    if (!binds) return std::nullopt;
    // Labels dropped and defaults filled in, as for any declared function.
    if (auto ordered = order_by_params(args, f.params)) return generic_call(lw, g, name, targs, *ordered, at, want);
    if (args.size() != f.params.size()) return lw.unsupported(at, "this call");
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(at, "labelled arguments");
        const ast::TypeRef& pt = f.params[k].ty;
        auto w = decl_type(lw, pt, *binds, params, gf.file);
        if (!w) w = partial_fn_want(lw, pt, *binds, params, gf.file);
        auto v = lw.lower_value(args[k].value, w);
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, params, *binds);
        if (is_shared_ty(v->ty) && overlaps_mut(args, k)) v->id = copy_value(lw, *v);
        vs.push_back(*v);
    }
    check_mut_overlap(lw, args, at);
    if (f.ret && want && !want->is_unit()) unify(lw, *f.ret, *want, params, *binds);
    if (!binds_complete(lw, params, *binds, name, at)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : params)
        tys.push_back(*binds->find(p));
    std::string key = instance_key(g, tys);
    auto sig = instance_sig(lw, key, f, *binds, "", gf.file);
    if (!sig) return std::nullopt;
    lw.gen.inst_of.set(key, {g, *binds});
    if (const Ty* e = lw.call_errs.find(key)) lw.call_errs.set(g, *e);
    std::vector<Cell> cells;
    Ids ids = generic_arg_ids(lw, args, vs, sig->params, 0, cells);
    // The clauses of a generic function hold for every instance.
    check_requires(lw, key, ids, at);
    int64_t r = lw.call_direct(key, ids, sig->ret, at, name);
    cells_back(lw, cells);
    if (sig->ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig->ret};
}

std::optional<Sig> instance_sig(Lower& lw, const std::string& key, const ast::FnDecl& decl, const Binds& binds,
                                       const std::string& self, int64_t f) {
    if (const Sig* s = lw.sigs.find(key)) return *s;
    if (lw.failed.has(key)) {
        lw.broken = true;
        return std::nullopt;
    }
    if (too_nested(key)) {
        lw.problem(decl.pos, "`" + decl.name + "` needs ever deeper type arguments of itself");
        lw.failed.add(key);
        return std::nullopt;
    }
    std::vector<Ty> params;
    std::string saved_self = lw.self_ty;
    if (!self.empty()) lw.self_ty = self;
    if (!self.empty() && decl.receiver) params.push_back(receiver_ty(lw, decl, self));
    bool ok = true;
    for (const auto& p : decl.params) {
        auto t = decl_type(lw, p.ty, binds, {}, f);
        if (!t) {
            lw.problem(p.pos, "parameter `" + p.name + "`: its type isn't in the native subset yet");
            ok = false;
            break;
        }
        auto c = cell_of(*t);
        params.push_back(p.mutable_ && c ? *c : *t);
    }
    Ty result = Ty::Unit();
    bool fallible = decl.ret && decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
    if (ok && decl.ret) {
        auto t = fallible ? instance_ok_ty(lw, *decl.ret, binds, f) : decl_type(lw, *decl.ret, binds, {}, f);
        if (!t) {
            lw.problem(decl.ret->pos, "`" + decl.name + "`: its result type isn't in the native subset yet");
            ok = false;
        } else {
            result = *t;
        }
    }
    lw.self_ty = saved_self;
    if (!ok) {
        lw.failed.add(key);
        return std::nullopt;
    }
    if (fallible) {
        DeclCtx ctx = enter_decl(lw, f, binds);
        lw.call_errs.set(key, error_ty_of(lw, *decl.ret));
        leave_decl(lw, ctx);
    }
    Sig sig{params, result, fallible};
    lw.sigs.set(key, sig);
    lw.gen.queue.push_back(Instance{key, decl, binds, self, f});
    return sig;
}

// The success type of an instance's `T ! E` result: none written, or an
// error type written alone (`! E`), is no value.
std::optional<Ty> instance_ok_ty(Lower& lw, const ast::TypeRef& r, const Binds& binds, int64_t file) {
    DeclCtx ctx = enter_decl(lw, file, binds);
    auto t = ok_ty_of(lw, r);
    leave_decl(lw, ctx);
    return t;
}

bool decl_fails(Lower& lw, const std::string& key) {
    const GenFn* g = lw.gen.fns.find(key);
    return g && g->decl.ret && g->decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
}

// Instances queued while a body is lowered join the same queue, last
// queued first; each is queued once, when its signature is made.
void gen_instances(Lower& lw) {
    while (!lw.gen.queue.empty()) {
        Instance inst = lw.gen.queue.back();
        lw.gen.queue.pop_back();
        DeclCtx ctx = enter_decl(lw, inst.file, inst.binds);
        lw.lower_fn_as(inst.decl, inst.key, inst.key, inst.self_ty);
        leave_decl(lw, ctx);
    }
}

// ---- Generic structs, enums and their members ----

OptVal generic_struct(Lower& lw, const std::string& g, const std::vector<ast::TypeRef>& targs,
                             const std::vector<ast::Arg>& args, const ast::Pos& pos, const std::optional<Ty>& want) {
    GenType gt = *lw.gen.types.find(g);
    if (!gt.sdecl) return lw.unsupported(pos, "this call");
    const ast::StructDecl& s = *gt.sdecl;
    auto binds = explicit_binds(lw, gt.params, targs, pos);
    if (!binds) return std::nullopt;
    binds_from_want(lw, g, gt.params, want, *binds);
    bool defaults = false;
    for (const auto& f : s.fields)
        defaults = defaults || f.default_.has_value();
    if (args.size() != s.fields.size() && !defaults)
        return lw.unsupported(pos, "`" + s.name + "(...)` without every field");
    // Labels name their fields; the other arguments fill the free fields in order.
    std::vector<int64_t> at(args.size(), -1);
    std::vector<bool> taken(s.fields.size(), false);
    for (size_t k = 0; k < args.size(); k++)
        if (args[k].label)
            for (size_t j = 0; j < s.fields.size(); j++)
                if (s.fields[j].name == args[k].label->name && !taken[j]) {
                    at[k] = (int64_t)j;
                    taken[j] = true;
                }
    size_t next = 0;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) continue;
        while (next < taken.size() && taken[next])
            next++;
        if (next < taken.size()) {
            at[k] = (int64_t)next;
            taken[next] = true;
        }
    }
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (at[k] < 0) {
            if (args[k].label)
                return lw.unsupported(args[k].label->pos, "field `" + args[k].label->name + "` of `" + s.name + "`");
            return lw.unsupported(expr_pos(args[k].value), "too many arguments for `" + s.name + "(...)`");
        }
        const ast::TypeRef& ft = s.fields[at[k]].ty;
        auto v = lw.lower_value(args[k].value, decl_type(lw, ft, *binds, gt.params, gt.file));
        if (!v) return std::nullopt;
        unify(lw, ft, v->ty, gt.params, *binds);
        vs.push_back(Val{lw.copy_if_place(args[k].value, *v), v->ty});
    }
    if (!binds_complete(lw, gt.params, *binds, s.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds->find(p));
    auto t = instance_type(lw, g, tys);
    if (!t || t->tag != TyTag::Struct) return lw.unsupported(pos, "this struct");
    auto slots = lw.structs.get_or(t->n, {});
    Ids ids(slots.size(), -1);
    for (size_t k = 0; k < args.size(); k++)
        ids[at[k]] = lw.convert(vs[k], slots[at[k]].second, expr_pos(args[k].value));
    if (!fill_defaults(lw, t->n, slots, ids)) return std::nullopt;
    for (size_t k = 0; k < slots.size(); k++)
        if (ids[k] == -1) {
            lw.problem(pos, "field `" + slots[k].first + "` of `" + s.name + "` is missing");
            return std::nullopt;
        }
    int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
    int64_t obj = lw.call("rt.obj_new", {size, lw.konst(RECORD_KIND, Ty::Int())}, *t);
    for (size_t k = 0; k < slots.size(); k++)
        store(lw, obj, (int64_t)k, ids[k]);
    check_invariants(lw, t->n, obj, pos, "", pos);
    return Val{obj, *t};
}

OptVal generic_variant(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>* given,
                              const ast::Pos& pos, const std::optional<Ty>& want) {
    GenType gt = *lw.gen.types.find(g);
    if (!gt.edecl) return lw.unsupported(pos, "this variant");
    const ast::EnumDecl& e = *gt.edecl;
    int64_t k = -1;
    for (size_t j = 0; j < e.variants.size(); j++)
        if (e.variants[j].name == name) k = (int64_t)j;
    if (k < 0) return lw.unsupported(pos, "`" + e.name + "` has no variant `" + name + "`");
    const auto& fields = e.variants[k].fields;
    Binds binds;
    binds_from_want(lw, g, gt.params, want, binds);
    std::vector<ast::Arg> none;
    const std::vector<ast::Arg>& args = given ? *given : none;
    if (args.size() != fields.size()) return lw.unsupported(pos, "`" + name + "(...)` without every field");
    std::vector<size_t> at;
    for (size_t i = 0; i < args.size(); i++) {
        size_t j = i;
        if (args[i].label) {
            j = fields.size();
            for (size_t f = 0; f < fields.size(); f++)
                if (fields[f].name == args[i].label->name) j = f;
            if (j == fields.size())
                return lw.unsupported(args[i].label->pos, "field `" + args[i].label->name + "` of `" + name + "`");
        }
        // Two arguments for one field would leave another field unset.
        if (std::find(at.begin(), at.end(), j) != at.end()) {
            lw.problem(args[i].label ? args[i].label->pos : expr_pos(args[i].value),
                       "field `" + fields[j].name + "` of `" + name + "` is given twice");
            return std::nullopt;
        }
        at.push_back(j);
    }
    // A bare variant of a generic enum (`Tree.Leaf`) tells nothing about
    // the type arguments: the other fields bind them first.
    std::vector<Val> vs(args.size());
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < args.size(); i++) {
            const ast::Expr& x = args[i].value;
            bool bare = x.kind() == ast::Expr::Kind::Member &&
                        generic_enum_ref(lw, *std::get<ast::Expr::Member>(x.v).recv).has_value();
            if (bare != (pass == 1)) continue;
            auto v = lw.lower_value(x, decl_type(lw, fields[at[i]].ty, binds, gt.params, gt.file));
            if (!v) return std::nullopt;
            unify(lw, fields[at[i]].ty, v->ty, gt.params, binds);
            vs[i] = Val{lw.copy_if_place(x, *v), v->ty};
        }
    if (!binds_complete(lw, gt.params, binds, e.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds.find(p));
    auto t = instance_type(lw, g, tys);
    if (!t || t->tag != TyTag::Enum) return lw.unsupported(pos, "this enum");
    VariantRef ref{t->n, k};
    if (fields.empty()) return new_variant(lw, ref, nullptr, pos);
    const auto cases = *lw.enums.find(t->n);
    Ids ids(fields.size(), -1);
    for (size_t i = 0; i < vs.size(); i++)
        ids[at[i]] = lw.convert(vs[i], cases[k].fields[at[i]].ty, expr_pos(args[i].value));
    return build_variant(lw, ref, ids);
}

std::optional<std::string> generic_enum_ref(Lower& lw, const ast::Expr& e) {
    std::string p;
    if (e.kind() == ast::Expr::Kind::TypeArgs) {
        p = std::get<ast::Expr::TypeArgs>(e.v).name;
    } else if (auto q = path_of(e)) {
        p = *q;
    } else {
        return std::nullopt;
    }
    if (lw.lookup(text::split(p, ".")[0])) return std::nullopt;
    auto g = generic_type_key(lw, p);
    if (!g || !lw.gen.types.find(*g)->edecl) return std::nullopt;
    return g;
}

// The owner's type parameters bound to an instance's type arguments; a
// method may write the owner with names of its own, bound by position.
Binds owner_binds(Lower& lw, const ast::FnDecl& f, const std::string& base, const std::string& inst) {
    std::vector<std::string> names = lw.gen.types.find(base)->params;
    if (f.owner && f.owner->params && f.owner->params->size() == names.size()) {
        names.clear();
        for (const auto& p : *f.owner->params)
            names.push_back(p.name);
    }
    const auto targs = lw.gen.targs.get_or(inst, {});
    Binds binds;
    for (size_t k = 0; k < names.size() && k < targs.size(); k++)
        binds.set(names[k], targs[k]);
    return binds;
}

// A method with type parameters of its own, on an instance of a generic
// type or on an ordinary owner: its own arguments name its instance,
// "Pair[int, str].map[str]".
OptVal generic_method_call(Lower& lw, const std::string& gk, const std::string& mkey, const Val& recv,
                                  const std::vector<ast::Arg>& args, const ast::Pos& pos, Binds binds) {
    GenFn gf = *lw.gen.fns.find(gk);
    const ast::FnDecl& f = gf.decl;
    auto mnames = generic_names(f.generics);
    if (args.size() != f.params.size())
        return lw.unsupported(pos, "calling `" + mkey + "` with " + std::to_string(args.size()) + " arguments instead of " +
                                    std::to_string(f.params.size()));
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(pos, "calling `" + mkey + "` with a labelled argument");
        const ast::TypeRef& pt = f.params[k].ty;
        auto w = decl_type(lw, pt, binds, mnames, gf.file);
        if (!w) w = partial_fn_want(lw, pt, binds, mnames, gf.file);
        auto v = lw.lower_value(args[k].value, w);
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, mnames, binds);
        if (is_shared_ty(v->ty) && overlaps_mut(args, k)) v->id = copy_value(lw, *v);
        vs.push_back(*v);
    }
    check_mut_overlap(lw, args, pos);
    if (!binds_complete(lw, mnames, binds, f.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : mnames)
        tys.push_back(*binds.find(p));
    std::string full = instance_key(mkey, tys);
    std::string self = mkey.substr(0, mkey.size() - f.name.size() - 1);
    auto sig = instance_sig(lw, full, f, binds, self, gf.file);
    if (!sig) return std::nullopt;
    lw.gen.inst_of.set(full, {gk, binds});
    // Its `else` and `?` look the error type up under the method's name,
    // or the generic method's when the receiver's instance isn't known.
    if (const Ty* e = lw.call_errs.find(full)) {
        lw.call_errs.set(mkey, *e);
        lw.call_errs.set(gk, *e);
    }
    std::vector<Cell> cells;
    Ids ids;
    if (f.receiver) ids.push_back(lw.convert(recv, sig->params[0], pos));
    Ids rest = generic_arg_ids(lw, args, vs, sig->params, f.receiver ? 1 : 0, cells);
    ids.insert(ids.end(), rest.begin(), rest.end());
    check_requires(lw, full, ids, pos);
    int64_t r = lw.call_direct(full, ids, sig->ret, pos, full);
    cells_back(lw, cells);
    if (sig->ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig->ret};
}

OptVal own_generic_method(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                 const ast::Pos& pos) {
    std::string owner = r.ty.tag == TyTag::Int     ? "int"
                        : r.ty.tag == TyTag::Float ? "float"
                        : r.ty.tag == TyTag::Bool  ? "bool"
                        : r.ty.tag == TyTag::Str   ? "str"
                        : tag_in(r.ty, {TyTag::Struct, TyTag::Enum}) ? r.ty.n
                                                                     : "";
    if (owner.empty()) return std::nullopt;
    if (const std::string* base = lw.gen.bases.find(owner)) {
        const GenFn* gf = lw.gen.fns.find(*base + "." + name);
        if (!gf || gf->decl.generics.empty()) return std::nullopt;
        return generic_method_call(lw, *base + "." + name, owner + "." + name, r, args, pos,
                                   owner_binds(lw, gf->decl, *base, owner));
    }
    const GenFn* gf = lw.gen.fns.find(owner + "." + name);
    if (!gf || gf->decl.generics.empty()) return std::nullopt;
    return generic_method_call(lw, owner + "." + name, owner + "." + name, r, args, pos, {});
}

// A method declared on the generic owner `List[T]`, instantiated for the
// list type of the receiver: "List[int].sum".
std::optional<std::string> builtin_method(Lower& lw, const Ty& t, const std::string& name) {
    if (t.tag != TyTag::List || t.e().is_unknown()) return std::nullopt;
    std::string key = t.name() + "." + name;
    if (lw.sigs.has(key) || lw.failed.has(key)) return key;
    const GenFn* gf = lw.gen.fns.find("List." + name);
    if (!gf) return std::nullopt;
    GenFn fn = *gf;
    lw.gen.builtin_tys.set(t.name(), t);
    Binds binds;
    binds.set((*fn.decl.owner->params)[0].name, t.e());
    if (!instance_sig(lw, key, fn.decl, binds, t.name(), fn.file)) return std::nullopt;
    lw.gen.inst_of.set(key, {"List." + name, binds});
    return key;
}

// `Shape.area(c)` on a struct or enum value calls its type's method.
OptVal trait_static(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.empty() || args[0].label || args[0].mutable_) return lw.unsupported(pos, "this trait call");
    auto v = lw.lower_value(args[0].value, std::nullopt);
    if (!v) return std::nullopt;
    std::vector<ast::Arg> rest(args.begin() + 1, args.end());
    // An `any` value dispatches through its trait.
    if (v->ty.tag == TyTag::Any) return any_call(lw, v->ty.n, *v, name, rest, pos);
    if (!tag_in(v->ty, {TyTag::Struct, TyTag::Enum}))
        return lw.unsupported(pos, "a trait call on a `" + v->ty.name() + "`");
    std::string key = v->ty.n + "." + name;
    if (auto ik = instance_method(lw, v->ty, name)) key = *ik;
    return lw.call_fn(key, key, *v, rest, pos, pos, &args[0].value);
}

// The type a receiver name stands for in a static call: `Self` inside a
// method, a type parameter inside an instance.
std::optional<std::string> self_type_key(Lower& lw, const ast::Expr& recv) {
    if (recv.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(recv.v).name;
    if (lw.lookup(n)) return std::nullopt;
    if (n == "Self" && !lw.self_ty.empty()) return lw.self_ty;
    const Ty* t = lw.gen.tsubst.find(n);
    // `int.from_json(j)`: a built-in type named by its word.
    if (!t && (n == "int" || n == "float" || n == "bool" || n == "str" || n == "char")) return n;
    if (!t) return std::nullopt;
    if (tag_in(*t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char})) return t->name();
    if (tag_in(*t, {TyTag::Struct, TyTag::Enum})) return t->n;
    return std::nullopt;
}

std::optional<std::string> instance_method(Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    const std::string* base = lw.gen.bases.find(t.n);
    if (!base) return std::nullopt;
    std::string gk = *base + "." + name;
    const GenFn* gf = lw.gen.fns.find(gk);
    if (!gf) return std::nullopt;
    GenFn fn = *gf;
    if (!fn.decl.generics.empty()) return std::nullopt;
    Binds binds = owner_binds(lw, fn.decl, *base, t.n);
    std::string key = t.n + "." + name;
    if (!instance_sig(lw, key, fn.decl, binds, t.n, fn.file)) return std::nullopt;
    lw.gen.inst_of.set(key, {gk, binds});
    if (const Ty* e = lw.call_errs.find(key)) lw.call_errs.set(gk, *e);
    return key;
}

std::optional<std::string> own_method(Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    std::string key = t.n + "." + name;
    if (lw.sigs.has(key)) return key;
    return instance_method(lw, t, name);
}

bool declares_method(const Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return false;
    if (lw.sigs.has(t.n + "." + name)) return true;
    const std::string* base = lw.gen.bases.find(t.n);
    if (!base) return false;
    const GenFn* gf = lw.gen.fns.find(*base + "." + name);
    return gf && gf->decl.generics.empty();
}

OptVal generic_static(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>& args,
                             const ast::Pos& pos, const std::optional<Ty>& want) {
    const GenFn* found = lw.gen.fns.find(g + "." + name);
    if (!found) return lw.unsupported(pos, "`" + g + "." + name + "`");
    GenFn gf = *found;
    GenType gt = *lw.gen.types.find(g);
    const ast::FnDecl& f = gf.decl;
    if (!f.receiver)
        if (auto ordered = order_by_params(args, f.params)) return generic_static(lw, g, name, *ordered, pos, want);
    // A static function with type parameters of its own is called by its own name only.
    if (f.receiver || !f.generics.empty() || args.size() != f.params.size())
        return lw.unsupported(pos, "`" + g + "." + name + "`");
    Binds binds;
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(pos, "labelled arguments");
        const ast::TypeRef& pt = f.params[k].ty;
        auto v = lw.lower_value(args[k].value, decl_type(lw, pt, binds, gt.params, gf.file));
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, gt.params, binds);
        if (is_shared_ty(v->ty) && overlaps_mut(args, k)) v->id = copy_value(lw, *v);
        vs.push_back(*v);
    }
    check_mut_overlap(lw, args, pos);
    binds_from_want(lw, g, gt.params, want, binds);
    if (!binds_complete(lw, gt.params, binds, g, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds.find(p));
    auto t = instance_type(lw, g, tys);
    if (!t) return lw.unsupported(pos, "`" + g + "` with these type arguments");
    size_t before = lw.problems.size();
    auto key = instance_method(lw, *t, name);
    if (!key) return lw.problems.size() > before ? std::nullopt : lw.unsupported(pos, "`" + g + "." + name + "`");
    if (const Ty* e = lw.call_errs.find(*key)) lw.call_errs.set(g + "." + name, *e);
    Sig sig = *lw.sigs.find(*key);
    std::vector<Cell> cells;
    Ids ids = generic_arg_ids(lw, args, vs, sig.params, 0, cells);
    check_requires(lw, *key, ids, pos);
    int64_t r = lw.call_direct(*key, ids, sig.ret, pos, *key);
    cells_back(lw, cells);
    if (sig.ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig.ret};
}

}  // namespace zyl::mir

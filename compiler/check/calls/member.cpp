// Member reads `recv.n`: enum variants named through their type, fields of
// structs and tuples, and the refusals for everything that has no fields.
#include <algorithm>

#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/calls/member.hpp"
#include "check/methods/methods.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/calls/tuples.hpp"
#include "check/stdlib/ui.hpp"
#include "check/checker.hpp"
#include "check/expr/expr.hpp"
#include "check/late/lateknow.hpp"
#include "check/core/privacy.hpp"
#include "check/types/assoc.hpp"
#include "check/types/distinct.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

const std::vector<std::string>& TENSOR_METHODS() {
    static const std::vector<std::string> t{"add",     "argmax",   "argmin",  "clamp", "conv2d",  "dot",     "item",
                                            "len",     "map",      "matmul",  "max",   "mean",    "mul",     "relu",
                                            "reshape", "round",    "shape",   "sigmoid", "softmax", "sum",   "tanh",
                                            "to_f32",  "to_float", "to_list", "top2",  "transpose"};
    return t;
}

bool has_field(const Checker& c, const Ty& t, const std::string& n) {
    if (!t.is(K::Struct)) return false;
    return field_index(c.prog.structs[size_t(t.index)].fields, n) >= 0;
}

bool is_tensor(const Checker& c, const Ty& t) {
    return t.is(K::Struct) && c.prog.structs[size_t(t.index)].name == "tensor.Tensor";
}

// Whether some method named `n` can be called on a value of `t`.
bool tight_operand(const Checker& c, const ast::Expr& recv, bool method) {
    using E = ast::Expr;
    const auto& path = c.expr_path;
    for (size_t i = path.size(); i-- > 1;) {
        const E* on = nullptr;
        if (auto* m = method ? std::get_if<E::Method>(&path[i]->v) : nullptr) on = &*m->recv;
        if (auto* m = method ? nullptr : std::get_if<E::Member>(&path[i]->v)) on = &*m->recv;
        if (on != &recv) continue;
        const E* node = path[i];
        const E& up = *path[i - 1];
        if (auto* b = std::get_if<E::Binary>(&up.v)) return b->op != ast::BinOp::And && b->op != ast::BinOp::Or;
        if (auto* u = std::get_if<E::Unary>(&up.v)) return u->op == ast::UnOp::Neg && &*u->operand == node;
        if (auto* r = std::get_if<E::Method>(&up.v)) return &*r->recv == node;
        if (auto* r = std::get_if<E::Member>(&up.v)) return &*r->recv == node;
        if (auto* r = std::get_if<E::Index>(&up.v)) return &*r->recv == node;
        if (auto* r = std::get_if<E::Try>(&up.v)) return &*r->expr == node;
        return false;
    }
    return false;
}

bool has_method_named(const Checker& c, const Ty& t, const std::string& n) {
    std::string tn = type_name_of(c, t);
    if (!tn.empty() && (c.methods.has(tn + "." + n) || impl_has_fn(c, tn, n))) return true;
    return builtin_sig(t, n).has_value();
}

namespace {
// The field a known habit reaches for under another name.
std::optional<std::string> renamed_field(const std::string& key) {
    if (key == "net.Response.status_code") return "status";
    if (key == "net.Response.text") return "body";
    return std::nullopt;
}
}  // namespace

Ty enum_member(Checker& c, int64_t e, const std::string& head, const std::vector<ast::TypeRef>* targs,
                        const std::string& n, ast::Pos at, const std::optional<Ty>& want) {
    const auto& decl = c.prog.enums[size_t(e)];
    auto v = variant_index(c, e, n);
    if (!v) {
        std::vector<std::string> names;
        for (const auto& x : decl.variants) names.push_back(x.name);
        Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + head + "` has no variant `" + n + "`");
        if (auto near = suggest(n, names)) d = d.replace_fix(n, *near);
        c.push(d);
        return unknown_ty();
    }
    c.symbols[check::pos_key(at)] = "variant:" + head + "." + n;
    const auto& fields = decl.variants[size_t(*v)].fields;
    if (!fields.empty()) {
        std::string shown;
        for (const auto& f : fields) shown += (shown.empty() ? "" : ", ") + f.name + ": ...";
        c.err_help(Rule::type_enum_6, at, "the variant `" + n + "` carries data",
                 "build it with `" + head + "." + n + "(" + shown + ")`");
        return unknown_ty();
    }
    std::optional<std::vector<Ty>> args;
    if (targs) {
        const auto& ids = c.enum_params[size_t(e)];
        std::vector<Bind> b = explicit_args(c, head, ids, *targs, at);
        std::vector<Ty> out;
        for (int64_t id : ids) {
            Ty t = unknown_ty();
            for (const auto& x : b)
                if (x.param == id) t = x.ty;
            out.push_back(t);
        }
        args = out;
    }
    return enum_value(c, e, args, want, at, n);
}

bool self_variant(Checker& c, const ast::Expr& recv, const std::string& n) {
    auto* nm = std::get_if<ast::Expr::Name>(&recv.v);
    if (!nm || nm->name != "Self" || c.local("Self") || !c.self_ty || !c.self_ty->is(K::Enum)) return false;
    int64_t e = c.self_ty->index;
    const auto& decl = c.prog.enums[size_t(e)];
    bool member = variant_index(c, e, n).has_value() ||
                  ((n == "variants" || n == "from_str") && !c.methods.has(decl.name + "." + n) &&
                   std::all_of(decl.variants.begin(), decl.variants.end(), [](const auto& v) { return v.fields.empty(); }));
    if (!member) return false;
    // A variant is named through its enum, as a pattern names it; the
    // functions the program declares are what `Self.f()` reaches.
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), nm->pos,
                        "`" + n + "` of `" + decl.name + "` is named through the enum's name, not `Self`")
                 .with_help("write `" + decl.name + "." + n + "`");
    c.push(c.enum_params[size_t(e)].empty()
               ? d.with_sure_fix("write `" + decl.name + "`", {fix::replace(nm->pos, "Self", decl.name)})
               : d.with_fix("write `" + decl.name + "`", {fix::replace(nm->pos, "Self", decl.name)}));
    return true;
}

namespace {

// The method another language's field word stands for. The method-word
// table leaves `length` and `size` on `bytes` out (there a call of them is
// not renamed), but as a field the only reading is the byte count.
// `s.length` on a value whose own methods, or whose bounds, give `len`:
// the length habit, as on the built-in collections.
bool len_habit(const Checker& c, const Ty& t, const std::string& n) {
    if (n != "length" && n != "size") return false;
    auto gives_len = [&](int64_t b) {
        if (trait_method(c, b, "len")) return true;
        for (int64_t up : c.supers[size_t(b)])
            if (trait_method(c, up, "len")) return true;
        return false;
    };
    if (t.is(K::Param) && size_t(t.index) < c.tparams.size()) {
        for (int64_t b : c.tparams[size_t(t.index)].bounds)
            if (gives_len(b)) return true;
        return false;
    }
    // An `any Trait` value, as a bound.
    if (t.is(K::AnyOf)) return t.index >= 0 && size_t(t.index) < c.supers.size() && gives_len(t.index);
    return (t.is(K::Struct) || t.is(K::Enum)) && has_method_named(c, t, "len");
}

// Ruby's `n.to_s`, `x.to_i`, `n.to_f` on a number.
std::optional<std::string> ruby_number_method(const Ty& t, const std::string& n) {
    if (!t.is(Ty::Kind::Int) && !t.is(Ty::Kind::Float)) return std::nullopt;
    if (n == "to_s") return "to_str";
    if (n == "to_f" && t.is(Ty::Kind::Int)) return "to_float";
    if (n == "to_i" && t.is(Ty::Kind::Float)) return "to_int";
    return std::nullopt;
}

// Ruby's predicates, `x.nil?`, `xs.include?(x)`: the `?` follows the name,
// so the method's name alone is no fix; the help says what they are.
std::optional<std::string> ruby_predicate_help(const Ty& t, const std::string& n) {
    if (n == "nil") return "Ruby's `x.nil?` is `x == none` here";
    if ((n == "even" || n == "odd") && t.is(Ty::Kind::Int))
        return "Ruby's `n." + n + "?` is `n % 2 " + (n == "even" ? "==" : "!=") + " 0` here";
    if (n == "zero" && (t.is(Ty::Kind::Int) || t.is(Ty::Kind::Float))) return "Ruby's `n.zero?` is `n == 0` here";
    bool coll = t.is(Ty::Kind::Str) || t.is(Ty::Kind::ListOf) || t.is(Ty::Kind::MapOf) || t.is(Ty::Kind::SetOf);
    if (n == "empty" && coll) return "Ruby's `xs.empty?` is `xs.is_empty()` here";
    if ((n == "include" || n == "key" || n == "member") && coll)
        return "Ruby's `xs." + n + "?(x)` is `xs.contains(x)` here";
    if ((n == "start_with" || n == "end_with") && t.is(Ty::Kind::Str))
        return "Ruby's `s." + n + "?(p)` is `s." + n.substr(0, n.find('_')) + "s_with(p)` here";
    return std::nullopt;
}

std::optional<std::string> field_method(const Ty& t, const std::string& n) {
    if (t.is(Ty::Kind::Bytes) && (n == "length" || n == "size")) return "len";
    return method_word_help(t, n);
}

}  // namespace

Ty field(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::optional<Ty>& want) {
    std::optional<std::string> head;
    const std::vector<ast::TypeRef>* targs = nullptr;
    // `self` outside a method and `this` are values that aren't there: the
    // receiver's own typing reports them.
    if (auto* nm = std::get_if<ast::Expr::Name>(&recv.v); nm && !c.local(nm->name) && !pending_of(c, nm->name) &&
                                                          nm->name != "self" && !literal_words(nm->name)) {
        head = nm->name;
    } else if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&recv.v)) {
        head = ta->name;
        targs = &ta->args;
    } else if (auto* mb = std::get_if<ast::Expr::Member>(&recv.v)) {
        // `fs.IoKind.NotFound`: a built-in module's enum, read by its variant.
        auto* mod = std::get_if<ast::Expr::Name>(&mb->recv->v);
        if (mod && !c.local(mod->name) && !pending_of(c, mod->name))
            if (auto m = std_module(c, mod->name); m && c.type_defs.has(*m + "." + mb->name)) head = *m + "." + mb->name;
    }
    if (self_variant(c, recv, n)) return unknown_ty();
    // `Self` is no type name here: typed as a value, it is unknown.
    if (head == "Self") head.reset();
    // `ui.Event`, `ui.Cursor` and the other types of the module are no colours.
    if (head && !targs && std_module(c, *head) == "ui" && !c.type_defs.has("ui." + n))
        return ui_color(c, *head, n, at);
    if (head && !c.const_ids.has(*head)) {
        if (const TypeDef* d = c.type_defs.find(*head)) {
            if (d->kind == TypeDef::Kind::DStruct) {
                c.err(Rule::type_struct_6, at, "`" + *head + "` is a type; fields are read from values");
                return unknown_ty();
            }
            return enum_member(c, d->index, *head, targs, n, at, want);
        }
        if (!targs && std_dotted(c, *head, n, expr_pos(recv), at, std::nullopt)) return unknown_ty();
        // What is left (a `use` alias) has rules not modelled here; a trait,
        // a type parameter and a built-in type such as `int` are typed as
        // the values they aren't, which says so.
        bool type_param = std::any_of(c.scope.begin(), c.scope.end(), [&](const Scoped& s) { return s.name == *head; });
        if (!targs && type_param && !c.fns.has(*head)) {
            c.err_help(Rule::expr_name_1, expr_pos(recv), "`" + *head + "` is a type parameter, not a value",
                       "a type has no fields; a function of a trait that bounds it is called as `" + *head + ".f(...)`");
            return unknown_ty();
        }
        // A built-in function (`print.x`) is typed as the value it can't be.
        const auto& builtins = BUILTIN_FN_NAMES();
        bool builtin_fn = std::find(builtins.begin(), builtins.end(), *head) != builtins.end();
        if (!targs && !c.fns.has(*head) && !is_builtin_type_name(*head) && !c.trait_ids.has(*head) && !type_param &&
            !builtin_fn)
            return c.gap("a qualified name");
    }
    Ty t = c.expr(recv);
    if (c.unhandled_receiver(t, expr_pos(recv), ast::Pos{at.line, at.col - 1}) || t.is(K::Unknown)) return unknown_ty();
    if (t.is(K::RefOf)) t = t.inner();
    if (t.is(K::Unknown)) return t;
    // A type parameter's methods are its bounds' (`x.score` of `[T Scored]`).
    bool bound_method = t.is(K::Param) && size_t(t.index) < c.tparams.size() &&
                        std::any_of(c.tparams[size_t(t.index)].bounds.begin(), c.tparams[size_t(t.index)].bounds.end(),
                                    [&](int64_t b) { return trait_method(c, b, n).has_value(); });
    // `xs.length = 0`, `p.get_x = 5`: a call's result is no place to assign.
    const auto* target = c.assign_target ? std::get_if<ast::Expr::Member>(&c.assign_target->v) : nullptr;
    bool assigned = target && &*target->recv == &recv;
    if (!has_field(c, t, n) && (has_method_named(c, t, n) || bound_method)) {
        Diag d = Diag::new_(rules::code(Rule::expr_op_3), at, "`" + n + "` is a method, so calling it needs `()`");
        c.push(assigned ? d.with_help("a method's result can't be assigned: change the value through its fields, or a "
                                      "`mut self` method")
                        : d.with_help("write `." + n + "()`").with_fix("add the parentheses", {fix::replace(at, n, n + "()")}));
        return unknown_ty();
    }
    if (distinct_field(c, t, n, at)) return unknown_ty();
    if (t.is(K::Struct) && c.prog.structs[size_t(t.index)].is_distinct) return c.gap("a field of a distinct type");
    if (is_tensor(c, t)) {
        c.err_help(Rule::std_tensor_1, at, "a tensor has no field `" + n + "`; its elements live in the runtime",
                 "read it with a method: " + list_names(TENSOR_METHODS()));
        return unknown_ty();
    }
    if (auto e = tuple_field(c, t, n, at)) return *e;
    if (t.is(K::Struct)) {
        const auto& s = c.prog.structs[size_t(t.index)];
        int64_t i = field_index(s.fields, n);
        if (i >= 0) {
            private_field_use(c, t.index, i, at);
            c.symbols[check::pos_key(at)] = "field:" + s.name + "." + n;
            c.field_owners[check::pos_key(at)].insert(s.name);
            private_field_use(c, t.index, size_t(i), at);
            Ty ft = c.field_types[size_t(t.index)][size_t(i)];
            return subst(ft, zip_binds(c.struct_params[size_t(t.index)], t.args));
        }
        std::vector<std::string> names;
        for (const auto& f : s.fields) names.push_back(f.name);
        Diag d = Diag::new_(rules::code(Rule::type_struct_6), at, "`" + s.name + "` has no field `" + n + "`");
        if (auto r = renamed_field(s.name + "." + n)) {
            d = d.with_help("`" + s.name + "` has the field `" + *r + "`")
                    .with_fix("write `" + *r + "`", {fix::replace(at, n, *r)});
        } else if (len_habit(c, t, n)) {
            d = d.with_help("`" + n + "` isn't a field; write the method `.len()`")
                    .with_fix("write `len()`", {fix::replace(at, n, "len()")});
        } else if (auto near = suggest(n, names)) {
            d = d.replace_fix(n, *near);
        } else if (names.empty()) {
            d = d.with_help("`" + s.name + "` has no fields");
        } else {
            d = d.with_help("`" + s.name + "` has the field" + (names.size() == 1 ? " " : "s ") + list_names(names));
        }
        c.push(d);
        return unknown_ty();
    }
    Diag d = Diag::new_(rules::code(Rule::type_struct_6), at, c.show(t) + " has no fields");
    if (t.is(Ty::Kind::Str) && (n == "size" || n == "file_size")) {
        // A text that names a file has a size apart from its length.
        d = d.with_help("a `str` has no fields: its length is `.len()`; when it names a file, the file's size is "
                        "`fs.metadata(path)?.size`");
    } else if (assigned && (len_habit(c, t, n) || field_method(t, n))) {
        std::string m = len_habit(c, t, n) ? "len" : *field_method(t, n);
        d = d.with_help("`" + n + "` isn't a field, and the method `." + m + "()` gives a value that can't be assigned: "
                        "give the whole value a new one, or change it through its methods");
    } else if (len_habit(c, t, n)) {
        d = d.with_help("`" + n + "` isn't a field; write the method `.len()`")
                .with_fix("write `len()`", {fix::replace(at, n, "len()")});
    } else if (auto m = ruby_number_method(t, n)) {
        d = d.with_help("Ruby's `" + n + "` is the method `." + *m + "()` here")
                .with_fix("write `" + *m + "()`", {fix::replace(at, n, *m + "()")});
    } else if (auto h = ruby_predicate_help(t, n)) {
        d = d.with_help(*h);
    } else if (auto m = field_method(t, n)) {
        // A collection's length counts its items in every language; a
        // text's may count other units (JavaScript's UTF-16), so it is offered.
        bool items = *m == "len" && (t.is(K::ListOf) || t.is(K::MapOf) || t.is(K::SetOf));
        d = d.with_help("`" + n + "` isn't a field; write the method `." + *m + "()`");
        std::vector<fix::Edit> e{fix::replace(at, n, *m + "()")};
        d = items ? d.with_sure_fix("write `" + *m + "()`", e) : d.with_fix("write `" + *m + "()`", e);
    } else if (t.is(K::Opt) && !t.args.empty() && (n == "HasValue" || n == "Value") && !has_field(c, t.args[0], n)) {
        // C#'s nullable properties: presence is a comparison with `none`,
        // the value a fallback.
        std::string x = short_text(recv).value_or("x");
        if (n == "HasValue") {
            ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
            std::vector<fix::Edit> edits{fix::replace(dot, ".HasValue", " != none")};
            if (tight_operand(c, recv, false))
                edits = {fix::insert(ast::expr_start(recv), "("), fix::replace(dot, ".HasValue", " != none)")};
            d = d.with_help("compare the value with `none`, e.g. `x != none`").with_sure_fix("compare with `none`", edits);
        } else {
            d = d.with_help("an optional's value is taken with a fallback, `" + x + " else d`, or `v := " + x +
                            " else return` to leave");
        }
    } else if (t.is(K::Opt) && !t.args.empty() && has_field(c, t.args[0], n)) {
        // The field is the present value's: the optional is taken apart first.
        std::string x = short_text(recv).value_or("x");
        // `f()?.v` of a `T? ! E`: the `?` passed the failure on, and what
        // it leaves is still optional.
        auto* tried = std::get_if<ast::Expr::Try>(&recv.v);
        if (tried && !tried->context) {
            x = short_text(*tried->expr).value_or("f()") + "?";
            d = d.with_help("`" + x + "` passes the failure on and leaves " + c.show(t) +
                            ", which may still be `none`: chain through it as well, `(" + x + ")?." + n +
                            "`, or give a fallback, `(" + x + " else d)." + n + "`");
        } else
            d = d.with_help("a value that can be `none` has no fields yet: get the value first, `v := " + x +
                            " else default` or `v := " + x + " else return`, then read `v." + n + "`");
    } else {
        d = d.with_help("only structs have fields; the built-in types have methods, written with `()`");
    }
    c.push(d);
    return unknown_ty();
}

}  // namespace zyl::check

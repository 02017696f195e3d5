// Method-call syntax: standard-module functions and functions of imported
// modules first, by the receiver as written; then methods by the type of
// the receiver's value.
#include "ast/walk.hpp"
#include "host/text.hpp"
#include "mir/lower/collections/bytes.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/system/net.hpp"
#include "mir/lower/collections/tensor.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const OrderedSet& LIST_VOCAB() {
    static const OrderedSet t{"count", "fold", "flat_map", "take_while", "skip_while", "skip", "zip", "slice"};
    return t;
}

const OrderedSet& SET_VOCAB() {
    static const OrderedSet t{"any",  "all",  "find", "filter",     "map",        "group_by", "count",
                              "fold", "flat_map", "take_while", "skip_while", "take", "skip", "zip",
                              "enumerate", "sum", "min", "max", "to_list"};
    return t;
}

const OrderedSet& MAP_VOCAB() {
    static const OrderedSet t{"any", "all", "count", "fold", "filter", "map", "flat_map", "map_values"};
    return t;
}

// Methods whose one argument is a function of the element.
const OrderedSet& LIST_FNS() {
    static const OrderedSet t{"any", "all", "find", "filter", "map", "group_by"};
    return t;
}

std::optional<std::string> plain_name(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return std::nullopt;
    return std::get<ast::Expr::Name>(e.v).name;
}

}  // namespace

std::optional<std::string> Lower::is_module_expr(const ast::Expr& e) {
    auto n = plain_name(e);
    if (!n || lookup(*n)) return std::nullopt;
    if (const std::string* m = aliases.find(*n)) return *m;
    return std::nullopt;
}

bool Lower::std_module_of(const ast::Expr& e, const std::string& m) {
    auto n = plain_name(e);
    if (!n || lookup(*n)) return false;
    // A `use` line decides what the name stands for: `use net` is the
    // program's own module, never the standard one of that name.
    if (const std::string* full = aliases.find(*n)) return *full == "std." + m;
    if (*n == m) return true;
    if (auto s = std_alias(*n)) return *s == m;
    return false;
}

void Lower::retype(const ast::Expr& e, const Ty& t) {
    auto n = plain_name(e);
    if (!n) return;
    auto key = lookup(*n);
    if (!key) return;
    var_ty.set(*key, t);
    if (const Ids* held_vals = var_vals.find(*key))
        for (int64_t v : *held_vals)
            if (v >= 0 && v < (int64_t)vals.size()) vals[v] = t;
}

namespace {

// Whether evaluating e runs none of the program's code (no call, nothing
// that holds a statement): it then can't change a map read before or after.
bool calls_nothing(const ast::Expr& e, int depth = 0) {
    using K = ast::Expr::Kind;
    if (depth > ast::WALK_DEPTH_LIMIT) return false;
    switch (e.kind()) {
        case K::Call:
        case K::Method:
        case K::Try:
        case K::Closure:
        case K::Comp: return false;
        default: break;
    }
    bool ok = true;
    ast::for_each_child(
        e,
        [&](const ast::Expr& c) {
            ok = calls_nothing(c, depth + 1);
            return !ok;
        },
        [&](const ast::Stmt&) {
            ok = false;
            return true;
        });
    return ok;
}

}  // namespace

std::optional<OptVal> map_join(Lower& lw, const ast::Expr& recv, const std::vector<ast::Arg>& args, const ast::Pos& pos);

OptVal Lower::lower_method(const ast::Expr& recv, const std::string& name, const ast::Pos& npos,
                           const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    if (name == "args" && args.empty() && std_module_of(recv, "env"))
        return Val{call("rt.args", {}, Ty::List(Ty::Str())), Ty::List(Ty::Str())};
    if (name == "eprint" && std_module_of(recv, "io")) return lower_eprint(*this, args, npos);
    if (name == "lines" || name == "split")
        if (auto v = read_pieces_call(*this, recv, name, args)) return *v;
    if (auto m = std_receiver_module(*this, recv); !m.empty()) return lower_os_method(*this, m, name, npos, args);
    if (std_module_of(recv, "tensor")) return lower_tensor_call(*this, name, args, npos, want);
    for (const char* m : {"hash", "random", "crypto", "mem"})
        if (std_module_of(recv, m)) return lower_os_method(*this, m, name, npos, args);
    if (name == "from_code" && std_module_of(recv, "char")) return lower_char_from_code(*this, args, npos);
    if (auto g = generic_enum_ref(*this, recv)) {
        std::optional<Ty> w = want;
        if (recv.kind() == ast::Expr::Kind::TypeArgs) {
            const auto& ta = std::get<ast::Expr::TypeArgs>(recv.v);
            w = generic_type(*this, ta.name, ta.args);
        }
        const auto& variants = gen.types.find(*g)->edecl->variants;
        bool variant = !gen.fns.has(*g + "." + name);
        for (const auto& v : variants)
            variant = variant || v.name == name;
        if (variant) return generic_variant(*this, *g, name, &args, npos, w);
        return generic_static(*this, *g, name, args, npos, w);
    }
    if (auto n = plain_name(recv); n && !lookup(*n) && trait_keys.has(prefix + *n))
        return trait_static(*this, prefix + *n, name, args, npos);
    // `geo.Shape.area(c)`: the trait of a module named through its alias.
    if (auto p = path_of(recv); p && recv.kind() == ast::Expr::Kind::Member && !lookup(p->substr(0, p->find('.'))) &&
                                trait_keys.has(trait_key(*this, *p)))
        return trait_static(*this, trait_key(*this, *p), name, args, npos);
    if (auto k = self_type_key(*this, recv)) {
        // `Self.zero()` in a method, `T.zero()` in an instance: a static
        // call on the type they stand for.
        std::string mn = name;
        if (auto c = clash_name(*this, named_ty(*k), name, &recv, npos)) {
            if (c->empty()) return std::nullopt;
            mn = *c;
        }
        std::string key = *k + "." + mn;
        if (auto ik = instance_method(*this, named_ty(*k), mn)) key = *ik;
        if (sigs.has(key) || refused.has(key)) return call_fn(key, key, std::nullopt, args, npos, npos);
        if (auto v = plain_default(*this, *k, name, args, npos)) return v;
        return unsupported(npos, "`" + key + "`");
    }
    if (auto n = plain_name(recv); n && !lookup(*n)) {
        // A generic of another module named through its alias: `m.f(x)`, `m.Box(v: 1)`.
        ast::Expr callee{ast::Expr::Name{*n + "." + name, npos}};
        if (is_generic_callee(*this, callee)) return lower_generic_callee(*this, callee, args, npos, want);
    }
    if (auto p = path_of(recv); p && recv.kind() == ast::Expr::Kind::Member && !lookup(text::split(*p, ".")[0]))
        if (auto g = generic_type_key(*this, *p); g && gen.types.find(*g)->sdecl) return generic_static(*this, *g, name, args, npos, want);
    if (auto g = generic_method_owner(*this, recv); g && *g == "List") return list_static(*this, recv, name, args, npos);
    if (recv.kind() == ast::Expr::Kind::TypeArgs) {
        // `Box[int].new(1)`: the written instance binds the parameters.
        const auto& ta = std::get<ast::Expr::TypeArgs>(recv.v);
        if (auto g = generic_type_key(*this, ta.name); g && gen.types.find(*g)->sdecl)
            return generic_static(*this, *g, name, args, npos, generic_type(*this, ta.name, ta.args));
    }
    if (auto n = plain_name(recv); n && !lookup(*n))
        if (auto g = generic_type_key(*this, *n); g && gen.types.find(*g)->sdecl)
            return generic_static(*this, *g, name, args, npos, want);
    if (auto en = enum_ref(*this, recv); en && case_index(*this, *en, name) >= 0)
        return new_variant(*this, VariantRef{*en, case_index(*this, *en, name)}, &args, npos);
    if (auto en = enum_ref(*this, recv); en && is_enum_static(*this, *en, name)) return lower_enum_static(*this, *en, name, args, npos);
    // A function declared on the enum itself: `Color.parse(s)`, or a derived `Role.from_json(j)`.
    if (auto en = enum_ref(*this, recv); en && (sigs.has(*en + "." + name) || refused.has(*en + "." + name)))
        return call_fn(*en + "." + name, *en + "." + name, std::nullopt, args, npos, npos);
    if (auto k = struct_key_of(recv)) {
        if (sigs.has(*k + "." + name) || refused.has(*k + "." + name))
            return call_fn(*k + "." + name, *k + "." + name, std::nullopt, args, npos, npos);
        return unsupported(npos, "`" + *k + "." + name + "`");
    }
    if (auto m = is_module_expr(recv)) {
        // A struct of that module, built with the module's name in front.
        if (structs.has(*m + "." + name)) return new_struct(*this, *m + "." + name, args, npos);
        auto n = plain_name(recv);
        // A record of that module, built by name: `date.Date(year: 2026)`.
        if (structs.has(*m + "." + name)) return new_struct(*this, *m + "." + name, args, npos);
        if (needs_c_call(*this, *m + "." + name)) return lower_variadic(*this, *m + "." + name, args, npos, npos);
        return call_fn(*m + "." + name, *n + "." + name, std::nullopt, args, npos, npos);
    }
    // `m.keys().contains(k)` asks the map rather than searching a list made
    // of its keys, where keys compare as map keys do (no float's zero or
    // NaN) and k can't change the map after the keys would have been taken.
    if (name == "contains" && args.size() == 1 && recv.kind() == ast::Expr::Kind::Method && !opts.off("keyscontains") &&
        calls_nothing(args[0].value)) {
        const auto& inner = std::get<ast::Expr::Method>(recv.v);
        auto mt = inner.name == "keys" && inner.args.empty() ? static_ty(*this, *inner.recv) : std::nullopt;
        if (mt && mt->tag == TyTag::Map && tag_in(mt->k(), {TyTag::Int, TyTag::Str, TyTag::Char, TyTag::Bool}))
            return lower_method(*inner.recv, name, npos, args, want);
    }
    if ((name == "to_text" || name == "to_str") && args.empty())
        if (auto v = json_text_direct(*this, recv, name, npos)) return *v;
    if (name == "join")
        if (auto v = map_join(*this, recv, args, npos)) return *v;
    if (auto v = slice_read(*this, recv, name, args, npos)) return *v;
    {
        LentScope lent_scope(*this);
        if (auto lent = lent_recv(*this, recv, name, args)) return lower_method(*lent, name, npos, args, want);
    }
    note_lent_recv(*this, recv, name, args);
    auto r = lower_value(recv, std::nullopt);
    lend_args = nullptr;
    lent_slice = nullptr;
    if (!r) return std::nullopt;
    r = deref_use(*this, *r, npos);
    // Value ids repeat from function to function: a take holds for this call alone.
    sort_take = -1;
    if (name == "sorted" && args.empty() && r->ty.tag == TyTag::List && sorts_in_place(*this, recv)) sort_take = r->id;
    int64_t ref_cell = ref_recv;
    const Ty& t = r->ty;
    if (t.tag != TyTag::Any)
        if (auto mn = clash_name(*this, t, name, &recv, npos)) {
            if (mn->empty()) return std::nullopt;
            if (*mn != name && clash_declared(*this, t, *mn)) return clash_call(*this, *r, *mn, args, npos, recv, ref_cell);
            // Ord's own `min` and `max`, beside the type's method of that name.
            if (*mn != name && (name == "min" || name == "max") && args.size() == 1 && !args[0].label &&
                tag_in(t, {TyTag::Struct, TyTag::Enum}))
                return ord_minmax(*this, t.n + "." + name, *r, args[0], npos);
        }
    // The text that printing the value shows.
    if (name == "to_str" && args.empty() && tag_in(t, {TyTag::List, TyTag::Map, TyTag::Set, TyTag::Tuple})) {
        auto s = hole_text(*this, *r, npos);
        if (!s) return std::nullopt;
        return Val{*s, Ty::Str()};
    }
    // Eq's `eq` on a type without its own is `==`.
    if (name == "eq" && args.size() == 1 && !args[0].label && !own_method(*this, t, "eq")) {
        nvars++;
        std::string held = "#eq" + std::to_string(nvars);
        push_scope();
        declare(held, t, r->id);
        auto v = lower_binary_expr(ast::BinOp::Eq, ast::Expr{ast::Expr::Name{held, npos}}, args[0].value, npos,
                                   Ty::Bool());
        pop_scope();
        return v;
    }
    if (t.is_tensor()) return lower_tensor_method(*this, *r, name, npos, args);
    if (t.tag == TyTag::List && LIST_VOCAB().has(name)) return lower_vocab(*this, *r, name, args, npos);
    if ((t.tag == TyTag::Set && SET_VOCAB().has(name)) || (t.tag == TyTag::Map && MAP_VOCAB().has(name)))
        return lower_vocab(*this, *r, name, args, npos);
    // Sets of int, str or char keys sort their keys in place; the others
    // sort the list of their elements.
    if (t.tag == TyTag::Set && name == "sorted" &&
        (!args.empty() || !tag_in(t.e(), {TyTag::Int, TyTag::Str, TyTag::Char})))
        return lower_vocab(*this, *r, name, args, npos);
    if (t.tag == TyTag::List && name == "enumerate" && args.empty()) return lower_vocab(*this, *r, name, args, npos);
    if (auto key = builtin_method(*this, t, name)) return call_fn(*key, name, *r, args, npos, npos, &recv);
    if (name == "set")
        if (auto v = json_set_owned(*this, recv, *r, args)) return *v;
    if (auto key = json_method(*this, t, name)) return call_fn(*key, name, *r, args, npos, npos, &recv);
    if (t.tag == TyTag::List && (name == "sort" || name == "sorted") && !args.empty())
        return lower_sorted(*this, *r, name, args, npos);
    if (t.tag == TyTag::List && (name == "min" || name == "max") && args.size() == 1 && args[0].param)
        return lower_sorted(*this, *r, name, args, npos);
    if (t.tag == TyTag::List && LIST_FNS().has(name) && args.size() == 1) {
        auto saved = std::exchange(tk.elem_handles, handle_list_of(*this, recv, r->id));
        auto v = lower_list_fn(*this, *r, name, args, npos);
        tk.elem_handles = saved;
        return v;
    }
    if (t.is_coll()) {
        if (t.tag == TyTag::Set && name == "add") set_log_mx = with_log_mutex(*this, recv);
        if ((t.tag == TyTag::Set || t.tag == TyTag::Map) && name == "remove") with_snap(*this, recv, r->id);
        return lower_coll_method(*this, *r, name, npos, args, want);
    }
    if (t.tag == TyTag::Chan) return lower_chan_method(*this, *r, name, npos, args);
    if (threaded && !in_rt) {
        if (t.tag == TyTag::Atomic) return lower_atomic_method(*this, r->id, t.e(), name, npos, args);
        if (tag_in(t, {TyTag::Mutex, TyTag::Group, TyTag::GroupOf}) || is_task_cancel(*this, recv, name)) {
            end_called_group(*this, recv, *r);
            return lower_sync_method(*this, *r, name, npos, args);
        }
    }
    if (t.tag == TyTag::Ptr && pointee_ok(t.t())) return ptr_method(*this, *r, name, npos, args);
    // A method the program declares for a built-in type.
    std::string own = t.tag == TyTag::Int     ? "int"
                      : t.tag == TyTag::Float ? "float"
                      : t.tag == TyTag::Bool  ? "bool"
                      : t.tag == TyTag::Str   ? "str"
                      : t.tag == TyTag::Char  ? "char"
                                              : "";
    if (!own.empty() && (sigs.has(own + "." + name) || refused.has(own + "." + name)))
        return call_fn(own + "." + name, name, *r, args, npos, npos);
    if (t.tag == TyTag::Struct && net_method(t.n + "." + name)) return lower_net_method(*this, t.n + "." + name, r, args, npos);
    if (auto key = instance_method(*this, t, name)) return call_fn(*key, name, *r, args, npos, npos, &recv);
    size_t before = problems.size();
    if (auto v = own_generic_method(*this, *r, name, args, npos, &recv)) return v;
    // Only a problem of that call ends this one; earlier ones are the function's.
    if (problems.size() > before) return std::nullopt;
    if (tag_in(t, {TyTag::Struct, TyTag::Enum}) && (sigs.has(t.n + "." + name) || refused.has(t.n + "." + name))) {
        // A `mut self` method on a value read through a `ref` changes the
        // shared cell: other copies of the reference wait until it is done.
        ref_enter = refcell_mutates(*this, ref_cell, t.n + "." + name) ? ref_cell : -1;
        return call_fn(t.n + "." + name, name, *r, args, npos, npos, ref_cell >= 0 ? nullptr : &recv);
    }
    if (t.tag == TyTag::Any) {
        // `x.to_str()` of a trait without its own `to_str` is the value's text.
        if (name == "to_str" && args.empty() && !trait_impls.get_or(t.n, {}).empty() && !any_method_key(*this, t.n, name)) {
            auto s = hole_text(*this, *r, npos);
            if (!s) return std::nullopt;
            return Val{*s, Ty::Str()};
        }
        return any_call(*this, t.n, *r, name, args, npos, ref_cell >= 0 ? nullptr : &recv);
    }
    if (t.tag == TyTag::Struct && t.n == "proc.Output" && (name == "ok" || name == "text"))
        return output_method(*this, *r, name, args, npos);
    if (tag_in(t, {TyTag::Struct, TyTag::Enum}) && is_ord_minmax(*this, t.n + "." + name, t, args))
        return ord_minmax(*this, t.n + "." + name, *r, args[0], npos);
    // Ord's `min` and `max` on the other ordered types that have no own.
    if ((name == "min" || name == "max") && args.size() == 1 && !args[0].label &&
        tag_in(t, {TyTag::Sized, TyTag::U8, TyTag::Char, TyTag::Str, TyTag::Bytes, TyTag::Tuple}))
        return ord_minmax(*this, t.name() + "." + name, *r, args[0], npos);
    if (is_enum_name(*this, t, name, args)) return lower_enum_name(*this, *r, npos);
    if (name == "cmp" && args.size() == 1 && !args[0].label) {
        auto b = lower_value(args[0].value, t);
        if (!b) return std::nullopt;
        return lower_cmp(*this, *r, *b, npos);
    }
    // A field is no method, whatever it holds: `(o.f)(x)` calls a function
    // kept in one. Refused in check's words, once no method of that name
    // (Ord's `min`, `cmp`, a value's `to_str`) is meant.
    if (t.tag == TyTag::Struct && slot_of(*this, t.n, name) >= 0 && !(name == "to_str" && args.empty())) {
        problems.push_back(Problem{rule(Rule::expr_name_1), npos, "`" + name + "` is a field of `" + t.name() + "`, not a method"});
        return std::nullopt;
    }
    std::vector<Val> vs;
    for (const auto& a : args) {
        if (a.label || a.mutable_) return unsupported(npos, "this method call");
        std::optional<Ty> w;
        // A str or char method checks its own arguments.
        if (t.tag == TyTag::Str || t.tag == TyTag::Char)
            w.reset();
        else if (name == "to_str" && t.is_sized())
            w = Ty::Int();  // the radix
        else if (t.tag == TyTag::List)
            w = list_arg_want(t, name, vs.size());
        else
            w = t;
        if (w && w->is_unknown()) w.reset();
        auto v = lower_value(a.value, w);
        if (!v) return std::nullopt;
        vs.push_back(*v);
    }
    if (name == "to_str" && args.empty() && t.tag == TyTag::Str) return *r;
    switch (t.tag) {
        case TyTag::Float: return float_method(*this, *r, name, npos, vs);
        case TyTag::F32: return f32_method(*this, *r, name, npos, vs);
        case TyTag::Bytes:
            if (auto st = bytes_slice_text(*this, recv, *r, name, vs)) return st;
            return bytes_method(*this, *r, name, vs, npos);
        case TyTag::U8: return bytes_method(*this, *r, name, vs, npos);
        case TyTag::Sized:
        case TyTag::Int: return int_method(*this, *r, name, npos, vs);
        case TyTag::Str:
            if (auto v = slice_read(*this, recv, *r, name, args, vs)) return v;
            return str_method(*this, *r, name, npos, vs);
        case TyTag::Char: return lower_char_method(*this, *r, name, npos, vs);
        case TyTag::List: return list_method(*this, recv, r->ty.e(), *r, name, npos, vs, args);
        default: break;
    }
    if (name == "to_str" && vs.empty() && t.tag != TyTag::Bytes) {
        auto s = hole_text(*this, *r, npos);
        if (!s) return std::nullopt;
        return Val{*s, Ty::Str()};
    }
    return unsupported(npos, "`." + name + "()` on `" + t.name() + "`");
}

// `List[int].new()`, or `T.new()` with T bound to a list: a method
// declared on `List[T]`, called without a receiver value.
// `int.default()` in a program without the prelude's `Default`: the plain
// value itself.
// `xs.map(|x| "{x}").join(sep)` is `xs.join(sep)`: the join shows each
// element as the hole would, with no list of texts between. Over a list
// named as a place, and with a separator that is a literal or a name, so
// nothing runs in another order.
std::optional<OptVal> map_join(Lower& lw, const ast::Expr& recv, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    using K = ast::Expr::Kind;
    if (!lw.opts.on("mapjoin") || args.size() != 1 || args[0].label || recv.kind() != K::Method) return std::nullopt;
    if (args[0].value.kind() != K::Str && args[0].value.kind() != K::Name) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(recv.v);
    if (m.name != "map" || m.args.size() != 1 || m.args[0].label || m.args[0].value.kind() != K::Closure)
        return std::nullopt;
    const auto& c = std::get<ast::Expr::Closure>(m.args[0].value.v);
    const auto* in = std::get_if<ast::Expr::Interp>(&c.body->v);
    if (c.params.size() != 1 || c.params[0].ty || !in || in->parts.size() != 1) return std::nullopt;
    const auto* h = std::get_if<ast::InterpPart::Hole>(&in->parts[0].v);
    const auto* n = h ? std::get_if<ast::Expr::Name>(&h->value.v) : nullptr;
    if (!n || n->name != c.params[0].name) return std::nullopt;
    auto lt = static_ty(lw, *m.recv);
    // Texts, chars and ints the runtime joins from the list itself; other
    // elements would be shown one at a time, no faster than the map.
    if (!lt || lt->tag != TyTag::List) return std::nullopt;
    if (!tag_in(lt->e(), {TyTag::Str, TyTag::Char}) && !(lt->e().tag == TyTag::Int && lw.opts.on("joinints")))
        return std::nullopt;
    return lw.lower_method(*m.recv, "join", pos, args, std::nullopt);
}

OptVal plain_default(Lower& lw, const std::string& type, const std::string& name, const std::vector<ast::Arg>& args,
                     const ast::Pos& npos) {
    if (name != "default" || !args.empty()) return std::nullopt;
    if (type == "int") return lw.lower_value(ast::Expr{ast::Expr::Int{"0", npos}}, std::nullopt);
    if (type == "float") return lw.lower_value(ast::Expr{ast::Expr::Float{0.0, npos}}, std::nullopt);
    if (type == "str") return lw.lower_value(ast::Expr{ast::Expr::Str{"", npos}}, std::nullopt);
    if (type == "bool") return lw.lower_value(ast::Expr{ast::Expr::Bool{false, npos}}, std::nullopt);
    return std::nullopt;
}

OptVal list_static(Lower& lw, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args,
                   const ast::Pos& npos) {
    std::optional<Ty> t;
    if (recv.kind() == ast::Expr::Kind::TypeArgs) {
        const auto& ta = std::get<ast::Expr::TypeArgs>(recv.v);
        t = lw.type_of(ast::TypeRef{ast::TypeShape{ast::TypeShape::Named{"List", ta.args}}, ta.pos});
        if (!t) return lw.unsupported(ta.pos, "this list type");
    } else {
        t = *lw.gen.tsubst.find(*path_of(recv));
    }
    auto key = builtin_method(lw, *t, name);
    if (!key && name == "default" && args.empty()) return lower_list(lw, {}, npos, *t);
    if (!key) return lw.unsupported(npos, "`." + name + "()` on `" + t->name() + "`");
    if (const Ty* e = lw.call_errs.find(*key)) lw.call_errs.set("List." + name, *e);
    return lw.call_fn(*key, *key, std::nullopt, args, npos, npos);
}

OptVal list_method(Lower& lw, const ast::Expr& recv, const Ty& elem, const Val& r, const std::string& name,
                   const ast::Pos& pos, const std::vector<Val>& args, const std::vector<ast::Arg>& written) {
    if (name == "pop" && args.empty()) log_list_length(lw, recv, r.id, elem);
    if (&recv == lw.raw_read_recv) {
        lw.raw_read_recv = nullptr;
        if (args.empty())
            if (auto v = raw_end_read(lw, r, elem, name)) return v;
        // The reads that build their optional in opt_at give it raw there.
        if (name == "min" || name == "max" || name == "index_of") {
            lw.raw_opt = true;
            auto v = list_method(lw, recv, elem, r, name, pos, args, written);
            lw.raw_opt = false;
            return v;
        }
    }
    if (name == "len" && args.empty()) return Val{lw.op(Opcode::Len, {r.id}, Ty::Int()), Ty::Int()};
    if (name == "join" && args.size() == 1 && args[0].ty.tag == TyTag::Str)
        if (auto v = join_shown(lw, r, elem, args[0].id)) return v;
    if (name == "join" && args.size() == 1) return lower_join(lw, r, args[0], pos);
    if (name == "push" && args.size() == 1) {
        Ty e = elem;
        if (e.is_unknown()) {
            // The first push settles the element type of an empty list.
            e = args[0].ty;
            Ty lt = Ty::List(e);
            if (r.id >= 0) lw.vals[r.id] = lt;
            lw.retype(recv, lt);
        }
        if (auto s = flat_struct_of(lw, e)) {
            flat_push_value(lw, r, *s, args[0], &written[0].value);
            return Val{-1, Ty::Unit()};
        }
        int64_t v = lw.stored_value(written[0].value, args[0], e, expr_pos(written[0].value));
        log_list_length(lw, recv, r.id, e);
        lw.call(push_entry(e), {r.id, v}, Ty::Unit());
        if (at_watch(lw, pos)) {
            int64_t last = lw.op(Opcode::Sub, {lw.op(Opcode::Len, {r.id}, Ty::Int()), lw.konst(1, Ty::Int())}, Ty::Int());
            watch_note(lw, pos, Val{r.id, Ty::List(e)}, "push", Val{v, e}, "index", Val{last, Ty::Int()});
        }
        return Val{-1, Ty::Unit()};
    }
    return list_method_more(lw, elem, r, name, pos, args, written);
}

// `ok()` of a process result is a zero exit status; `text()` is its output
// followed by its error output.
OptVal output_method(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                     const ast::Pos& npos) {
    if (!args.empty()) return lw.unsupported(npos, "`proc.Output." + name + "` takes no arguments");
    if (name == "ok") {
        int64_t status = load(lw, r.id, 0, Ty::Int());
        return Val{lw.op(Opcode::Eq, {status, lw.konst(0, Ty::Int())}, Ty::Bool()), Ty::Bool()};
    }
    int64_t out = load(lw, r.id, 1, Ty::Str());
    int64_t err = load(lw, r.id, 2, Ty::Str());
    return Val{lw.call("rt.str_cat", {out, err}, Ty::Str()), Ty::Str()};
}

}  // namespace zyl::mir

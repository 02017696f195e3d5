// Calls whose callee is not a method receiver: built-ins, primitives of
// runtime code, constructors, and direct calls of program functions.
#include "host/text.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/system/ffi.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/numbers.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

const OrderedSet& ASSERT_NAMES() {
    static const OrderedSet t{"assert", "assert_eq", "assert_err", "assert_near"};
    return t;
}

}  // namespace

// Tries the module's own name first, then the program's, then a dotted name through an alias. The
// result is always a key present in `structs`, so callers can hand it straight to the constructor
// path.
std::optional<std::string> Lower::type_key(const std::string& name) {
    std::string k = prefix_name(name, prefix);
    if (structs.has(k)) return k;
    // The module's own enum of the name hides a struct of the program's.
    if (k != name && enums.has(k)) return std::nullopt;
    if (structs.has(name)) return name;
    // A struct of an imported module, named through the module's alias.
    if (size_t dot = name.find('.'); dot != std::string::npos) {
        // `substr(dot)` keeps the dot: with the alias `g` standing for `geo`, `g.Point` splits at
        // 1 and becomes `geo` + `.Point`, looked up as `geo.Point`.
        if (const std::string* m = aliases.find(name.substr(0, dot)))
            if (structs.has(*m + name.substr(dot))) return *m + name.substr(dot);
        // A built-in module's type through `use std.fs as files`.
        if (auto m = std_alias(name.substr(0, dot)))
            if (structs.has(*m + name.substr(dot))) return *m + name.substr(dot);
    }
    return std::nullopt;
}

std::optional<std::string> Lower::struct_key_of(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name) {
        const auto& n = std::get<ast::Expr::Name>(e.v).name;
        // A variable in scope hides a struct of the same name, so the call is not taken for a
        // constructor.
        if (lookup(n)) return std::nullopt;
        return type_key(n);
    }
    if (auto p = path_of(e)) return type_key(*p);
    return std::nullopt;
}

namespace {

// A result that is a plain word, or none: it can hold nothing of an argument.
bool word_result(const Ty& t) {
    // The tags are listed rather than excluded, so a type added later counts as able to hold a
    // reference. That is the careful answer, since `call_fn` frees lent slices when this is true.
    switch (t.tag) {
        case TyTag::Int: case TyTag::Float: case TyTag::Bool: case TyTag::U8: case TyTag::Char:
        case TyTag::F32: case TyTag::Sized: case TyTag::Unit:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Lowers the receiver and arguments into `ids`, picks the variant of the callee, emits the call,
// then writes cells back and drops what was only lent. No value means the lowering failed; a
// successful call without a result gives id -1 and Unit.
OptVal Lower::call_fn(const std::string& key, const std::string& shown, std::optional<Val> recv,
                      const std::vector<ast::Arg>& args, const ast::Pos& pos, const ast::Pos& npos,
                      const ast::Expr* recv_place) {
    // Taken before the arguments, whose own calls must not see it.
    int64_t enter = std::exchange(ref_enter, -1);
    // Tested before the signature lookup, so that a refused function without a signature is not
    // reported a second time as an unsupported call.
    if (refused.has(key)) {
        release_held(*this, key);
        broken = true;
        return std::nullopt;
    }
    const Sig* found = sigs.find(key);
    if (!found) return unsupported(npos, "calling `" + shown + "`");
    if (!labels_known(*this, key, args)) return std::nullopt;
    // The inner call takes `ref_enter` again, so the value taken above has to be put back first.
    // The recursion ends only if the reordered list needs no reordering.
    if (auto ordered = ordered_key_args(*this, key, args)) {
        ref_enter = enter;
        return call_fn(key, shown, recv, *ordered, pos, npos, recv_place);
    }
    // A copy, not the pointer: lowering an argument can itself add signatures (a nested call that
    // gives a record away does so below), and the table may move its entries.
    Sig sig = *found;
    // The receiver takes the first parameter, so argument i belongs to parameter k + i. A method
    // with three parameters accepts a receiver and two arguments.
    size_t k = recv ? 1 : 0;
    if (args.size() + k != sig.params.size()) return unsupported(pos, "this call");
    Ids ids;
    std::vector<Cell> cells;
    std::vector<Val> lent;
    Ids given_back;
    // An owned local handed to the parameter the callee stores in its record.
    // Not in constant evaluation, whose step-counted copies call each other,
    // nor where calls are traced by the function's name.
    const InstrModes& im = instr;
    bool traced = im.on || im.calls || im.rec || im.steps || im.tests || im.vals;
    // -1 matches no argument index below. Calls with a receiver are ruled out here, so k is 0
    // whenever `give` is set and it can be compared with i directly.
    int64_t give = recv || in_rt || with_call_mx >= 0 || traced || text::starts_with(fn_name, "init.") ||
                           fn_name.find('#') != std::string::npos
                       ? -1
                       : give_param(*this, key);
    bool given = false;
    // A receiver the callee may change is wrapped as an ordinary argument, so it gets a cell like
    // the others and is written back with them after the call.
    if (recv && recv_place && cell_ty(sig.params[0])) {
        auto c = cell_arg(*this, ast::Arg{std::nullopt, true, false, *recv_place, std::nullopt}, *cell_ty(sig.params[0]), cells);
        if (!c) return std::nullopt;
        ids.push_back(c->id);
    } else if (recv) {
        ids.push_back(shield_recv(*this, key, recv_place, args, Val{convert(*recv, sig.params[0], npos), recv->ty}));
        uniq_consume(*this, key, recv_place);
    }
    for (size_t i = 0; i < args.size(); i++) {
        const ast::Arg& a = args[i];
        const Ty& p = sig.params[k + i];
        if (a.label) return unsupported(pos, "labelled arguments");
        if (auto ct = cell_ty(p)) {
            auto c = cell_arg(*this, a, *ct, cells);
            if (!c) return std::nullopt;
            ids.push_back(c->id);
            continue;
        }
        // These notes describe the one argument lowered next. The lending fields are cleared right
        // after `lower_value`, even when it fails, so that none of them reaches a later argument.
        note_lent_record(*this, key, args, i, p, recv.has_value(), recv_place);
        note_lent_list(*this, key, args, i, p, recv.has_value());
        note_lent_slice_arg(*this, key, args, i, p, recv.has_value());
        lent_made = -1;
        auto v = lower_value(a.value, p);
        lend_args = nullptr;
        lent_slice = nullptr;
        lent_view = false;
        int64_t made = lent_made;
        lent_made = -1;
        if (!v) return std::nullopt;
        if (p.tag == TyTag::List && !p.e().is_unknown() && v->ty.tag == TyTag::List && v->ty.e().is_unknown())
            retype(a.value, p);
        // Copied as its own type, then converted; a record made `any` is
        // copied by its box.
        int64_t id = v->id;
        // Without an overlap the callee reads the caller's own value and no copy is made. With
        // one, a change made through the other path would show in this argument during the call.
        if (is_shared_ty(v->ty) && !(p.tag == TyTag::Any && v->ty.tag != TyTag::Any) &&
            (overlaps_mut(args, i) || overlaps_recv(*this, key, recv_place, a) || reads_through_ref(*this, a.value)))
            id = copy_value(*this, *v);
        // `give_arg` is asked last, once the position and the exact type fit, as a converted value
        // would not be the caller's own record.
        if (give == (int64_t)i && same_ty(v->ty, p) && give_arg(*this, a, *v, id)) given = true;
        id = convert(Val{id, v->ty}, p, expr_pos(a.value));
        if (a.moved) uniq_move(*this, a.value);
        if (uniq_lent(*this, key, i, a, p)) lent.push_back(Val{id, p});
        // The id still equals `made` only if the slice was neither copied nor converted. A callee
        // returning an Int lets it be freed after the call; one returning a list does not, as the
        // result could refer to it.
        if (made >= 0 && id == made && word_result(sig.ret) && opts.on("lentfree")) given_back.push_back(id);
        ids.push_back(id);
    }
    check_mut_overlap(*this, args, npos);
    // Runs on the finished ids, so the preconditions see the same converted values that the callee
    // receives.
    check_requires(*this, key, ids, npos);
    std::vector<std::string> cell_keys;
    Ids cell_vals;
    for (const Cell& c : cells) {
        cell_keys.push_back(c.key);
        cell_vals.push_back(c.cell);
    }
    instr_watch_cells(*this, cell_keys, cell_vals);
    // Paired with `refcell_leave` after the call through `enter` and `token`. Nothing between the
    // two may return early, or the cell would stay entered.
    int64_t token = refcell_enter(*this, enter);
    std::string callee = contract_key(*this, key);
    if (given) {
        // The first such call registers the variant under its own name with an unchanged signature
        // and lists it once in `give_list`; later calls find it in `give_set` and only use the
        // name.
        if (!give_set.has(key)) {
            give_set.add(key);
            give_list.push_back(key);
            sigs.set(key + GIVE_SUFFIX, sig);
        }
        callee = key + GIVE_SUFFIX;
    }
    bool via_path = false;
    // The mutex travels as one extra argument at the end, so `ids` is then one longer than
    // `sig.params`. The name chosen here replaces the one picked above.
    if (int64_t mx = with_call_mutex(*this, key, recv ? recv_place : nullptr, via_path); mx >= 0) {
        callee = key + (via_path ? WITH_PATH_SUFFIX : WITH_CALL_SUFFIX);
        ids.push_back(mx);
    }
    int64_t r = call_direct(callee, ids, sig.ret, npos, shown);
    refcell_leave(*this, enter, token);
    instr_watch_cells_end(*this, cell_keys);
    cells_back(*this, cells);
    for (const Val& t : lent)
        drop_call(*this, t.id, t.ty);
    // A shallow slice lent to the callee is dead once it returns: what the
    // callee keeps of it, it copies, and its result holds no reference.
    for (int64_t s : given_back)
        call("rt.list_lent_free", {s}, Ty::Unit());
    if (sig.ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig.ret};
}

// Resolves a bare name in a fixed order: language forms, function-valued locals, constructors,
// methods of the enclosing type, then program functions. Moving a test changes which meaning wins
// when names coincide.
OptVal Lower::lower_call(const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (callee.kind() == ast::Expr::Kind::Name) {
        const auto& nm = std::get<ast::Expr::Name>(callee.v);
        const std::string& n = nm.name;
        const ast::Pos& npos = nm.pos;
        auto local = lookup(n);
        if (n == "print" && !in_rt) return lower_print(*this, args, pos);
        if (n == "yield" && !in_rt) return lower_yield(*this, args, pos);
        if (ASSERT_NAMES().has(n) && !in_rt && !local) return lower_assert(*this, n, args, npos);
        if (n == "Atomic" && threaded && !in_rt) return lower_atomic_new(*this, nullptr, args, pos);
        if (in_rt && is_rt_prim(n)) return lower_prim(*this, n, args);
        if (n == "unreachable" && !in_rt && !local) return lower_unreachable(*this, args, pos);
        // A local whose binding was refused has reported its problem already.
        if (local && var_ty.get_or(*local, Ty::Unknown()).is_unknown()) {
            broken = true;
            return std::nullopt;
        }
        // Only a local holding a function is called through its value. A local of another known
        // type does not end the search: methods and program functions of the name are still tried.
        if (local && var_ty.get_or(*local, Ty::Unknown()).is_fn()) {
            auto f = lower_name(n, npos, std::nullopt);
            if (!f) return std::nullopt;
            return call_fn_value(*this, *f, args, npos);
        }
        if ((n == "TaskGroup" || n == "Mutex") && threaded && !in_rt && !local) return lower_sync_new(*this, n, args, pos);
        if (!local) {
            if (auto tk = type_key(n)) return new_struct(*this, *tk, args, pos);
        }
        if (!self_ty.empty()) {
            std::string mn = n;
            // An empty name ends the call without a value; any other text replaces the written
            // name in the method lookups that follow.
            if (auto c = local ? std::nullopt : clash_name(*this, named_ty(self_ty), n, nullptr, npos)) {
                if (c->empty()) return std::nullopt;
                mn = *c;
            }
            std::string tk = self_ty + "." + mn;
            // A method of a generic type's instance is made on its first call.
            if (!sigs.has(tk))
                if (auto ik = own_method(*this, named_ty(self_ty), mn)) tk = *ik;
            if (sigs.has(tk)) {
                // A function literal of a method reaches `self` as a capture.
                int64_t sv = self_val;
                if (auto sk = sv < 0 ? lookup("self") : std::nullopt) sv = read_var(*sk, cur);
                if (sv < 0) return unsupported(npos, "a bare call of the method `" + n + "` here");
                return call_fn(tk, n, Val{sv, named_ty(self_ty)}, args, pos, npos);
            }
            if (refused.has(tk)) {
                release_held(*this, tk);
                broken = true;
                return std::nullopt;
            }
            // A method with type parameters of its own, as `self.f(...)` calls it.
            if (auto sk = local ? std::nullopt : lookup("self")) {
                Val sv{read_var(*sk, cur), var_ty.get_or(*sk, named_ty(self_ty))};
                // Tells two failures apart. If the count of problems is unchanged, no such method
                // applied and the search goes on; if it grew, say from 3 to 4, the call has failed
                // and is not tried under another meaning.
                size_t before = problems.size();
                if (auto v = own_generic_method(*this, sv, mn, args, npos)) return v;
                if (problems.size() > before) return std::nullopt;
            }
        }
        if (in_rt && args.empty() && !local && self_ty.empty())
            if (auto c = rt_const(*this, prefix + n)) {
                Ty t = sigs.find(prefix + n)->ret;
                return Val{konst(*c, t), t};
            }
        std::string key = prefix + n;
        // Inside a module its own function wins, even a refused one. Only a name unknown there
        // falls back to the unprefixed function, and only if it is in `lazy_names`.
        if (!sigs.has(key) && !refused.has(key) && !prefix.empty() && lazy_names.has(n)) key = n;
        // A program's own `zip` takes precedence over the built-in one.
        if (n == "zip" && !sigs.has(key) && !refused.has(key)) return lower_zip(*this, args, pos);
        if (!in_rt && needs_c_call(*this, key)) return lower_variadic(*this, key, args, pos, npos);
        return call_fn(key, n, std::nullopt, args, pos, npos);
    }
    // A path that names no struct falls through to the end, where it is lowered as a value and
    // called.
    if (callee.kind() == ast::Expr::Kind::Member) {
        if (auto k = struct_key_of(callee)) return new_struct(*this, *k, args, pos);
    }
    if (callee.kind() == ast::Expr::Kind::TypeArgs) {
        const auto& ta = std::get<ast::Expr::TypeArgs>(callee.v);
        // `List[T]()` starts with room for zero elements. The entry is chosen by the whole list
        // type, so the type is built again from the name and its arguments.
        if (ta.name == "List" && ta.args.size() == 1 && args.empty()) {
            ast::TypeRef tr{ast::TypeShape{ast::TypeShape::Named{"List", ta.args}}, ta.pos};
            auto t = type_of(tr);
            if (!t) return unsupported(ta.pos, "this list type");
            int64_t zero = konst(0, Ty::Int());
            return Val{call(list_new_entry(*this, *t), {zero}, *t), *t};
        }
        if ((ta.name == "Map" || ta.name == "Set") && args.empty()) return lower_coll_new(*this, ta.name, ta.args, ta.pos);
        if (ta.name == "Channel" && !in_rt && !lookup(ta.name)) return lower_chan_new(*this, ta.args, args, pos);
        if (threaded && !in_rt && !lookup(ta.name)) {
            if (ta.name == "Atomic") return lower_atomic_new(*this, &ta.args, args, pos);
            if (ta.name == "Mutex") return lower_mutex_new(*this, &ta.args, args, pos);
            if (ta.name == "TaskGroup") return lower_group_new(*this, &ta.args, args, pos);
        }
        return unsupported(ta.pos, "`" + ta.name + "[...]`");
    }
    // Whatever is left, such as a call on another call's result, must give a function value. It is
    // lowered before the arguments.
    auto f = lower_value(callee, std::nullopt);
    if (!f) return std::nullopt;
    return call_fn_value(*this, *f, args, expr_pos(callee));
}

}  // namespace zyl::mir

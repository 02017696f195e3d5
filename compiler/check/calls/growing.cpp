// Generic functions whose calls of each other nest their type parameters
// ever deeper (`f[T]` calling `f[List[T]]`) would need an instance for every
// depth; the build refuses them, and so does the check.
#include <algorithm>
#include <set>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"

namespace zyl::check {

namespace {

const char* HELP = "pass the type parameters on as they are, not inside bigger types built of them";

// 0: `t` holds none of the type parameters `ids`; 1: it is one of them;
// 2: it holds one inside a bigger type.
int holds_params(const Ty& t, const std::vector<int64_t>& ids) {
    if (t.is(Ty::Kind::Param)) return std::count(ids.begin(), ids.end(), t.index) ? 1 : 0;
    for (const auto& a : t.args)
        if (holds_params(a, ids)) return 2;
    for (const auto& e : t.errs)
        if (holds_params(e, ids)) return 2;
    return 0;
}

bool reaches(const Checker& c, int64_t from, int64_t to) {
    std::set<int64_t> seen{from};
    std::vector<int64_t> todo{from};
    while (!todo.empty()) {
        int64_t f = todo.back();
        todo.pop_back();
        if (f == to) return true;
        for (auto it = c.generic_calls.lower_bound({f, INT64_MIN}); it != c.generic_calls.end() && it->first.first == f;
             ++it)
            if (seen.insert(it->first.second).second) todo.push_back(it->first.second);
    }
    return false;
}

// Whether `t` names the type `self` (of `kind`) with arguments that nest
// its own parameters `ids` inside bigger types.
bool nests_itself(const Ty& t, Ty::Kind kind, int64_t self, const std::vector<int64_t>& ids) {
    if (t.is(kind) && t.index == self)
        for (const auto& a : t.args)
            if (holds_params(a, ids) == 2) return true;
    for (const auto& a : t.args)
        if (nests_itself(a, kind, self, ids)) return true;
    return false;
}

void refuse_type(Checker& c, std::set<int64_t>& done, ast::Pos at, const std::string& name) {
    if (!done.insert(check::pos_key(at)).second) return;
    c.err_help(Rule::native_subset_1, at, "`" + name + "` needs ever deeper type arguments of itself", HELP);
}

}  // namespace

void note_generic_call(Checker& c, int64_t callee, const std::vector<Bind>& b) {
    if (c.cur_fn < 0 || size_t(c.cur_fn) >= c.sigs.size()) return;
    const std::vector<int64_t>& own = c.sigs[size_t(c.cur_fn)].generics;
    if (own.empty()) return;
    int most = 0;
    for (const auto& bind : b) most = std::max(most, holds_params(bind.ty, own));
    if (most == 0) return;
    bool& grows = c.generic_calls[{c.cur_fn, callee}];
    grows = grows || most == 2;
}

// A generic body that makes an optional of its parameter (`xs.first()`,
// `while y := ys.pop()`) can't be built for an `any` type, which has no
// optional form: the call that binds one is refused, as a call whose result
// is such an optional is.
void refuse_opt_any_binds(Checker& c) {
    std::set<int64_t> opt = c.opt_params;
    for (bool grew = true; grew;) {
        grew = false;
        for (auto [callee, caller] : c.param_flows)
            if (opt.count(callee) && opt.insert(caller).second) grew = true;
    }
    // A call whose own result is such an optional is refused already.
    std::set<std::pair<int64_t, int64_t>> told;
    for (const auto& d : c.diags)
        if (d.rule == rules::code(Rule::trait_any_5) || d.rule == rules::code(Rule::native_subset_1))
            for (const AnyBind& a : c.any_binds)
                if (a.at.line == d.pos.line && a.at.col == d.pos.col) told.insert({check::pos_key(a.at), a.param});
    for (const AnyBind& a : c.any_binds) {
        if (!opt.count(a.param) || !told.insert({check::pos_key(a.at), a.param}).second) continue;
        const std::string& p = c.tparams[size_t(a.param)].name;
        if (a.handle) {
            c.err(Rule::native_subset_1, a.at,
                  "not in the native subset yet: `" + a.callee + "` makes an optional `" + p + "`, here an optional " +
                      a.shown);
            continue;
        }
        c.err_help(Rule::trait_any_5, a.at,
                   "`" + a.callee + "` makes an optional `" + p + "`, here " + a.shown +
                       ", and an `any` value has no optional form yet",
                   "call it with a concrete type in place of " + a.shown);
    }
}

// A generic body that makes a channel or a mutex of its parameter can't be
// built for a type the channel can't carry or the mutex can't hold (an
// optional, a function, an `any` value, a pointer): the call that binds one
// is refused, as a `Channel` or `Mutex` of it written out is.
void refuse_held_binds(Checker& c) {
    auto reached = [&](std::set<int64_t> ps) {
        for (bool grew = true; grew;) {
            grew = false;
            for (auto [callee, caller] : c.param_flows)
                if (ps.count(callee) && ps.insert(caller).second) grew = true;
        }
        return ps;
    };
    const std::set<int64_t> chans = reached(c.chan_params), mutexes = reached(c.mutex_params);
    std::set<int64_t> told;
    for (const AnyBind& a : c.held_binds) {
        bool chan = a.no_channel && chans.count(a.param), mutex = a.no_mutex && mutexes.count(a.param);
        if ((!chan && !mutex) || !told.insert(check::pos_key(a.at)).second) continue;
        const std::string& p = c.tparams[size_t(a.param)].name;
        c.err(chan ? Rule::conc_share_4 : Rule::native_subset_1, a.at,
              std::string(chan ? "" : "not in the native subset yet: ") + "`" + a.callee + "` makes a " +
                  (chan ? "`Channel`" : "`Mutex`") + " of `" + p + "`, here of " + a.shown);
    }
}

void refuse_growing_generics(Checker& c) {
    std::set<int64_t> refused, done;
    for (const auto& [edge, grows] : c.generic_calls) {
        auto [caller, callee] = edge;
        if (!grows || refused.count(callee) || !reaches(c, callee, caller)) continue;
        refused.insert(callee);
        // A method's instances start with its type's, which nest first.
        const ast::FnDecl& f = c.prog.fns[size_t(callee)];
        const TypeDef* owner = f.owner ? c.type_defs.find(f.owner->name) : nullptr;
        bool generic = owner && !(owner->kind == TypeDef::Kind::DStruct ? c.struct_params : c.enum_params)[size_t(owner->index)].empty();
        if (!generic)
            refuse_type(c, done, f.pos, f.name);
        else if (owner->kind == TypeDef::Kind::DStruct)
            refuse_type(c, done, c.prog.structs[size_t(owner->index)].pos, f.owner->name);
        else
            refuse_type(c, done, c.prog.enums[size_t(owner->index)].pos, f.owner->name);
    }
    for (size_t i = 0; i < c.field_types.size() && i < c.struct_params.size(); ++i) {
        const auto& ids = c.struct_params[i];
        if (ids.empty() || ast::in_prelude(c.prog.structs[i].pos)) continue;
        for (const auto& t : c.field_types[i])
            if (nests_itself(t, Ty::Kind::Struct, int64_t(i), ids)) {
                refuse_type(c, done, c.prog.structs[i].pos, c.prog.structs[i].name);
                break;
            }
    }
    for (size_t i = 0; i < c.variant_types.size() && i < c.enum_params.size(); ++i) {
        const auto& ids = c.enum_params[i];
        if (ids.empty() || ast::in_prelude(c.prog.enums[i].pos)) continue;
        bool found = false;
        for (const auto& v : c.variant_types[i])
            for (const auto& t : v) found = found || nests_itself(t, Ty::Kind::Enum, int64_t(i), ids);
        if (found) refuse_type(c, done, c.prog.enums[i].pos, c.prog.enums[i].name);
    }
}

}  // namespace zyl::check

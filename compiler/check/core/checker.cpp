// The checker's state, its diagnostic helpers and the entry points with
// their order of checks.
#include "check/checker.hpp"
#include "check/calls/args.hpp"
#include "check/ffi/ffi_c.hpp"
#include "check/body/body.hpp"
#include "check/core/collect.hpp"
#include "check/core/contracts.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/core/final.hpp"
#include "check/testing/fixtures.hpp"
#include "check/testing/tools.hpp"
#include "check/core/uses.hpp"
#include "check/effects/grants.hpp"
#include "check/errors/errfix.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfix.hpp"
#include "check/own/moves.hpp"
#include "check/own/ownership.hpp"
#include "check/parallel/parallel.hpp"
#include "check/types/distinct.hpp"
#include "check/types/impls.hpp"
#include "check/types/traitcall.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"

#include <algorithm>
#include <atomic>

#include "ast/lines.hpp"
#include "ast/runtime_name.hpp"
#include "ast/tables.hpp"
#include "host/sys.hpp"

namespace zyl::check {

// The helpers here build a Diag and hand it to push. None of them tells its caller to stop, so a
// caller that can't go on must return or fall back to a value such as unknown_ty() itself.
void Checker::err(Rule r, ast::Pos at, std::string message) {
    push(Diag::new_(rules::code(r), at, std::move(message)));
}

void Checker::err_help(Rule r, ast::Pos at, std::string message, std::string help) {
    push(Diag::new_(rules::code(r), at, std::move(message)).with_help(std::move(help)));
}

// The flag is set on a named Diag before the push, because the push moves it away.
void Checker::warn_help(Rule r, ast::Pos at, std::string message, std::string help) {
    Diag d = Diag::new_(rules::code(r), at, std::move(message)).with_help(std::move(help));
    d.warning = true;
    push(std::move(d));
}

// A gap isn't a diagnostic. It sets the sticky `gapped` flag and returns an unknown type that the
// caller can pass on. Whoever wants to know which declaration has the gap clears the flag before
// checking it and reads it after, as collect_consts does.
Ty Checker::gap(const std::string& what) {
    gapped = true;
    if (show_gaps) io::eprint("gap " + what);
    return unknown_ty();
}

// Scans from the newest local back, so a shadowing declaration wins: after `x int` and then `x
// str`, the lookup gives the `str` one. The name set is just a quick filter; a name may be in it
// with no local left in the list, which is why the scan can still end in nullopt.
std::optional<Local> Checker::local(const std::string& name) const {
    if (!local_names.count(name)) return std::nullopt;
    for (auto it = locals.rbegin(); it != locals.rend(); ++it)
        if (it->name == name) return *it;
    return std::nullopt;
}

// Both containers must grow together: a local added to `locals` alone would be invisible to
// local(), which asks the name set first.
void Checker::push_local(const Local& l) {
    local_names.insert(l.name);
    locals.push_back(l);
}

// The id is the index in `tparams`, and other tables keep it, so entries must not be moved or
// removed. declare_generics turns `is_const` on afterwards for a const parameter.
int64_t Checker::add_tparam(const std::string& name, std::vector<int64_t> bounds) {
    tparams.push_back(TParam{name, std::move(bounds), false});
    return int64_t(tparams.size()) - 1;
}

int64_t pos_key(ast::Pos p) { return int64_t(p.line) * 65536 + p.col; }

const std::vector<std::string>& BUILTIN_FN_NAMES() {
    static const std::vector<std::string> t{"print", "unreachable", "assert", "assert_eq", "assert_err", "assert_near"};
    return t;
}

bool is_builtin_type_name(const std::string& name) {
    static const std::vector<std::string> generic{"List", "Map", "Set", "Task", "TaskGroup", "Channel", "Mutex", "Atomic"};
    return ast::base_type(name) || std::find(generic.begin(), generic.end(), name) != generic.end();
}

// These tables run parallel to the program's functions and constants, so later code indexes them
// without a size check; collect_consts writes `const_types[i]` directly. An empty entry there
// means no type has been settled yet.
Checker new_checker(const ast::Program& program, bool show_gaps) {
    Checker c;
    c.prog = program;
    c.show_gaps = show_gaps;
    c.inferred.assign(program.fns.size(), {});
    c.local_err_slots.clear();
    c.const_types.assign(program.consts.size(), std::nullopt);
    c.const_busy.assign(program.consts.size(), false);
    return c;
}


static std::vector<int64_t> sorted_keys(const std::set<int64_t>& s) { return {s.begin(), s.end()}; }

static void check_runtime_names(Checker& c) {
    for (const ast::RuntimeNameDecl& d : ast::runtime_name_decls(c.prog))
        if (!ast::in_prelude(d.pos)) c.err(Rule::mod_unit_1, d.pos, ast::runtime_name_message(d));
}

// A parameter written without a type (the parser reported it) is offered
// the type every call's argument has, where all of them agree: the report
// takes the place of the parser's, with the fix. Only offered: a call the
// program doesn't make yet may want another type.
static void offer_param_types(Checker& c) {
    for (const auto& [f, seen] : c.untyped_args) {
        const auto& params = c.prog.fns[size_t(f)].params;
        for (size_t k = 0; k < params.size() && k < seen.size(); ++k) {
            if (!ast::is_untyped_param(params[k].ty)) continue;
            // A call whose argument isn't known (a recursive `fib(n - 1)` of
            // the untyped `n` itself) neither agrees nor disagrees.
            std::vector<Ty> ts;
            for (const Ty& t : seen[k])
                if (!has_unknown(t)) ts.push_back(t);
            // At least one known type is needed, and all of them must equal the first. Calls
            // `f(1)` and `f(2)` agree on `int`; `f(1)` and `f("a")` don't. A caller's own type
            // parameter is refused, because its name would mean nothing in the callee.
            bool agree = !ts.empty() && std::all_of(ts.begin(), ts.end(), [&](const Ty& t) {
                return has_value(t) && !t.is(Ty::Kind::Param) && same(t, ts[0]);
            });
            // The report names the token standing where the type belongs: in `fn f(a, b)` it is
            // `,` for `a` and `)` for `b`.
            ast::Pos at = params[k].ty.pos;
            Diag d = Diag::new_(rules::code(Rule::gram_fn_2), at,
                                std::string("expected the parameter's type (written `name Type`), found `") +
                                    (k + 1 == params.size() ? ")" : ",") + "`");
            if (agree) {
                std::string t = c.ty_name(ts[0]);
                d = d.with_help("every call of `" + c.prog.fns[size_t(f)].name + "` passes " + c.show(ts[0]) + " as `" +
                                params[k].name + "`")
                        .with_fix("write `" + params[k].name + " " + t + "`", {fix::insert(at, " " + t)});
            }
            c.push(std::move(d));
        }
    }
}

// Relaxed order is enough: the counter guards no other data, and the atomic add alone keeps
// parallel checks from losing counts.
static std::atomic<int64_t> checks_begun{0};

int64_t check_count() { return checks_begun.load(std::memory_order_relaxed); }

Checker checked_fns(const ast::Program& program, bool facts, const std::vector<std::string>& deny, bool show_gaps) {
    checks_begun.fetch_add(1, std::memory_order_relaxed);
    Checker c = new_checker(program, show_gaps);
    c.denied = deny;
    c.list_param = c.add_tparam("T", {});
    // The order matters. Type parameter bounds are looked up among the traits, fields can name a
    // type declared further down once all types are registered, and constants are tested for
    // clashes against the functions already collected.
    collect_traits(c);
    collect_types(c);
    collect_impls(c);
    resolve_fields(c);
    check_unique_fields(c);
    collect_fns(c);
    collect_consts(c);
    check_uses(c);
    check_deferred_bounds(c);
    check_runtime_names(c);
    check_main(c);
    check_attrs(c);
    check_externs(c);
    check_impls(c);
    check_distinct_decls(c);
    c.clash_names = clash_names(c);
    for (size_t s = 0; s < c.prog.structs.size(); ++s) {
        if (ast::in_prelude(c.prog.structs[s].pos)) continue;
        check_invariants(c, int64_t(s));
        check_field_defaults(c, int64_t(s));
    }
    std::vector<int64_t> inferring;
    for (size_t i = 0; i < c.sigs.size(); ++i)
        if (c.sigs[i].ret.is(Ty::Kind::Res) && c.sigs[i].ret.errs_inferred) inferring.push_back(int64_t(i));
    // Inferred error sets grow until a pass changes nothing. If `a` calls `b` and `b` calls `c`,
    // checked in that order, the errors of `c` can need three passes to reach `a` and a fourth to
    // see no change; the limit of function count plus one allows that and guarantees an end.
    for (size_t pass = 0; !inferring.empty() && pass < c.prog.fns.size() + 1; ++pass) {
        auto before = c.inferred;
        size_t saved = c.diags.size();
        for (int64_t i : inferring) check_fn(c, i);
        // Diagnostics of a trial pass are dropped, since the full pass below checks the same
        // bodies again and would report them twice.
        c.diags.resize(saved);
        // What one pass recorded must not reach the next.
        c.move_sites.clear();
        c.discard_sites.clear();
        c.call_marks.clear();
        c.symbols.clear();
        c.weak_symbols.clear();
        c.error_flows.clear();
        if (c.inferred == before) break;
    }
    c.discard_sites.clear();
    c.discards.clear();
    c.generic_calls.clear();
    c.any_binds.clear();
    c.held_binds.clear();
    // Switched on after the trial passes, so facts are recorded from the final reading of the
    // bodies.
    c.recording = facts;
    // The lists are emptied but the entries stay: they mark which functions have an untyped
    // parameter, and the loop below asks for them.
    for (auto& [f, seen] : c.untyped_args)
        for (auto& ts : seen) ts.clear();
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        size_t from = c.diags.size();
        check_fn(c, int64_t(i));
        // A body read with a parameter of no type: its fixes wait for the
        // type (a result type told from it could be wrong).
        if (c.untyped_args.count(int64_t(i)))
            for (size_t k = from; k < c.diags.size(); ++k) c.diags[k].fixes.clear();
    }
    offer_param_types(c);
    refuse_growing_generics(c);
    refuse_opt_any_binds(c);
    refuse_held_binds(c);
    refuse_unbuilt_decls(c);
    attach_text_fixes(c);
    attach_error_set_fixes(c);
    c.recording = false;
    return c;
}


// Runs the rules that need all bodies checked. Some write into the checker, others return a list
// that is appended, so their order here is the order of the diagnostics before the final
// filtering.
Analysis analyze_denying(const ast::Program& program, bool facts, const std::vector<std::string>& deny,
                         bool show_gaps, ParSites* sites) {
    Checker c = checked_fns(program, facts, deny, show_gaps);
    if (sites) *sites = parallel_sites_of(c);
    check_drop_impls(c);
    for (auto& d : check_moves(c)) c.diags.push_back(std::move(d));
    for (auto rule : {check_pure, check_caps, check_discards, check_denied})
        for (auto& d : rule(c)) c.diags.push_back(std::move(d));
    for (auto& d : check_tools(c, c.prog)) c.diags.push_back(std::move(d));
    for (auto& d : check_grants(c)) c.diags.push_back(std::move(d));
    for (auto& d : check_handles(c.prog)) c.diags.push_back(std::move(d));
    for (auto& d : check_observe_fields(c.prog)) c.diags.push_back(std::move(d));
    for (auto rule : {check_contract_effects, check_constants, check_par, check_par_comps})
        for (auto& d : rule(c)) c.diags.push_back(std::move(d));
    remap_generated(c);
    // Must follow the last rule: both filters weigh diagnostics against one another and need the
    // complete list.
    c.diags = drop_clash_cascade(drop_unused_on_errors(c.diags));
    Analysis a;
    a.checked = Checked{c.diags, sorted_keys(c.gapped_fns), sorted_keys(c.gapped_structs),
                        sorted_keys(c.gapped_consts), gapped_impl_lines(c), {}, {}, {}, {}, {}};
    for (const auto& [key, pos] : c.int_divisions) a.checked.int_divisions.push_back(pos);
    for (const auto& [key, pos] : c.int_remainders) a.checked.int_remainders.push_back(pos);
    for (const auto& [key, tr] : c.trait_picks)
        a.checked.trait_picks.push_back({ast::Pos{int32_t(key / 65536), int32_t(key % 65536)}, tr});
    for (int64_t key : c.text_raises) a.checked.text_raises.push_back(ast::Pos{int32_t(key / 65536), int32_t(key % 65536)});
    // An owner is named when it is the sole one; with two or more, the entry holds an empty name.
    for (const auto& [key, owners] : c.field_owners)
        a.checked.field_owners.push_back(
            {ast::Pos{int32_t(key / 65536), int32_t(key % 65536)}, owners.size() == 1 ? *owners.begin() : ""});
    if (facts) {
        // Copies just the BodyRecords part of the checker into the result; the rest of its state
        // is left behind.
        static_cast<BodyRecords&>(a) = c;
        a.effects = program_effects(c).sets;
        for (size_t i = 0; i < c.prog.fns.size() && i < c.sigs.size(); ++i)
            if (!ast::in_prelude(c.prog.fns[i].pos) && c.sigs[i].ret.is(Ty::Kind::Res))
                a.error_sets[int64_t(i)] = type_names_sorted(c, errs_of(c, c.sigs[i].ret));
    }
    return a;
}

Analysis analyze(const ast::Program& program, bool facts, bool show_gaps) {
    return analyze_denying(program, facts, {}, show_gaps);
}

Checked analyze_dump(const ast::Program& program, bool show_gaps) { return analyze(program, false, show_gaps).checked; }

}  // namespace zyl::check

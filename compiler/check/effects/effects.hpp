#pragma once
// Effect facts: what every function may do besides computing its result,
// inferred from the tables body checking leaves, and the rules built on
// them (`@pure`, `@caps`, denied capabilities, pure contracts and module
// constants), plus the effects report.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/members.hpp"
#include "ast/program.hpp"
#include "check/checker.hpp"
#include "host/omap.hpp"

namespace zyl::check {

struct StdEffectRow {
    std::string module;
    std::vector<std::string> fns;
    std::vector<std::string> effects;
};
const std::vector<StdEffectRow>& STD_EFFECTS();
// Every effect that travels to callers: what an unknown call may do.
const std::vector<std::string>& ALL_IMPURE();

bool impure(const std::string& effect);
// Whether the names hold x.
bool holds_name(const std::vector<std::string>& xs, const std::string& x);
// The effects of a standard function, or none when the table doesn't list it.
std::optional<std::vector<std::string>> std_effects(const std::string& module, const std::string& fn);

struct BodyFacts {
    std::map<int64_t, int64_t> call_fns;
    std::map<int64_t, int64_t> fn_values;
    std::map<int64_t, int64_t> trait_calls;
    std::map<int64_t, int64_t> distinct_calls;
    std::map<int64_t, std::string> std_calls;
    std::set<int64_t> ui_calls;
    std::map<int64_t, std::string> net_calls;
    std::set<int64_t> regex_calls;
    std::set<int64_t> ref_writes;
    std::set<int64_t> handle_uses;
    std::set<int64_t> atomic_calls;
    std::set<int64_t> lib_calls;
    std::set<int64_t> typed_literals;
    std::map<int64_t, bool> blind_calls;
    std::map<std::string, int64_t> free;
    std::vector<int64_t> implicit_fns;
    std::map<int64_t, int64_t> next_calls;
    std::set<std::string> enum_names;
    // Methods (every function but the free ones) by name, in program order.
    std::map<std::string, std::vector<int64_t>> methods;
    // Out of line (effects.cpp), as Walked's and Effects' are.
    ZYL_COPY_MEMBERS(BodyFacts)
};
BodyFacts facts(const Checker& c);
std::vector<int64_t> implementations(const ast::Program& prog, int64_t tr, const std::string& n);

using EffectMap = OrderedMap<std::string, std::string>;
EffectMap declared_effects(const ast::FnDecl& f);

// A function's calls: those met one by one, in the order first met, and
// the implicit methods (every `to_str`, `eq`, `cmp` and `hash` of the
// program) as one group from the first comparison, interpolation or print
// on; kept apart, a large program's calls don't hold every method for every
// function.
std::vector<int64_t> expand_calls(const std::vector<int64_t>& own, int64_t implicit_at,
                                  const std::vector<int64_t>& implicit);

// The effect walk of one piece of code.
struct Walked {
    EffectMap direct;
    std::vector<int64_t> own_calls;    // without the implicit group
    std::set<int64_t> called;          // the same, for the lookup per call site
    const std::vector<int64_t>* implicit = nullptr;  // the group, once a site may run it
    int64_t implicit_at = -1;          // where in the order the group comes
    int64_t depth = 0;
    bool wrote_ref = false;            // a write through a `ref`, which no `mut` at a call shows
    ZYL_COPY_MEMBERS(Walked)

    // Every call, the group's in their place.
    std::vector<int64_t> calls() const;

    void add_effect(const std::string& e, const std::string& where);
    void add_call(int64_t f);
    void add_implicit(const BodyFacts& bf);
    void ref_write(const BodyFacts& bf, const ast::Expr& place);
    void block(const ast::Program& p, const BodyFacts& bf, const std::vector<ast::Stmt>& body);
    void stmt(const ast::Program& p, const BodyFacts& bf, const ast::Stmt& s);
    void expr(const ast::Program& p, const BodyFacts& bf, const ast::Expr& e);
    void method(const ast::Program& p, const BodyFacts& bf, const ast::Expr::Method& m);
};

struct Effects {
    std::vector<EffectMap> direct;
    std::vector<std::vector<int64_t>> own_calls;  // per function, as Walked's
    std::vector<int64_t> implicit_at;             // -1: the function runs no implicit method
    std::vector<int64_t> implicit;                // the implicit group
    std::vector<std::vector<std::string>> sets;
    std::vector<bool> ref_writers;                // per function: its own body writes through a `ref`
    ZYL_COPY_MEMBERS(Effects)

    std::vector<int64_t> calls(size_t i) const { return expand_calls(own_calls[i], implicit_at[i], implicit); }
    // Whether the walk, or a function it may call, writes through a `ref`.
    bool reaches_ref_write(const Walked& w) const;

    EffectMap of_walk(const ast::Program& p, const Walked& w) const;
    std::string chain(const ast::Program& p, int64_t from, const std::string& e) const;
};
Effects infer_effects(const ast::Program& p, const BodyFacts& bf);

// The same, made once per check: the rules that run after every body is
// checked share them (each used to infer the whole program's effects again).
struct EffectsMemo {
    BodyFacts facts;
    std::optional<Effects> effects;
};
const BodyFacts& body_facts(const Checker& c);
const Effects& program_effects(const Checker& c);

struct EffectGroup {
    std::vector<std::string> effects;
    std::string chain;
};
std::string display_name(const ast::Program& p, const ast::FnDecl& f);
void add_to_group(std::vector<EffectGroup>& groups, const std::string& e, const std::string& ch);
std::string group_text(const std::vector<EffectGroup>& groups);
std::string describe_effects(const ast::Program& p, const Effects& fx, int64_t i, const std::vector<std::string>& es);

// The whole-program rules; none changes the Checker.
std::vector<Diag> check_pure(const Checker& c);
std::vector<Diag> check_caps(const Checker& c);
std::vector<Diag> check_denied(const Checker& c);
std::vector<Diag> check_contract_effects(const Checker& c);
std::vector<Diag> check_constants(const Checker& c);
std::vector<Diag> check_discards(const Checker& c);

// The effects command's report, text or JSON.
std::string effects_report(const ast::Program& p, bool json, bool show_gaps);
// Per generator name: "" when it may run, else what it would do or why
// its code doesn't check.
std::vector<std::string> generator_effects(const ast::Program& p, const std::vector<std::string>& names,
                                           bool show_gaps);

}  // namespace zyl::check

// The pass table's rows as data, and the loop that runs them: the
// pipeline, the lowering's clean-up and `zyl mir --passes`.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "host/phases.hpp"
#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/opt/branches/ifconv.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

using FuncEntry = void (*)(Func&);
using FuncSwEntry = void (*)(Func&, const OptSwitches&);
using FuncPipeEntry = void (*)(Func&, Pipe&);
using ModuleEntry = void (*)(Module&);
using ModuleSwEntry = void (*)(Module&, const OptSwitches&);
using ModulePipeEntry = void (*)(Module&, Pipe&);

// Every entry runs as one that takes the driver's state.
struct Entry {
    FuncEntry func = nullptr;
    FuncSwEntry func_sw = nullptr;
    FuncPipeEntry func_pipe = nullptr;
    ModuleEntry module = nullptr;
    ModuleSwEntry module_sw = nullptr;
    ModulePipeEntry module_pipe = nullptr;
    constexpr Entry(FuncEntry f) : func(f) {}
    constexpr Entry(FuncSwEntry f) : func_sw(f) {}
    constexpr Entry(FuncPipeEntry f) : func_pipe(f) {}
    constexpr Entry(ModuleEntry m) : module(m) {}
    constexpr Entry(ModuleSwEntry m) : module_sw(m) {}
    constexpr Entry(ModulePipeEntry m) : module_pipe(m) {}
    void run(Func& f, Pipe& p) const {
        if (func) func(f);
        else if (func_sw) func_sw(f, p.sw);
        else func_pipe(f, p);
    }
    void run(Module& m, Pipe& p) const {
        if (module) module(m);
        else if (module_sw) module_sw(m, p.sw);
        else module_pipe(m, p);
    }
    // A clean-up row, which takes no driver state.
    void run(Func& f, const OptSwitches& sw) const {
        if (func) func(f);
        else func_sw(f, sw);
    }
};

template <typename E>
constexpr bool takes_func = std::is_same_v<E, FuncEntry> || std::is_same_v<E, FuncSwEntry> ||
                            std::is_same_v<E, FuncPipeEntry>;

template <typename E>
constexpr bool runs_alone = std::is_same_v<E, FuncEntry> || std::is_same_v<E, FuncSwEntry>;

// A row whose entry takes something else than its kind says, or a clean-up
// row that would need the driver's state.
#define PASS(name, word, off, kind, stage, entry)                                                      \
    static_assert(takes_func<decltype(&entry)> == (PassKind::kind != PassKind::Module),               \
                  "passes.def: the entry of " #name " does not take what its kind says");             \
    static_assert(Stage::stage != Stage::CleanUp || runs_alone<decltype(&entry)>,                      \
                  "passes.def: the clean-up row " #name " takes more than a function and the switches");
#define ORDER(first, then, last, why)
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH

struct Row {
    PassInfo info;
    Entry entry;
};

const Row ROWS[] = {
#define PASS(name, word, off, kind, stage, entry) \
    {{Pass::name, word, off, PassKind::kind, Stage::stage}, Entry(&entry)},
#define ORDER(first, then, last, why)
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH
};
static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == PASS_COUNT);

const Row& row(Pass p) { return ROWS[size_t(p)]; }

bool in_runtime_pipeline(const Func& f) { return text::starts_with(f.name, "rt."); }

bool explains(const std::string& explain, const std::string& name) {
    return !explain.empty() && (name == explain || text::ends_with(name, "." + explain));
}

// What the verifier said of each function after the last row, by name.
using KnownPasses = std::map<std::string, std::vector<std::string>>;

// The rows of one function in a sweep, skipped rows and the runtime's own
// left out.
void run_sweep_rows(Func& f, Pipe& p, const std::vector<Pass>& steps, size_t k, size_t end, bool check,
                    KnownPasses& known, std::vector<std::string>& out) {
    bool runtime = in_runtime_pipeline(f);
    for (size_t j = k; j < end; ++j) {
        Pass s = steps[j];
        if (p.sw.skips(s) || (runtime && row(s).info.kind == PassKind::Program)) continue;
        row(s).entry.run(f, p);
        if (check) blame_new(f, s, known[f.name], out);
    }
}

// Whether one of the rows from k to end runs on the function: a sweep of
// program rows passes the runtime's functions by.
bool sweep_runs_on(const Func& f, const Pipe& p, const std::vector<Pass>& steps, size_t k, size_t end) {
    bool runtime = in_runtime_pipeline(f);
    for (size_t j = k; j < end; ++j)
        if (!p.sw.skips(steps[j]) && !(runtime && row(steps[j]).info.kind == PassKind::Program)) return true;
    return false;
}

// Rows that read the inlining tables and add trap sites to the module as
// they go: with sitesplit off a sweep with one of them works through the
// functions in order.
bool inlines(Pass s) { return s == Pass::expand || s == Pass::unroll; }

// The other functions as a function of a side-by-side sweep sees them:
// the module as the sweep found it, without the function itself, as the
// function taken out of the list in an ordered sweep leaves it. Each
// answer is noted so that the sweep can tell whether the ordered one
// would have given the same.
class SweepLookup : public FuncLookup {
public:
    SweepLookup(const Module& m, const FuncNames& names, size_t self) : m_(m), names_(names), self_(self) {}
    const Func* find(const std::string& name) const override {
        int64_t at = last_named(names_, name, self_);
        asked.push_back({name, at});
        return at < 0 ? nullptr : &m_.funcs[size_t(at)];
    }
    static int64_t last_named(const FuncNames& names, const std::string& name, size_t self) {
        const std::vector<size_t>& at = names.places(name);
        for (size_t k = at.size(); k-- > 0;)
            if (at[k] != self) return int64_t(at[k]);
        return -1;
    }
    struct Asked {
        std::string name;
        int64_t at;
    };
    mutable std::vector<Asked> asked;

private:
    const Module& m_;
    const FuncNames& names_;
    size_t self_;
};

// What a worker's own state takes of the sweep's: the facts of the module
// the rows read (the inlining tables serve the ordered sweeps only).
void share_facts(Pipe& q, const Pipe& p) {
    q.can_reserve = p.can_reserve;
    q.plain = p.plain;
    q.plain_room = p.plain_room;
    q.has_fill = p.has_fill;
    q.has_zero_list = p.has_zero_list;
    q.can_build_text = p.can_build_text;
    q.whole = p.whole;
}

// The rows that read other functions than their own, through the sweep's
// lookup: with none of them in a sweep no function sees another.
bool reads_others(Pass s) { return s == Pass::constlen || s == Pass::bce; }

// The lookup of a sweep whose rows read no other function: one that asks
// is a row missing from reads_others.
class NoLookup : public FuncLookup {
public:
    const Func* find(const std::string& name) const override {
        throw std::logic_error("a row of an in-place sweep looked up " + name + ": reads_others leaves it out");
    }
};

// A sweep whose rows read only their own function: each works on it in the
// list, side by side, as the ordered sweep would, with no copy to keep.
void sweep_in_place(Pipe& p, const std::vector<Pass>& steps, size_t k, size_t end, const std::vector<size_t>& busy) {
    Module& m = p.m;
    NoLookup none_look;
    SplitSites split(m.sites);
    std::vector<std::vector<Site>> added(busy.size());
    stack::run_each(busy.size(), p.sw.threads, [&](size_t b) {
        Pipe q{m, p.sw, p.env};
        share_facts(q, p);
        q.look = &none_look;
        q.tables_of = &p;
        q.split_sites = &split;
        KnownPasses none;
        std::vector<std::string> unused;
        run_sweep_rows(m.funcs[busy[b]], q, steps, k, end, false, none, unused);
        added[b] = q.give_sites();
    });
    for (size_t b = 0; b < busy.size(); ++b) split.place(m.funcs[busy[b]], added[b], m.sites);
}

// One sweep over the functions side by side. Each works on a copy while the
// module's list stays as the sweep found it; the results are stored back
// in order. A function that looked into another one the ordered sweep
// would have shown it changed already is worked on again, in order, as the
// ordered sweep works on it, so the result is the same for any thread count.
void sweep_side_by_side(Pipe& p, const std::vector<Pass>& steps, size_t k, size_t end) {
    Module& m = p.m;
    size_t count = m.funcs.size();
    // The functions the sweep works on; the others stay in the list as they
    // are, as the ordered sweep, which runs no row on them, leaves them.
    std::vector<size_t> busy;
    std::vector<char> idle(count, 0);
    bool skip_idle = p.sw.on("idlesweep");
    for (size_t i = 0; i < count; ++i) {
        if (!skip_idle || sweep_runs_on(m.funcs[i], p, steps, k, end)) busy.push_back(i);
        else idle[i] = 1;
    }
    if (p.sw.on("sweepmove") && std::none_of(steps.begin() + long(k), steps.begin() + long(end), reads_others)) {
        sweep_in_place(p, steps, k, end, busy);
        return;
    }
    std::vector<Func> done(count);
    std::vector<std::vector<SweepLookup::Asked>> asked(count);
    const FuncNames names(m);
    SplitSites split(m.sites);
    std::vector<std::vector<Site>> added(count);
    stack::run_each(busy.size(), p.sw.threads, [&](size_t b) {
        size_t i = busy[b];
        Pipe q{m, p.sw, p.env};
        share_facts(q, p);
        SweepLookup look(m, names, i);
        q.look = &look;
        q.tables_of = &p;
        q.split_sites = &split;
        Func f = m.funcs[i];
        KnownPasses none;
        std::vector<std::string> unused;
        run_sweep_rows(f, q, steps, k, end, false, none, unused);
        added[i] = q.give_sites();
        done[i] = std::move(f);
        asked[i] = std::move(look.asked);
    });
    std::vector<bool> looked_at(count, false), changed(count, false);
    for (const auto& a : asked)
        for (const SweepLookup::Asked& q : a)
            if (q.at >= 0) looked_at[size_t(q.at)] = true;
    ModuleLookup ordered(m);
    for (size_t i = 0; i < count; ++i) {
        if (idle[i]) continue;
        bool same = true;
        for (const SweepLookup::Asked& q : asked[i]) {
            int64_t at = SweepLookup::last_named(names, q.name, i);
            same = same && at == q.at && (at < 0 || size_t(at) > i || !changed[size_t(at)]);
        }
        if (same) {
            split.place(done[i], added[i], m.sites);
        } else {
            Func before = looked_at[i] ? m.funcs[i] : Func{};
            Func f = std::move(m.funcs[i]);
            p.at = Pipe::At{};
            p.look = &ordered;
            KnownPasses none;
            std::vector<std::string> unused;
            run_sweep_rows(f, p, steps, k, end, false, none, unused);
            done[i] = std::move(f);
            m.funcs[i] = std::move(before);
        }
        if (looked_at[i]) changed[i] = !(done[i] == m.funcs[i]);
        std::swap(m.funcs[i], done[i]);
    }
    // The bodies the sweep replaced are let go side by side.
    stack::run_each(busy.size(), p.sw.threads, [&](size_t b) { done[busy[b]] = Func{}; });
}

// Runs the rows of `steps` in their order: a module row over the module,
// and function rows that follow each other as one sweep, all of them on a
// function before the next. With `check` each row answers for what the
// verifier finds new after it.
void run_rows(Pipe& p, const std::vector<Pass>& steps, bool check, std::vector<std::string>& out) {
    Module& m = p.m;
    KnownPasses known;
    if (check)
        for (const Func& f : m.funcs) known.emplace(f.name, verify(f));
    for (size_t k = 0; k < steps.size();) {
        if (row(steps[k]).info.kind == PassKind::Module) {
            if (!p.sw.skips(steps[k])) {
                row(steps[k]).entry.run(m, p);
                if (!check) phases::mark(pass_info(steps[k]).word);
                // A module pass may add or drop functions: each is held to
                // what it had before under its name.
                if (check)
                    for (const Func& f : m.funcs) blame_new(f, steps[k], known[f.name], out);
            }
            ++k;
            continue;
        }
        size_t end = k;
        bool ordered = check || p.sw.threads <= 1 || !p.env.explain.empty();
        while (end < steps.size() && row(steps[end]).info.kind != PassKind::Module) {
            ordered = ordered || (inlines(steps[end]) && p.sw.off("sitesplit"));
            ++end;
        }
        std::string sweep_name = std::string(ordered ? "sweep in order " : "sweep ") + pass_info(steps[k]).word +
                                 ".." + pass_info(steps[end - 1]).word;
        if (!ordered) {
            sweep_side_by_side(p, steps, k, end);
            if (!check) phases::mark(sweep_name.c_str());
            p.look = nullptr;
            k = end;
            continue;
        }
        // Taken after the module rows before it, which may add or drop functions.
        ModuleLookup look(m);
        p.look = &look;
        size_t count = m.funcs.size();
        bool skip_idle = p.sw.on("idlesweep");
        for (size_t i = 0; i < count; ++i) {
            if (skip_idle && !sweep_runs_on(m.funcs[i], p, steps, k, end)) continue;
            // Each function is taken out, worked on and stored back. An
            // explained function stays a copy: its remarks read the module.
            bool explaining = explains(p.env.explain, m.funcs[i].name);
            Func f = explaining ? m.funcs[i] : std::move(m.funcs[i]);
            p.at = Pipe::At{};
            p.at.explaining = explaining;
            if (p.at.explaining) p.at.before = p.at.reshaped = f;
            run_sweep_rows(f, p, steps, k, end, check, known, out);
            m.funcs[i] = std::move(f);
        }
        if (!check) phases::mark(sweep_name.c_str());
        p.look = nullptr;
        k = end;
    }
}

}  // namespace

const PassInfo& pass_info(Pass p) { return row(p).info; }

void blame_new(const Func& f, Pass p, std::vector<std::string>& known, std::vector<std::string>& out) {
    std::vector<std::string> now = verify(f);
    for (const std::string& t : now)
        if (std::find(known.begin(), known.end(), t) == known.end())
            out.push_back(std::string("after ") + pass_info(p).word + ": " + t);
    known = std::move(now);
}

std::optional<Pass> pass_named(const std::string& word) {
    for (const Row& r : ROWS)
        if (word == r.info.word) return r.info.pass;
    return std::nullopt;
}

const std::vector<Pass>& PIPELINE() {
    static const std::vector<Pass> t = [] {
        std::vector<Pass> out;
        for (const Row& r : ROWS)
            if (r.info.stage == Stage::Pipeline) out.push_back(r.info.pass);
        return out;
    }();
    return t;
}

// The CleanUp rows in their order, then the first once more: folding leaves
// constant branches and values nobody reads, so the simplification runs on
// both sides of it.
const std::vector<Pass>& CLEAN_UP() {
    static const std::vector<Pass> t = [] {
        std::vector<Pass> out;
        for (const Row& r : ROWS)
            if (r.info.stage == Stage::CleanUp) out.push_back(r.info.pass);
        if (!out.empty()) out.push_back(out.front());
        return out;
    }();
    return t;
}

void simplify_fold(Func& f, const OptSwitches& sw) {
    for (Pass p : CLEAN_UP()) row(p).entry.run(f, sw);
}

const std::vector<OrderRule>& PIPELINE_RULES() {
    static const std::vector<OrderRule> t{
#define PASS(name, word, off, kind, stage, entry)
#define ORDER(first, then, last, why) {Pass::first, Pass::then, After::last == After::Last, why},
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef ORDER
#undef SWITCH
    };
    return t;
}

std::vector<std::string> order_problems(const std::vector<Pass>& steps) {
    std::vector<std::string> out;
    auto word = [](Pass p) { return std::string(pass_info(p).word); };
    for (const OrderRule& r : PIPELINE_RULES()) {
        auto first = std::find(steps.begin(), steps.end(), r.first);
        if (first == steps.end() || std::find(steps.begin(), steps.end(), r.then) == steps.end()) continue;
        if (r.after_last) first = std::find(steps.rbegin(), steps.rend(), r.first).base() - 1;
        if (std::find(first + 1, steps.end(), r.then) == steps.end())
            out.push_back(word(r.then) + " after " + (r.after_last ? "the last " : "the first ") + word(r.first) +
                          ": " + r.why);
    }
    return out;
}

std::vector<std::string> pass_table_problems() {
    std::vector<std::string> out = order_problems(PIPELINE());
    for (const std::string& t : order_problems(CLEAN_UP())) out.push_back("the clean-up: " + t);
    std::set<std::string> names;
    for (const Row& r : ROWS)
        if (!names.insert(r.info.word).second) out.push_back(std::string("two passes are named ") + r.info.word);
    return out;
}

std::vector<std::string> run_pass(Module& m, Pass p, bool check, const OptSwitches& sw) {
    std::vector<std::string> out;
    Pipe pipe{m, sw, PipelineEnv{}};
    if (p != Pass::tables) build_tables(m, pipe);
    run_rows(pipe, {p}, check, out);
    return out;
}

std::vector<std::string> clean_up(Func& f, const OptSwitches& sw) {
    std::vector<std::string> out;
    std::vector<std::string> known;
    if (sw.verify_each) known = verify(f);
    for (Pass p : CLEAN_UP()) {
        row(p).entry.run(f, sw);
        if (sw.verify_each) blame_new(f, p, known, out);
    }
    return out;
}

std::vector<std::string> run_pipeline(Module& m, const OptSwitches& sw, const PipelineEnv& env) {
    // The table is checked once, before its first run.
    static const std::vector<std::string> broken = pass_table_problems();
    std::vector<std::string> out;
    for (const std::string& t : broken) out.push_back("in the pass table: " + t);
    // The verifier runs before and after the whole pipeline: inside it a
    // row may leave a shape that the rows after it tidy away (a parameter
    // the expansion fed before the clean-up), so a row answers for its
    // faults only when it runs alone.
    std::map<std::string, std::vector<std::string>> known;
    if (sw.verify_each)
        for (const Func& f : m.funcs) known.emplace(f.name, verify(f));
    Pipe pipe{m, sw, env};
    pipe.whole = true;
    run_rows(pipe, PIPELINE(), false, out);
    if (sw.verify_each)
        for (const Func& f : m.funcs) {
            const std::vector<std::string>& before = known[f.name];
            for (const std::string& t : verify(f))
                if (std::find(before.begin(), before.end(), t) == before.end())
                    out.push_back("after the pipeline: " + t);
        }
    return out;
}

std::vector<std::string> optimize(Module& m, const OptSwitches& sw) {
    return run_pipeline(m, sw, PipelineEnv::of(sw));
}

}  // namespace zyl::mir

#include <algorithm>
#include <map>
#include <type_traits>

#include "host/text.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

using FuncEntry = void (*)(Func&);
using FuncSwEntry = void (*)(Func&, const OptSwitches&);
using ModuleEntry = void (*)(Module&);
using ModuleSwEntry = void (*)(Module&, const OptSwitches&);

// Every entry runs as one that takes the switches.
struct Entry {
    FuncEntry func = nullptr;
    FuncSwEntry func_sw = nullptr;
    ModuleEntry module = nullptr;
    ModuleSwEntry module_sw = nullptr;
    constexpr Entry(FuncEntry f) : func(f) {}
    constexpr Entry(FuncSwEntry f) : func_sw(f) {}
    constexpr Entry(ModuleEntry m) : module(m) {}
    constexpr Entry(ModuleSwEntry m) : module_sw(m) {}
    void run(Func& f, const OptSwitches& sw) const {
        if (func) func(f);
        else func_sw(f, sw);
    }
    void run(Module& m, const OptSwitches& sw) const {
        if (module) module(m);
        else module_sw(m, sw);
    }
};

template <typename E>
constexpr bool takes_func = std::is_same_v<E, FuncEntry> || std::is_same_v<E, FuncSwEntry>;

// A row whose entry takes something else than its kind says.
#define PASS(name, word, kind, need, entry)                                                           \
    static_assert(takes_func<decltype(&entry)> == (PassKind::kind == PassKind::Func),                 \
                  "passes.def: the entry of " #name " does not take what its kind says");
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH

struct Row {
    PassInfo info;
    Entry entry;
};

const Row ROWS[] = {
#define PASS(name, word, kind, need, entry) {{Pass::name, word, PassKind::kind, Need::need}, Entry(&entry)},
#define SWITCH(name, word, owner, keeps)
#include "mir/opt/passes.def"
#undef PASS
#undef SWITCH
};

const Row& row(Pass p) { return ROWS[size_t(p)]; }

void run_on(Func& f, Pass p, const OptSwitches& sw, std::vector<std::string>* known,
            std::vector<std::string>& out) {
    row(p).entry.run(f, sw);
    if (known) blame_new(f, p, *known, out);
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

// The driver runs every optimisation in its own order; the recursion
// marks read the calls that are left at the end.
const std::vector<Pass>& PIPELINE() {
    static const std::vector<Pass> t{Pass::recurse};
    return t;
}

// Folding leaves constant branches and values nobody reads, so the
// simplification runs on both sides of it.
const std::vector<Pass>& CLEAN_UP() {
    static const std::vector<Pass> t{Pass::simplify, Pass::fold, Pass::simplify};
    return t;
}

const std::vector<OrderRule>& PIPELINE_RULES() {
    static const std::vector<OrderRule> t{
        {Pass::simplify, Pass::fold, false, "folding wants the blocks the entry cannot reach gone"},
        {Pass::fold, Pass::simplify, true, "folding leaves constant branches and values nobody reads"},
    };
    return t;
}

std::vector<std::string> run_pass(Module& m, Pass p, bool check, const OptSwitches& sw) {
    std::vector<std::string> out;
    std::vector<std::vector<std::string>> known;
    std::map<std::string, size_t> was;
    if (check)
        for (const Func& f : m.funcs) {
            was.emplace(f.name, known.size());
            known.push_back(verify(f));
        }
    if (pass_info(p).kind == PassKind::Module) {
        row(p).entry.run(m, sw);
        if (!check) return out;
        // A module pass may add or drop functions: each is held to what it
        // had before under its name.
        for (const Func& f : m.funcs) {
            auto it = was.find(f.name);
            std::vector<std::string> before = it == was.end() ? std::vector<std::string>{} : known[it->second];
            blame_new(f, p, before, out);
        }
        return out;
    }
    for (size_t k = 0; k < m.funcs.size(); ++k)
        if (!sw.skips(p)) run_on(m.funcs[k], p, sw, check ? &known[k] : nullptr, out);
    return out;
}

std::vector<std::string> clean_up(Func& f, const OptSwitches& sw) {
    std::vector<std::string> out;
    std::vector<std::string> known;
    if (sw.verify_each) known = verify(f);
    for (Pass p : CLEAN_UP()) run_on(f, p, sw, sw.verify_each ? &known : nullptr, out);
    return out;
}

std::vector<std::string> optimize(Module& m, const OptSwitches& sw) {
    std::vector<std::string> out;
    // The driver answers for the problems it brings, function by function.
    std::map<std::string, std::vector<std::string>> known;
    if (sw.verify_each)
        for (const Func& f : m.funcs) known[f.name] = verify(f);
    inline_module(m, sw, PipelineEnv::from_env());
    if (sw.verify_each)
        for (const Func& f : m.funcs) {
            const std::vector<std::string>& before = known[f.name];
            for (const std::string& t : verify(f))
                if (std::find(before.begin(), before.end(), t) == before.end())
                    out.push_back("after the pipeline: " + t);
        }
    for (Pass p : PIPELINE()) {
        auto found = run_pass(m, p, sw.verify_each, sw);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

}  // namespace zyl::mir

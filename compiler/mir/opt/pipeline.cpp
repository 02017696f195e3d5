#include <algorithm>
#include <type_traits>

#include "host/text.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

using FuncEntry = void (*)(Func&);
using ModuleEntry = void (*)(Module&);

struct Entry {
    FuncEntry func = nullptr;
    ModuleEntry module = nullptr;
    constexpr Entry(FuncEntry f) : func(f) {}
    constexpr Entry(ModuleEntry m) : module(m) {}
};

// A row whose entry takes something else than its kind says.
#define PASS(name, word, kind, need, entry)                                                        \
    static_assert(std::is_same_v<decltype(&entry), FuncEntry> == (PassKind::kind == PassKind::Func), \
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

void run_on(Func& f, Pass p, std::vector<std::string>* known, std::vector<std::string>& out) {
    row(p).entry.func(f);
    if (known) blame_new(f, p, *known, out);
}

bool in_runtime(const Func& f) { return text::starts_with(f.name, "rt."); }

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

// Folding leaves constant branches and values nobody reads, so the
// simplification runs on both sides of it; the recursion marks read the
// calls that are left at the end.
const std::vector<Pass>& PIPELINE() {
    static const std::vector<Pass> t{Pass::simplify, Pass::fold, Pass::simplify, Pass::recurse};
    return t;
}

const std::vector<OrderRule>& PIPELINE_RULES() {
    static const std::vector<OrderRule> t{
        {Pass::simplify, Pass::fold, false, "folding wants the blocks the entry cannot reach gone"},
        {Pass::fold, Pass::simplify, true, "folding leaves constant branches and values nobody reads"},
        {Pass::simplify, Pass::recurse, true, "the recursion marks keep only the calls that are left"},
        {Pass::fold, Pass::recurse, true, "the recursion marks keep only the calls that are left"},
    };
    return t;
}

std::vector<std::string> run_pass(Module& m, Pass p, bool check) {
    std::vector<std::string> out;
    std::vector<std::vector<std::string>> known;
    if (check)
        for (const Func& f : m.funcs) known.push_back(verify(f));
    if (pass_info(p).kind == PassKind::Module) {
        row(p).entry.module(m);
        if (check)
            for (size_t k = 0; k < m.funcs.size(); ++k) blame_new(m.funcs[k], p, known[k], out);
        return out;
    }
    for (size_t k = 0; k < m.funcs.size(); ++k) run_on(m.funcs[k], p, check ? &known[k] : nullptr, out);
    return out;
}

std::vector<std::string> clean_up(Func& f, const OptSwitches& sw) {
    std::vector<std::string> out;
    std::vector<std::string> known;
    if (sw.verify_each) known = verify(f);
    for (Pass p : PIPELINE())
        if (pass_info(p).kind == PassKind::Func && !sw.skips(p)) run_on(f, p, sw.verify_each ? &known : nullptr, out);
    return out;
}

std::vector<std::string> optimize(Module& m, const OptSwitches& sw) {
    std::vector<std::string> out;
    for (Pass p : PIPELINE()) {
        if (sw.skips(p)) continue;
        if (pass_info(p).kind == PassKind::Module) {
            auto found = run_pass(m, p, sw.verify_each);
            out.insert(out.end(), found.begin(), found.end());
            continue;
        }
        for (Func& f : m.funcs) {
            if (in_runtime(f)) continue;
            std::vector<std::string> known;
            if (sw.verify_each) known = verify(f);
            run_on(f, p, sw.verify_each ? &known : nullptr, out);
        }
    }
    return out;
}

}  // namespace zyl::mir

// The lowering tests' helpers of fixture.hpp, compiled once.
#include "fixture.hpp"

#include "host/sys.hpp"

namespace lower_test {

ast::Program parse(const std::string& src) { return syntax::parse_tokens(syntax::lex(src).tokens).prog; }

// An explicit path wins. Without one, an empty module gives "main.zyl", the name the tests expect
// at the front of problem lines, and a module `a` gives "a/m.zyl".
mir::Source source(const std::string& text, const std::string& module, const std::string& path) {
    return mir::Source{module, path.empty() ? (module.empty() ? "main.zyl" : module + "/m.zyl") : path, text,
                       parse(text), {}, {}, {}};
}

mir::OptSwitches plain(const mir::OptSwitches& sw) {
    mir::OptSwitches out = sw;
    // What a test asks of the lowering through the environment, read as a
    // command reads it; the switches stay the test's own.
    mir::OptSwitches env = mir::OptSwitches::read(zyl::env::get);
    // These five fields overwrite whatever the caller put in `sw`, so a test sets them through the
    // environment. The caller's `off_rows` are kept and only added to below.
    out.instrument = env.instrument;
    out.instrument_sites = env.instrument_sites;
    out.explain = env.explain;
    out.sanitize = env.sanitize;
    out.schedule = env.schedule;
    // The stand-in runtime's empty bodies would vanish into the program's calls.
    out.off_rows |= mir::OptSwitches::parse("inline,sroa,unroll,forward,hdrfwd,leaftidy,fold,pure,memo,select,bce,lenfwd,rtleafuser,constargs,shortloops").off_rows;
    return out;
}

Result<mir::Module, mir::Problems> lower(const std::vector<mir::Source>& srcs, const char* rt,
                                         const mir::OptSwitches& sw) {
    // A null `rt` leaves the optional empty, which lowers the sources with no runtime at all; an
    // empty string would instead be parsed as a runtime without functions.
    std::optional<ast::Program> r;
    if (rt) r = parse(rt);
    return mir::lower_sources(srcs, r, plain(sw));
}

Result<mir::Module, mir::Problems> lower_package_src(const std::vector<mir::Source>& srcs, const char* rt) {
    std::optional<ast::Program> r;
    if (rt) r = parse(rt);
    // The index names the last source: two sources pass 1. An empty list would pass -1, so give at
    // least one.
    return mir::lower_package(srcs, r, (int64_t)srcs.size() - 1, plain());
}

std::string problems(const mir::Problems& p) {
    std::vector<std::string> out;
    // `files` runs parallel to `items`: entry k is the path of problem k, so both must have the
    // same length.
    for (size_t k = 0; k < p.items.size(); k++) {
        const auto& i = p.items[k];
        out.push_back(p.files[k] + ":" + std::to_string(i.pos.line) + ":" + std::to_string(i.pos.col) + " " + i.rule +
                      " " + i.message);
    }
    return text::join(out, "\n");
}

std::string fns(const Result<mir::Module, mir::Problems>& r, const std::vector<std::string>& names) {
    if (!r.ok()) return "problems:\n" + problems(r.error());
    std::vector<std::string> out;
    // Functions form the outer loop, so the order of `names` has no effect. A name that matches
    // nothing adds no text, and a name listed twice prints its function twice.
    for (const auto& f : r->funcs)
        for (const auto& n : names)
            if (f.name == n) out.push_back(mir::func_text(f));
    return text::join(out, "\n");
}

std::string main_of(const std::string& src, const char* rt) {
    return fns(lower({source(src)}, rt), {"main"});
}

std::string problems_of(const std::vector<mir::Source>& srcs, const char* rt) {
    auto r = lower(srcs, rt);
    // A fixed word for success lets one string comparison check both outcomes.
    if (r.ok()) return "lowered";
    return problems(r.error());
}

std::string problems_of(const std::string& src, const char* rt) {
    return problems_of({source(src)}, rt);
}

}  // namespace lower_test

#pragma once
// Lowering small programs parsed from text, with no runtime or a tiny one,
// and reading back the MIR text of chosen functions or the problem list.
#include <string>
#include <vector>

#include "host/text.hpp"
#include "mir/ir/text.hpp"
#include "mir/lower/core/lower.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace lower_test {

using namespace zyl;

inline ast::Program parse(const std::string& src) { return syntax::parse_tokens(syntax::lex(src).tokens).prog; }

// The output entries printing needs, each doing nothing.
inline const char* PRINT_RT =
    "fn out_str(s str)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_float(x float)\n    return\n"
    "fn out_bool(b bool)\n    return\n"
    "fn out_nl()\n    return\n";

inline mir::Source source(const std::string& text, const std::string& module = "", const std::string& path = "") {
    return mir::Source{module, path.empty() ? (module.empty() ? "main.zyl" : module + "/m.zyl") : path, text,
                       parse(text)};
}

// The switches given with the optimiser's inlining, scalar replacement,
// memory and call-sharing passes, if-conversion and bounds-check removal
// off, so the MIR read back is the lowering's own.
inline mir::OptSwitches plain(const mir::OptSwitches& sw = {}) {
    mir::OptSwitches out = sw;
    out.off_rows |= mir::OptSwitches::parse("inline,sroa,unroll,forward,hdrfwd,leaftidy,fold,pure,memo,select,bce").off_rows;
    return out;
}

inline Result<mir::Module, mir::Problems> lower(const std::vector<mir::Source>& srcs, const char* rt = PRINT_RT,
                                                const mir::OptSwitches& sw = {}) {
    std::optional<ast::Program> r;
    if (rt) r = parse(rt);
    return mir::lower_sources(srcs, r, plain(sw));
}

// The last source is lowered only when called.
inline Result<mir::Module, mir::Problems> lower_package_src(const std::vector<mir::Source>& srcs,
                                                            const char* rt = PRINT_RT) {
    std::optional<ast::Program> r;
    if (rt) r = parse(rt);
    return mir::lower_package(srcs, r, (int64_t)srcs.size() - 1, plain());
}

// "FILE:LINE:COL RULE MESSAGE" per problem, one a line.
inline std::string problems(const mir::Problems& p) {
    std::vector<std::string> out;
    for (size_t k = 0; k < p.items.size(); k++) {
        const auto& i = p.items[k];
        out.push_back(p.files[k] + ":" + std::to_string(i.pos.line) + ":" + std::to_string(i.pos.col) + " " + i.rule +
                      " " + i.message);
    }
    return text::join(out, "\n");
}

// The text of the named functions of a lowered program, in module order;
// the problems when it did not lower.
inline std::string fns(const Result<mir::Module, mir::Problems>& r, const std::vector<std::string>& names) {
    if (!r.ok()) return "problems:\n" + problems(r.error());
    std::vector<std::string> out;
    for (const auto& f : r->funcs)
        for (const auto& n : names)
            if (f.name == n) out.push_back(mir::func_text(f));
    return text::join(out, "\n");
}

inline std::string main_of(const std::string& src, const char* rt = PRINT_RT) {
    return fns(lower({source(src)}, rt), {"main"});
}

inline std::string problems_of(const std::vector<mir::Source>& srcs, const char* rt = PRINT_RT) {
    auto r = lower(srcs, rt);
    if (r.ok()) return "lowered";
    return problems(r.error());
}

inline std::string problems_of(const std::string& src, const char* rt = PRINT_RT) {
    return problems_of({source(src)}, rt);
}

}  // namespace lower_test

// The lowering of a gathered program for the native build, and the lines
// that report its refusals.
#include "compile/lower_file.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "check/prove/prove.hpp"
#include "host/phases.hpp"
#include "host/text.hpp"
#include "mir/lower/core/lower.hpp"
#include "mir/lower/core/subset_hint.hpp"
#include "mir/lower/core/tables.hpp"
#include "rules/rules.hpp"

namespace zyl::compile {

namespace {

const std::string& RULE_SUBSET = rules::code(Rule::native_subset_1);

const char* const GENERAL_HELP =
    "rewrite it with plain functions, structs, enums, lists, maps and loops; the other errors name what else is "
    "missing";

// The contract prover for the lowering, which leaves out the checks it
// proves. Functions that the sources name as values may be entered without
// a checked call, so their clauses are not assumed inside them.
mir::ContractProver prover_for(const std::vector<ParsedSource>& sources) {
    std::set<std::string> unchecked;
    bool complete = true;
    for (const ParsedSource& s : sources) complete = check::pv_fn_values(s.prog, unchecked) && complete;
    if (!complete)
        for (const ParsedSource& s : sources)
            for (const auto& fn : s.prog.fns) unchecked.insert(fn.name);
    return [unchecked](const std::vector<ast::FnDecl>& fns) {
        check::Proofs p = check::prove_fns(fns, unchecked);
        mir::ProvenChecks out;
        for (const auto& k : p.requires_.keys()) out.calls.insert(k);
        for (const auto& k : p.ensures.keys()) out.ensures.insert(k);
        return out;
    };
}

std::string place(const std::string& file, ast::Pos pos) {
    return ast::place_text(file, pos);
}

}  // namespace

std::string lowered_notes(const mir::Module& m) {
    std::string kept;
    for (const std::string& note : m.remarks)
        if (!text::starts_with(note, "perf\t")) kept += (kept.empty() ? "" : "\n") + note;
    return kept;
}

Result<mir::Module, Unbuilt> lower_file_mode(const std::string& path, const std::optional<ast::Program>& rt,
                                             const std::string& std_dir, const std::string& replacement,
                                             const std::string& mode, const mir::OptSwitches& settings,
                                             const load::Loaded* checked) {
    auto g = gather_program(path, std_dir, replacement, mode, checked, settings.auto_parallel, settings.check_gaps);
    if (!g) return err(g.error());
    phases::mark("gathered");
    auto lowered =
        mir::lower_package_par(g->sources, rt, g->program_count, g->verdicts, settings, prover_for(g->sources));
    if (!lowered) return err(Stop{1, text::join(refusal_lines(lowered.error(), g->sources), "\n")});
    // Remark lines are left to the build and `perf`; with an explanation
    // asked for, the lowering's own remarks are shown.
    for (const std::string& note : lowered->remarks) {
        auto parts = text::split(note, "\t");
        if (settings.explaining() && parts.size() == 5 && parts[0] == "perf" && parts[3] == "func")
            io::eprint("perf: " + parts[4]);
        if (!text::starts_with(note, "perf\t")) io::eprint(note);
    }
    return std::move(*lowered);
}

Result<mir::Module, Unbuilt> lower_file(const std::string& path, const std::optional<ast::Program>& rt,
                                        const std::string& std_dir, const mir::OptSwitches& settings) {
    return lower_file_mode(path, rt, std_dir, "", "", settings);
}

std::string subset_help(const std::string& message) {
    std::string hint = mir::subset_hint(message);
    return hint.empty() ? GENERAL_HELP : hint;
}

std::vector<std::string> refusal_lines(const mir::Problems& problems, const std::vector<ParsedSource>& sources) {
    auto file_rank = [&](const std::string& file) {
        for (size_t k = 0; k < sources.size(); ++k)
            if (sources[k].path == file) return k;
        return sources.size();
    };
    std::vector<size_t> order(problems.items.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](size_t i) {
        const mir::Problem& p = problems.items[i];
        std::string file = i < problems.files.size() ? problems.files[i] : "";
        return std::make_tuple(file_rank(file), p.pos.line, p.pos.col);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<std::string> out;
    std::map<size_t, std::vector<std::string>> lines;
    for (size_t i : order) {
        const mir::Problem& p = problems.items[i];
        std::string file = i < problems.files.size() ? problems.files[i] : "";
        out.push_back(place(file, p.pos) + ": error[" + p.rule + "]: " + p.message);
        // The source line and a caret under the column, as every report shows them.
        size_t rank = file_rank(file);
        if (rank < sources.size() && p.pos.line >= 1 && p.pos.col >= 1) {
            auto at = lines.find(rank);
            if (at == lines.end()) at = lines.emplace(rank, text::split(sources[rank].text, "\n")).first;
            if (size_t(p.pos.line) <= at->second.size()) {
                std::string line = at->second[size_t(p.pos.line) - 1];
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty() && int64_t(text::char_count(line)) >= p.pos.col - 1) {
                    out.push_back("    " + line);
                    out.push_back("    " + std::string(size_t(p.pos.col) - 1, ' ') + "^");
                }
            }
        }
        if (p.rule == RULE_SUBSET && !text::starts_with(p.message, "internal error"))
            out.push_back("help: " + subset_help(p.message));
    }
    return out;
}

}  // namespace zyl::compile

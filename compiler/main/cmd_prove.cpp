/*
 * Runs the contract prover over a loaded program and reports, check by check, what was proved and
 * what stays a run-time check. The command loads the one path it is given and hands the program to
 * the report, which takes its rows from the prover pass and turns their positions into file
 * places. The text and JSON forms are built from the same rows, so their counts agree.
 */
#include "main/cmd_prove.hpp"

#include <algorithm>

#include "ast/lines.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/load_checked.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

int prove_command(const std::vector<std::string>& args, const std::string& std_dir) {
    bool json = false, other = false;
    std::vector<std::string> paths;
    for (const auto& a : args) {
        if (a == "--json")
            json = true;
        else if (text::starts_with(a, "--"))
            other = true;
        else
            paths.push_back(a);
    }
    if (paths.size() != 1 || other) {
        io::eprint("usage: zyl prove [--json] FILE|DIR (" + rules::code(Rule::prove_cmd_1) + ")");
        return 2;
    }
    auto loaded = load_checked(paths[0], std_dir, json);
    if (!loaded) return 2;
    io::print(text::trim_end(prove_report(loaded->program, paths[0], json)));
    // Status 0 even when some checks stay unproved; 2 is for bad arguments or a program that
    // didn't load.
    return 0;
}

std::vector<check::ProofRow> prove_rows(const ast::Program& program) {
    // At least one group, so `by_file[0]` exists even when the program lists no files.
    const size_t files = std::max<size_t>(program.files.size(), 1);
    std::vector<std::vector<ast::FnDecl>> by_file(files);
    for (const auto& fn : program.fns) {
        if (fn.pos.line >= ast::PRELUDE_BASE) continue;
        size_t at = 0;
        for (size_t k = 0; k < program.files.size(); k++)
            if (program.files[k].base < fn.pos.line) at = k;
        by_file[at].push_back(fn);
    }
    // The same prover as the build's, which leaves the proved checks out.
    std::set<std::string> unchecked;
    // When this returns false, every function's name goes into `unchecked`, the prelude's too,
    // before any file is proved.
    if (!check::pv_fn_values(program, unchecked))
        for (const auto& fn : program.fns) unchecked.insert(fn.name);
    std::vector<check::ProofRow> rows;
    for (const auto& fns : by_file) {
        if (fns.empty()) continue;
        for (auto& r : check::prove_fns(fns, unchecked).rows) rows.push_back(std::move(r));
    }
    return rows;
}

std::string prove_report(const ast::Program& program, const std::string& path, bool json) {
    auto where = [&](const ast::Pos& p) {
        auto [file, local] = report::locate(program.files, p);
        return ast::place_text(file.empty() ? path : file, local);
    };
    const std::vector<check::ProofRow> rows = prove_rows(program);
    int64_t proved = 0;
    for (const auto& r : rows) proved += r.proved ? 1 : 0;
    std::string out;
    if (json) {
        out = "{\"zyl_api\":1,\"prove\":1,\"proved\":" + std::to_string(proved) +
              ",\"total\":" + std::to_string(rows.size()) + ",\"contracts\":[";
        for (size_t i = 0; i < rows.size(); i++) {
            const auto& r = rows[i];
            if (i) out += ",";
            out += "{\"kind\":\"" + r.kind + "\",\"fn\":" + json_quote(r.fn) + ",\"cond\":" + json_quote(r.cond) +
                   ",\"at\":" + json_quote(where(r.at)) + ",\"contract\":" + json_quote(where(r.contract)) +
                   ",\"in\":" + json_quote(r.in) + ",\"proved\":" + (r.proved ? "true" : "false") + "}";
        }
        return out + "]}\n";
    }
    for (const auto& r : rows) {
        out += where(r.at) + " " + r.kind + " `" + r.cond + "` of `" + r.fn + "`";
        // The text form gives `in` for `requires` rows alone; the JSON form gives it for each row.
        if (r.kind == "requires") out += " in `" + r.in + "`";
        out += std::string(": ") + (r.proved ? "proved" : "checked") + "\n";
    }
    return out + std::to_string(proved) + " of " + std::to_string(rows.size()) + " contract checks proved\n";
}

}  // namespace zyl::main

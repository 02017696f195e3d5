/*
 * Renders what the parallel analysis says about a program, either as one JSON object or as a line
 * of text per finding. Both forms take their rows from the checker under the command's settings
 * and pass positions through at_text. Only the text form includes the fork rows, placed ahead of
 * the loops.
 */
#include "main/parallel_report.hpp"

#include "check/parallel/parallel.hpp"
#include "host/json.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

namespace {

std::string at_text(const ast::Program& p, const std::string& path, ast::Pos pos) {
    auto [file, local] = report::locate(p.files, pos);
    return ast::place_text(file.empty() ? path : file, local);
}

}  // namespace

std::string parallel_report(const ast::Program& p, const std::string& path, bool json) {
    std::vector<check::LoopRow> rows = check::parallel_report_rows(p, settings().check_gaps);
    if (json) {
        std::vector<std::string> objs;
        // `verdict` and `rule` go between bare quotes, so they must hold nothing that JSON
        // escapes; the other strings pass through json_quote.
        for (const auto& r : rows)
            objs.push_back("{\"at\":" + json_quote(at_text(p, path, r.at)) + ",\"fn\":" + json_quote(r.fn) +
                           ",\"var\":" + json_quote(r.var) + ",\"par\":" + (r.par ? "true" : "false") +
                           ",\"verdict\":\"" + r.verdict + "\",\"rule\":\"" + r.rule + "\",\"reason\":" +
                           json_quote(r.reason) + ",\"reason_at\":" + json_quote(at_text(p, path, r.reason_at)) + "}");
        return "{\"zyl_api\":1,\"loops\":[" + text::join(objs, ",") + "]}\n";
    }
    std::string out;
    // Fork rows carry no rule of their own here: each is printed under conc_par_15.
    for (const auto& f : check::fork_report_rows(p, settings().check_gaps))
        out += at_text(p, path, f.pos) + " " + f.fn + " calls " + text::join(f.callees, ", ") + ": " + f.verdict +
               " (" + rules::code(Rule::conc_par_15) + ": " + f.reason + ")\n";
    for (const auto& r : rows) {
        // A reason at the loop's own position is not repeated: for a loop at 4:5, a reason at 4:5
        // adds nothing, one at 6:9 adds " at " and its place.
        bool same = r.reason_at.line == r.at.line && r.reason_at.col == r.at.col;
        out += at_text(p, path, r.at) + " " + r.fn + " " + (r.par ? "par for" : "for") + " " + r.var + ": " +
               r.verdict + " (" + r.rule + ": " + r.reason + (same ? "" : " at " + at_text(p, path, r.reason_at)) +
               ")\n";
    }
    // Empty when there are no rows, where JSON still gives an object with an empty list.
    return out;
}

}  // namespace zyl::main

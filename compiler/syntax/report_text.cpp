// The diagnostic report of one source file.
#include <cstdint>
#include <unordered_map>

#include "host/text.hpp"
#include "syntax/report.hpp"

namespace zyl::syntax {

namespace {

bool string_rule(const Diag& d) { return text::starts_with(d.rule, "lex.str."); }

}  // namespace

std::vector<Diag> shown_diags(const std::vector<Diag>& diags) {
    // The leftmost column of the non-string diagnostics of each line.
    std::unordered_map<int64_t, int64_t> leftmost;
    for (const Diag& d : diags) {
        if (string_rule(d)) continue;
        auto it = leftmost.find(d.pos.line);
        if (it == leftmost.end() || d.pos.col < it->second) leftmost[d.pos.line] = d.pos.col;
    }
    std::vector<Diag> out;
    for (const Diag& d : diags) {
        if (string_rule(d) || leftmost[d.pos.line] == d.pos.col) out.push_back(d);
    }
    return out;
}

std::string report_text(const std::string& path, const std::string& source, const std::vector<Diag>& diags) {
    std::vector<std::string> lines = text::split(source, "\n");
    std::vector<std::string> out;
    for (const Diag& d : shown_diags(diags)) {
        out.push_back(path + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + ": error[" +
                      d.rule + "]: " + d.message);
        if (d.pos.line >= 1 && d.pos.line <= int64_t(lines.size())) {
            out.push_back("    " + lines[size_t(d.pos.line - 1)]);
            out.push_back("    " + std::string(size_t(d.pos.col > 1 ? d.pos.col - 1 : 0), ' ') + "^");
        }
        if (!d.help.empty()) out.push_back("help: " + d.help);
        if (!d.fix.empty() && d.fix != d.help) out.push_back("fix: " + d.fix);
    }
    return text::join(out, "\n");
}

}  // namespace zyl::syntax

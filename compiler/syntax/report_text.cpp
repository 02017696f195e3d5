// The diagnostic report of one source file.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "host/text.hpp"
#include "syntax/report.hpp"

namespace zyl::syntax {

// Turns a list of diagnostics into printable text. The list is first thinned in two passes, one
// finding the leftmost column on each line and one picking what to keep. Each kept diagnostic then
// becomes a heading, its source line with a caret, and optional help and fix lines. Input order is
// kept throughout.
ZYL_COPY_MEMBERS_DEFS(Diag)
Diag::Diag(std::string rule_, ast::Pos pos_, std::string message_, bool fixed_, std::string help_, std::string fix_,
           std::vector<fix::Edit> edits_)
    : rule(std::move(rule_)),
      pos(pos_),
      message(std::move(message_)),
      fixed(fixed_),
      help(std::move(help_)),
      fix(std::move(fix_)),
      edits(std::move(edits_)) {}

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
        // Ties stay: with non-string columns 4, 4 and 9 on one line, both at 4 are kept and 9 is
        // dropped, while a string diagnostic at 9 is kept.
        if (string_rule(d) || leftmost[d.pos.line] == d.pos.col) out.push_back(d);
    }
    return out;
}

std::string report_text(const std::string& path, const std::string& source, const std::vector<Diag>& diags) {
    std::vector<std::string> out;
    std::vector<Diag> shown = shown_diags(diags);
    if (shown.empty()) return "";
    // Where each line starts: only the lines of diagnostics are copied out.
    std::vector<size_t> starts{0};
    for (size_t k = source.find('\n'); k != std::string::npos; k = source.find('\n', k + 1)) starts.push_back(k + 1);
    auto line_text = [&](size_t j) {
        size_t end = j + 1 < starts.size() ? starts[j + 1] - 1 : source.size();
        return std::string_view(source).substr(starts[j], end - starts[j]);
    };
    for (const Diag& d : shown) {
        out.push_back(ast::place_text(path, d.pos) + ": error[" + d.rule + "]: " + d.message);
        // A position outside the source still gets its heading, only without the excerpt.
        if (d.pos.line >= 1 && d.pos.line <= int64_t(starts.size())) {
            out.push_back("    " + std::string(line_text(size_t(d.pos.line - 1))));
            out.push_back("    " + std::string(size_t(d.pos.col > 1 ? d.pos.col - 1 : 0), ' ') + "^");
        }
        if (!d.help.empty()) out.push_back("help: " + d.help);
        if (!d.fix.empty() && d.fix != d.help) out.push_back("fix: " + d.fix);
    }
    return text::join(out, "\n");
}

}  // namespace zyl::syntax

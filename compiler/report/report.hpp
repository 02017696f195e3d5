#pragma once
// The report writer: diagnostics placed in their files, sorted, given a
// default help, their fixes settled, rendered as text blocks or JSON lines.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/pos.hpp"
#include "ast/source_file.hpp"
#include "fix/fix.hpp"
#include "report/diag.hpp"

namespace zyl::report {

const std::vector<std::string>& OPERATOR_TOKENS();

// `texts` holds the source text of each file, in file order; a file without
// an entry counts as empty.
std::string report(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                   const std::vector<Diag>& diags, bool json);
std::string report_next(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                        const std::vector<Diag>& diags, bool json);
std::string report_in(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                      const std::vector<Diag>& diags, bool json, bool follow);

// A diagnostic as the reports show it: in its file (file-relative
// positions, notes marked when they lie in another file), with the end of
// the token it points at, its default help, and its fixes settled against
// the file's text with the texts they expect.
struct Placed {
    int64_t file = 0;  // index into the files (0 when there are none)
    Diag diag;
    ast::Pos end;
    std::vector<std::vector<std::string>> expects;
};
// In file order, each file's sorted by position: the order of the report.
std::vector<Placed> place(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts,
                          const std::vector<Diag>& diags);

int64_t index_of(const std::vector<ast::SourceFile>& files, ast::Pos p);
std::pair<std::string, ast::Pos> locate(const std::vector<ast::SourceFile>& files, ast::Pos p);
std::optional<int64_t> file_at_line(const std::vector<ast::SourceFile>& files, ast::Pos p);
bool has_module(const std::vector<ast::SourceFile>& files, const std::string& module);
std::string qualified_name(const std::string& module, const std::string& name);
bool edits_in(const std::vector<ast::SourceFile>& files, int64_t index, const fix::Fix& f);
fix::Fix local_fix(const fix::Fix& f, int64_t base);

std::string chop_cr(const std::string& s);
bool is_word(char32_t c);
// The byte offset of a character column of a line. Asked again about the
// same line further on, it walks on from the last answer: a file's
// diagnostics come in order, so a long line holding many of them is walked
// once rather than once for each.
struct Columns {
    const std::string* line = nullptr;
    int64_t col = 1;
    size_t byte = 0;
    size_t offset(const std::string& l, int64_t col);
};
ast::Pos token_end(const std::vector<std::string>& token_lines, ast::Pos p, Columns* cols = nullptr);

// Default help.
std::optional<std::string> syntax_help(const std::string& message);
std::optional<std::string> rule_help(const std::string& rule);
// The diagnostic with its default help filled in, when it has none and is
// not a warning.
Diag with_default_help(const Diag& d);

// Rendering of one prepared diagnostic.
std::string severity(const Diag& d);
std::optional<std::string> next_step(const Diag& d, const std::string& path);
std::string spaces(int64_t n);
struct Excerpt {
    std::string text;
    int64_t caret = 1;  // the caret's column in `text`, from 1
};
Excerpt excerpt(const std::string& line, int64_t col, Columns* cols = nullptr);
Excerpt excerpt_of(const std::string& line, int64_t col, int64_t cut, bool more, Columns* cols = nullptr);
std::string quote(const std::string& s);
std::string to_text(const Diag& d, const std::string& path, const std::vector<std::string>& src,
                    const fix::Lines& fix_src, bool follow, Columns* cols = nullptr);
std::string to_json(const Diag& d, ast::Pos token_end, const std::string& path, bool follow,
                    const std::vector<std::vector<std::string>>& expects);

}  // namespace zyl::report

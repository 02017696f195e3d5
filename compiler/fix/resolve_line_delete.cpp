// Deleting a line that holds one closing word (`}`, `pass`): the whole line
// goes, unless a comment follows the word; then only the word and the blanks
// after it go and the comment stays where it was.
#include "fix/resolvers.hpp"

namespace zyl::fix {

std::optional<Edit> resolve_line_delete(const Edit& e, const Lines& lines) {
    int64_t ln = e.pos.line;
    if (ln < 1 || ln > (int64_t)lines.size()) return std::nullopt;
    const Line& l = lines[ln - 1];
    int64_t n = (int64_t)l.size();
    int64_t first = 0;
    while (first < n && (l[first] == U' ' || l[first] == U'\t')) first++;
    for (int64_t h = first; h < n; h++)
        if (l[h] == U'#') return exact(ast::Pos{ln, first + 1}, ast::Pos{ln, h + 1}, "");
    if (ln == (int64_t)lines.size()) return exact(ast::Pos{ln, 1}, ast::Pos{ln, n + 1}, "");
    return exact(ast::Pos{ln, 1}, ast::Pos{ln + 1, 1}, "");
}

}  // namespace zyl::fix

// The line ranges whose checking met a case the checker does not model, so
// that a coverage measurement can leave them out.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"

namespace zyl::check {

Skip local_skip(const ast::Program& p, int64_t first, int64_t last) {
    if (first >= ast::PRELUDE_BASE) return Skip{"", first, last};
    std::string file;
    int64_t base = 0;
    for (const auto& f : p.files)
        if (f.base < first) {
            file = f.path;
            base = f.base;
        }
    // The end may lie beyond this file, when the next declaration is in a later one or there is
    // none, so it is cut to the last line a file can have.
    return Skip{file, first - base, std::min(last - base, ast::FILE_LINES - 1)};
}

std::vector<Skip> skipped(const ast::Program& p, const Checked& c) {
    std::vector<int64_t> starts;
    for (const auto& f : p.fns) starts.push_back(f.pos.line);
    for (const auto& s : p.structs) starts.push_back(s.pos.line);
    for (const auto& e : p.enums) starts.push_back(e.pos.line);
    for (const auto& t : p.traits) starts.push_back(t.pos.line);
    for (const auto& i : p.impls) starts.push_back(i.pos.line);
    for (const auto& k : p.consts) starts.push_back(k.pos.line);
    std::sort(starts.begin(), starts.end());
    std::vector<Skip> out;
    for (int64_t i : c.gapped_fns) {
        if (i < 0 || size_t(i) >= p.fns.size()) continue;
        int64_t first = p.fns[size_t(i)].pos.line;
        auto next = std::upper_bound(starts.begin(), starts.end(), first);
        // A function is taken to end on the line before the next declaration of any kind: with
        // starts 10, 20 and 35, the one at 20 covers 20 to 34.
        int64_t last = next != starts.end() ? *next - 1 : first >= ast::PRELUDE_BASE ? 2147483647 : 1073741823;
        out.push_back(local_skip(p, first, last));
    }
    for (int64_t line : c.gapped_impl_lines) out.push_back(local_skip(p, line, line));
    for (int64_t s : c.gapped_structs) {
        if (s < 0 || size_t(s) >= p.structs.size()) continue;
        for (const auto& inv : p.structs[size_t(s)].invariants) out.push_back(local_skip(p, inv.pos.line, inv.pos.line));
    }
    for (int64_t k : c.gapped_consts) {
        if (k < 0 || size_t(k) >= p.consts.size()) continue;
        int64_t line = p.consts[size_t(k)].pos.line;
        out.push_back(local_skip(p, line, line));
    }
    return out;
}

}  // namespace zyl::check

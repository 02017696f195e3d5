// Settling: every edit handed to the resolver of its kind; a fix stays only
// when all of its edits were placed.
#include <algorithm>
#include <unordered_map>

#include "fix/fix.hpp"
#include "fix/resolvers.hpp"
#include "host/text.hpp"

namespace zyl::fix {

using Resolver = std::optional<Edit> (*)(const Edit&, const Lines&);

// Maps an edit's kind to the resolver that places it; the table is built at the first call and
// shared afterwards. `call`, `call_named` and `brackets` share one resolver. `rename_all` has no
// entry because a resolver returns at most one edit, while a rename may give many.
static const std::unordered_map<std::string, Resolver>& RESOLVERS() {
    static const std::unordered_map<std::string, Resolver> t = {
        {"after_block", resolve_after_block},
        {"line_end", resolve_line_end},
        {"line_above", resolve_line_above},
        {"after_expr", resolve_after_expr},
        {"call", resolve_call},
        {"call_named", resolve_call},
        {"brackets", resolve_call},
        {"chain", resolve_chain},
        {"trim_before", resolve_trim},
        {"operands", resolve_operands},
        {"c_for", resolve_c_for},
        {"go_for", resolve_go_for},
        {"header_init", resolve_header_init},
        {"go_task", resolve_go_task},
        {"wait_group", resolve_wait_group},
        {"empty_decl", resolve_empty_decl},
        {"char_literal", resolve_char_literal},
        {"float_decl", resolve_float_decl},
        {"fixed_digits", resolve_fixed_digits},
        {"float_guard", resolve_float_guard},
        {"range_list", resolve_range_list},
        {"join_swap", resolve_join_swap},
        {"int_text", resolve_int_text},
        {"method_decl", resolve_method_decl},
        {"method_call", resolve_method_call},
        {"unbracket_one", resolve_unbracket_one},
        {"unbrace_one", resolve_unbrace_one},
        {"unparen", resolve_unparen},
        {"paren_index", resolve_paren_index},
        {"brace_call", resolve_brace_call},
        {"tuple_swap", resolve_tuple_swap},
        {"spread_list", resolve_spread},
        {"tuple_temp", resolve_tuple_temp},
        {"map_pair", resolve_map_pair},
        {"go_sort", resolve_go_sort},
        {"line_delete", resolve_line_delete},
        {"each_loop", resolve_each_loop},
        {"loop_copy", resolve_loop_copy},
        {"go_select", resolve_go_select},
        {"else_arms", resolve_else_arms},
        {"get_mut", resolve_get_mut},
        {"entry", resolve_entry},
        {"else_blocks", resolve_else_blocks},
        {"when", resolve_when},
        {"go_method", resolve_go_method},
        {"go_literal", resolve_go_literal},
        {"print_parts", resolve_print_parts},
        {"select_closed", resolve_select_closed},
    };
    return t;
}

std::optional<Edit> resolve(const Edit& e, const Lines& lines) {
    const auto& t = RESOLVERS();
    auto it = t.find(e.kind);
    // A kind without an entry is resolved as an exact edit, so a new kind left out of the table
    // raises no error here.
    return it == t.end() ? resolve_exact(e, lines) : it->second(e, lines);
}

// Fixes come out in the order they came in, and one unplaced edit drops its whole fix, since half
// a fix could leave the program broken. A fix without edits passes, as nothing failed to be
// placed.
std::vector<Fix> settle_fixes(const std::vector<Fix>& fixes, const Lines& lines) {
    std::vector<Fix> out;
    for (const Fix& f : fixes) {
        std::vector<Edit> settled;
        bool all_placed = true;
        // Every edit is tried, also after one failed.
        for (const Edit& e : f.edits) {
            if (e.kind == "rename_all") {
                std::vector<Edit> renames = whole_word_renames(e, lines);
                // A name found nowhere counts as an unplaced edit, so the whole fix is dropped
                // rather than kept without its rename.
                if (renames.empty()) all_placed = false;
                settled.insert(settled.end(), renames.begin(), renames.end());
            } else if (auto r = resolve(e, lines)) {
                settled.push_back(*r);
            } else {
                all_placed = false;
            }
        }
        // Resolved and expanded edits needn't follow the order in which the fix listed them, while
        // written_lines gives up on an edit that starts before the end of the one before it.
        if (all_placed) out.push_back(Fix{f.title, in_source_order(settled), f.sure});
    }
    return out;
}

std::vector<Edit> whole_word_renames(const Edit& e, const Lines& lines) {
    std::vector<Edit> out;
    // An empty name would fit without moving `i` forward, and the scan below would never end.
    if (!e.anchor || e.anchor->empty()) return out;
    Line pat = text::chars(*e.anchor);
    int64_t m = static_cast<int64_t>(pat.size());
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        const Line& l = lines[ln];
        int64_t n = static_cast<int64_t>(l.size());
        int64_t i = 0;
        while (i < n) {
            char32_t c = l[i];
            // Strings are skipped whole further down, so a `#` met here is outside one and the
            // rest of the line is comment.
            if (c == U'#') break;
            if (c == U'"') {
                // A backslash takes the next character with it, so `\"` doesn't end the string.
                // Without a closing quote `j` reaches or passes `n`, which ends the scan of this
                // line.
                int64_t j = i + 1;
                while (j < n && l[j] != U'"') j += l[j] == U'\\' ? 2 : 1;
                i = j + 1;
                continue;
            }
            // The length test comes first, as it keeps std::equal from reading past the line's
            // end.
            bool fits = i + m <= n && std::equal(pat.begin(), pat.end(), l.begin() + i);
            if (fits && (i == 0 || !is_word(l[i - 1])) && (i + m >= n || !is_word(l[i + m]))) {
                int64_t line_no = static_cast<int64_t>(ln) + 1;
                out.push_back(exact(ast::Pos{line_no, i + 1}, ast::Pos{line_no, i + 1 + m}, e.text));
                i += m;
            } else {
                ++i;
            }
        }
    }
    return out;
}

}  // namespace zyl::fix

// Rewraps long generated lines that are one call, one argument a line, so
// generated code stays readable where reports show it.
#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

// Splits an overlong line at the commas of its outermost call and gives each argument its own
// line. wrap_call walks the line once, tracking bracket depth and string state, and hands the line
// back unchanged whenever it doesn't fit the pattern. wrap_calls runs it over a whole text and
// joins the results, ending with a newline.
std::vector<std::string> wrap_call(const std::string& line) {
    std::vector<char32_t> cs = text::chars(line);
    // The length test comes first, so back() is never reached on an empty line. Exactly 100
    // characters still counts as short.
    if (cs.size() <= 100 || cs.back() != U')') return {line};
    size_t open = 0;
    while (open < cs.size() && cs[open] != U'(') open++;
    if (open == cs.size()) return {line};
    std::string head = text::from_chars(cs, 0, open);
    // A quote or another bracket before the first parenthesis means that parenthesis isn't the
    // line's outermost call.
    if (text::contains(head, "\"") || text::contains(head, "[") || text::contains(head, "{")) return {line};
    std::vector<std::string> args;
    std::string cur;
    int64_t depth = 0;
    bool in_str = false;
    for (size_t i = open + 1; i + 1 < cs.size(); i++) {
        char32_t c = cs[i];
        if (in_str) {
            text::append_utf8(cur, c);
            // The character after a backslash is copied unseen, so an escaped quote doesn't end
            // the string.
            if (c == U'\\' && i + 2 < cs.size()) {
                text::append_utf8(cur, cs[++i]);
            } else if (c == U'"') {
                in_str = false;
            }
            continue;
        }
        if (c == U'"') in_str = true;
        if (c == U'(' || c == U'[' || c == U'{') depth++;
        if (c == U')' || c == U']' || c == U'}') depth--;
        if (c == U',' && depth == 0) {
            args.push_back(text::trim(cur));
            cur.clear();
            continue;
        }
        text::append_utf8(cur, c);
    }
    std::string tail = text::trim(cur);
    // A trailing comma leaves an empty tail, which must not become an argument.
    if (!tail.empty()) args.push_back(tail);
    if (args.size() < 2 || depth != 0) return {line};
    size_t lead = 0;
    while (lead < cs.size() && text::is_space(cs[lead])) lead++;
    std::string ind = text::from_chars(cs, 0, lead);
    std::vector<std::string> out = {head + "("};
    for (auto& a : args) out.push_back(ind + "    " + a + ",");
    out.push_back(ind + ")");
    return out;
}

std::string wrap_calls(const std::string& text_in) {
    std::vector<std::string> out;
    for (auto& line : text::lines(text_in))
        for (auto& l : wrap_call(line)) out.push_back(l);
    return text::join(out, "\n") + "\n";
}

}  // namespace zyl::derive

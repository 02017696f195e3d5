// Examples between "```zyl" and "```" in doc comments, with "# =>" lines
// for the output they promise.
#include "doc/doctest.hpp"

#include <map>

#include "doc/docs.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::doc {

namespace {

// Finds fenced examples in doc comments, turns them into test functions and compares what those
// print with what the comments promise. collect pairs each doc block with the declaration under it
// and extract cuts the block into examples. augment then appends them to the source with a map
// back to the doc lines, and check_output judges an example's output. The examples must come from
// the same source text that augment is given, or the mapped lines are off.
constexpr int64_t PRELUDE_LINES_DOCTEST = 1073741824;
const std::string ARROW = "# =>";

// Declaration lines to the names that label their examples; of two on one
// line the later kind wins.
std::map<int64_t, std::string> decl_names(const ast::Program& prog) {
    std::map<int64_t, std::string> names;
    auto put = [&](ast::Pos p, const std::string& name) {
        if (p.line < PRELUDE_LINES_DOCTEST) names[p.line] = name;
    };
    // A function with an owner is labelled like a member, so f owned by P becomes "P.f".
    for (const auto& f : prog.fns) put(f.pos, f.owner ? f.owner->name + "." + f.name : f.name);
    for (const auto& s : prog.structs) put(s.pos, s.name);
    for (const auto& e : prog.enums) {
        put(e.pos, e.name);
        for (const auto& v : e.variants) put(v.pos, e.name + "." + v.name);
    }
    for (const auto& t : prog.traits) put(t.pos, t.name);
    for (const auto& c : prog.consts) put(c.pos, c.name);
    return names;
}

bool blank(const std::string& s) { return text::trim(s).empty(); }

std::string expected_text(const std::string& trimmed) {
    // The caller has to make sure the text starts with the arrow. "# => 42" gives "42"; a second
    // space after the arrow would stay as part of the output.
    std::string rest = trimmed.substr(ARROW.size());
    return text::starts_with(rest, " ") ? rest.substr(1) : rest;
}

// Text outside a "```zyl" fence is skipped, and an example whose fence isn't closed before the
// block ends is dropped.
std::vector<Example> extract(const std::vector<DocLine>& block) {
    std::vector<Example> out;
    bool open = false;
    Example cur;
    for (const auto& d : block) {
        std::string t = text::trim(d.text);
        if (!open) {
            if (t == "```zyl") {
                open = true;
                cur = Example{};
                cur.fence = d.line;
            }
            continue;
        }
        if (t != "```") {
            cur.body.push_back(d);
            continue;
        }
        open = false;
        bool any = false;
        for (const auto& b : cur.body) any = any || !blank(b.text);
        // An example with nothing but blank lines is left out, so it takes no number and makes no
        // test.
        if (!any) continue;
        for (const auto& b : cur.body) {
            std::string bt = text::trim(b.text);
            // The arrow lines stay in the body as well; expected_lines finds them there again with
            // the same test and in the same order, so its entries match these by index.
            if (text::starts_with(bt, ARROW)) cur.expected.push_back(expected_text(bt));
        }
        cur.checks = !cur.expected.empty();
        out.push_back(std::move(cur));
    }
    return out;
}

}  // namespace

std::vector<Example> collect(const std::string& source, const ast::Program& prog) {
    std::map<int64_t, std::string> names = decl_names(prog);
    std::map<std::string, int64_t> counts;
    std::vector<Example> out;
    std::vector<DocLine> block;
    std::vector<std::string> lines = text::split(source, "\n");
    for (size_t k = 0; k < lines.size(); ++k) {
        int64_t line = static_cast<int64_t>(k) + 1;
        std::string t = trimmed_line(lines[k]);
        if (auto d = doc_text(t)) {
            block.push_back(DocLine{line, std::move(*d)});
            continue;
        }
        auto named = names.find(line);
        // The block must touch the declaration, as in by_line: a blank line or a plain comment
        // between them loses the examples.
        if (!block.empty() && !t.empty() && !text::starts_with(t, "#") && named != names.end()) {
            for (auto& ex : extract(block)) {
                // The count runs per name over the whole source: the first example of f is
                // "doc:f", the second "doc:f#2".
                int64_t n = ++counts[named->second];
                ex.label = "doc:" + named->second + (n >= 2 ? "#" + std::to_string(n) : "");
                out.push_back(std::move(ex));
            }
        }
        block.clear();
    }
    // Numbering over all examples keeps the generated function names apart even where labels come
    // from different declarations.
    for (size_t k = 0; k < out.size(); ++k) out[k].name = "doc_example_" + std::to_string(k + 1);
    return out;
}

Augmented augment(const std::string& source, const std::vector<Example>& examples) {
    Augmented a;
    a.text = source;
    // Ending the text with a newline makes the newline count equal the line count, and keeps the
    // first test off the source's last line.
    if (a.text.empty() || a.text.back() != '\n') a.text += "\n";
    for (char c : a.text)
        if (c == '\n') a.line_map.push_back(0);
    for (const auto& ex : examples) {
        a.text += "@test fn " + ex.name + "()\n";
        a.line_map.push_back(ex.fence);
        for (const auto& b : ex.body) {
            // A blank body line gets no indentation but is still written, since its map entry
            // needs a line.
            a.text += (blank(b.text) ? "" : "    " + b.text) + "\n";
            a.line_map.push_back(b.line);
        }
    }
    return a;
}

std::vector<int64_t> expected_lines(const Example& ex) {
    std::vector<int64_t> out;
    for (const auto& b : ex.body)
        if (text::starts_with(text::trim(b.text), ARROW)) out.push_back(b.line);
    return out;
}

std::string debug_list(const std::vector<std::string>& items) {
    std::vector<std::string> parts;
    for (const auto& s : items) {
        std::string q = "\"";
        for (char c : s) {
            switch (c) {
                case '\\': q += "\\\\"; break;
                case '"': q += "\\\""; break;
                case '\n': q += "\\n"; break;
                case '\t': q += "\\t"; break;
                case '\r': q += "\\r"; break;
                default: q += c;
            }
        }
        parts.push_back(q + "\"");
    }
    return "[" + text::join(parts, ", ") + "]";
}

std::string check_output(const Example& ex, const std::string& output) {
    // An example that promises no output passes here whatever it prints.
    if (!ex.checks) return "";
    std::vector<std::string> got = text::lines(output);
    bool same = got.size() == ex.expected.size();
    // Trailing whitespace is ignored on both sides, while leading whitespace counts. The size test
    // above keeps both indexes in range.
    for (size_t k = 0; same && k < got.size(); ++k) same = text::trim_end(got[k]) == text::trim_end(ex.expected[k]);
    if (same) return "";
    return "trap[" + rules::code(Rule::test_doc_2) + "]: output differs: expected " + debug_list(ex.expected) +
           ", found " + debug_list(got);
}

}  // namespace zyl::doc

// Doc comments read out of a source text and attached to declarations.
#include "doc/docs.hpp"

#include <vector>

#include "host/text.hpp"

namespace zyl::doc {

namespace {

constexpr int64_t PRELUDE_LINES = 1073741824;

void set_doc(ast::OptBox<std::string>& field, const DocMap& docs, ast::Pos pos) {
    if (auto d = doc_at(docs, pos))
        field = *d;
    else
        field.reset();
}

}  // namespace

std::string trimmed_line(const std::string& raw) {
    std::string s = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
    size_t k = 0;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    return s.substr(k);
}

std::optional<std::string> doc_text(const std::string& trimmed) {
    if (!text::starts_with(trimmed, "##")) return std::nullopt;
    std::string rest = trimmed.substr(2);
    if (text::starts_with(rest, " ")) rest = rest.substr(1);
    return text::trim_end(rest);
}

DocMap by_line(const std::string& source) {
    DocMap docs;
    std::vector<std::string> pending;
    std::vector<std::string> lines = text::split(source, "\n");
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string t = trimmed_line(lines[k]);
        if (auto d = doc_text(t)) {
            pending.push_back(std::move(*d));
            continue;
        }
        if (!pending.empty() && !t.empty() && !text::starts_with(t, "#"))
            docs[static_cast<int64_t>(k) + 1] = text::join(pending, "\n");
        pending.clear();
    }
    return docs;
}

std::optional<std::string> doc_at(const DocMap& docs, ast::Pos pos) {
    if (pos.line >= PRELUDE_LINES) return std::nullopt;
    auto found = docs.find(pos.line);
    if (found == docs.end()) return std::nullopt;
    return found->second;
}

ast::Program attach_lines(const ast::Program& given, const DocMap& docs) {
    ast::Program prog = given;
    for (auto& f : prog.fns) set_doc(f.doc, docs, f.pos);
    for (auto& s : prog.structs) {
        set_doc(s.doc, docs, s.pos);
        for (auto& f : s.fields) set_doc(f.doc, docs, f.pos);
    }
    for (auto& e : prog.enums) {
        set_doc(e.doc, docs, e.pos);
        for (auto& v : e.variants) {
            set_doc(v.doc, docs, v.pos);
            // A field on the variant's own line would take the variant's doc.
            for (auto& f : v.fields)
                if (f.pos.line != v.pos.line) set_doc(f.doc, docs, f.pos);
        }
    }
    for (auto& t : prog.traits) set_doc(t.doc, docs, t.pos);
    for (auto& c : prog.consts) set_doc(c.doc, docs, c.pos);
    return prog;
}

ast::Program attach(const ast::Program& prog, const std::string& source) {
    return attach_lines(prog, by_line(source));
}

}  // namespace zyl::doc

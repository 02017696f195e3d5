// Doc comments read out of a source text and attached to declarations.
#include "doc/docs.hpp"

#include <vector>

#include "host/text.hpp"

namespace zyl::doc {

namespace {

// Collects runs of "##" lines into a map keyed by the line of the declaration below them, then
// copies a program and fills in its doc fields from that map. attach chains the two steps, by_line
// and attach_lines, and every lookup goes through doc_at. Positions at or past this bound never
// get a doc.
constexpr int64_t PRELUDE_LINES = 1073741824;

// Without a doc in the map the field is cleared, so a doc the program already carried doesn't
// survive a new attach.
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

// Only one space after the marker is dropped, so deeper indentation inside a doc comment is kept.
std::optional<std::string> doc_text(const std::string& trimmed) {
    if (!text::starts_with(trimmed, "##")) return std::nullopt;
    std::string rest = trimmed.substr(2);
    if (text::starts_with(rest, " ")) rest = rest.substr(1);
    return text::trim_end(rest);
}

DocMap by_line(const std::string& source) {
    DocMap docs;
    std::vector<std::string> pending;
    // Lines are looked at in place: only the doc lines are copied.
    std::string_view rest(source);
    for (int64_t k = 0;; ++k) {
        size_t nl = rest.find('\n');
        std::string_view t = rest.substr(0, nl);
        // This repeats the trimming of trimmed_line and doc_text on views; the three have to agree
        // on what a doc line is.
        if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
        size_t lead = 0;
        while (lead < t.size() && (t[lead] == ' ' || t[lead] == '\t')) ++lead;
        t.remove_prefix(lead);
        if (t.starts_with("##")) {
            std::string_view d = t.substr(2);
            if (d.starts_with(" ")) d.remove_prefix(1);
            pending.push_back(text::trim_end(d));
        } else {
            if (!pending.empty() && !t.empty() && !t.starts_with("#")) docs[k + 1] = text::join(pending, "\n");
            pending.clear();
        }
        // The test sits after the work, so a last line without a newline is still looked at.
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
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

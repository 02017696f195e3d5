#include "doc/docs.hpp"

#include "host/text.hpp"

namespace zyl::doc {

static constexpr int64_t PRELUDE_BASE = 1073741824;

std::string trimmed_line(const std::string& line) {
    std::string s = line;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    size_t k = s.find_first_not_of(" \t");
    return k == std::string::npos ? "" : s.substr(k);
}

DocMap by_line(const std::string& text) {
    DocMap out;
    std::vector<std::string> pending;
    auto lines = text::split(text, "\n");
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string t = trimmed_line(lines[n]);
        if (text::starts_with(t, "##")) {
            std::string rest = t.substr(2);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            pending.push_back(text::trim_end(rest));
            continue;
        }
        if (!pending.empty() && !t.empty() && t[0] != '#') out[int64_t(n) + 1] = text::join(pending, "\n");
        pending.clear();
    }
    return out;
}

std::optional<std::string> doc_at(const DocMap& docs, const ast::Pos& pos) {
    if (pos.line >= PRELUDE_BASE) return std::nullopt;
    auto it = docs.find(pos.line);
    if (it == docs.end()) return std::nullopt;
    return it->second;
}

template <class T>
static void set_doc(T& decl, const DocMap& docs) {
    decl.doc = doc_at(docs, decl.pos);
}

ast::Program attach_lines(const ast::Program& prog, const DocMap& docs) {
    ast::Program p = prog;
    for (auto& f : p.fns) set_doc(f, docs);
    for (auto& s : p.structs) {
        set_doc(s, docs);
        for (auto& f : s.fields) set_doc(f, docs);
    }
    for (auto& e : p.enums) {
        set_doc(e, docs);
        for (auto& v : e.variants) {
            set_doc(v, docs);
            for (auto& f : v.fields)
                if (f.pos.line != v.pos.line) set_doc(f, docs);
        }
    }
    for (auto& t : p.traits) set_doc(t, docs);
    for (auto& c : p.consts) set_doc(c, docs);
    return p;
}

ast::Program attach(const ast::Program& prog, const std::string& text) { return attach_lines(prog, by_line(text)); }

}  // namespace zyl::doc

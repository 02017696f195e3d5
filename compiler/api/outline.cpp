// The outline: the model's JSON writer and the JSON and text forms of items.
#include "api/api.hpp"
#include "api/refs.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Renders the model's items either as JSON or as indented text lines. render_outline asks the
// model for its items and picks the form: Item::json builds a J tree that write_into serialises,
// while Item::text appends lines directly. Both walk the nested groups recursively. The text form
// finds clauses, failures and generated bodies by the entry keys that the model put into extra, so
// those keys must match on both sides.
std::string indent(int64_t n) {
    std::string out;
    for (int64_t k = 0; k < n; ++k) out += "  ";
    return out;
}

// depth is the level of the value itself: children are indented one step deeper and the closing
// bracket returns to depth. In compact form both separators are empty, so the same code writes
// everything on one line.
static void write_into(const J& j, bool pretty, int64_t depth, std::string& out) {
    std::string open = pretty ? "\n" + indent(depth + 1) : "";
    std::string close = pretty ? "\n" + indent(depth) : "";
    switch (j.kind) {
        case J::Kind::Null: out += "null"; return;
        case J::Kind::Bool: out += j.b ? "true" : "false"; return;
        case J::Kind::Int: out += std::to_string(j.i); return;
        case J::Kind::Str: out += quote(j.s); return;
        case J::Kind::Arr:
            // Empty arrays and objects return early; otherwise the pretty form would put a line
            // break between the brackets.
            if (j.items.empty()) {
                out += "[]";
                return;
            }
            out += "[" + open;
            for (size_t k = 0; k < j.items.size(); ++k) {
                if (k) out += "," + open;
                write_into(j.items[k], pretty, depth + 1, out);
            }
            out += close + "]";
            return;
        case J::Kind::Obj:
            if (j.members.empty()) {
                out += "{}";
                return;
            }
            out += "{" + open;
            for (size_t k = 0; k < j.members.size(); ++k) {
                if (k) out += "," + open;
                out += quote(j.members[k].key) + ":" + (pretty ? " " : "");
                write_into(j.members[k].val, pretty, depth + 1, out);
            }
            out += close + "}";
            return;
    }
}

// A nonzero depth indents the following lines but not the first, so the result can be placed after
// a key inside an outer document.
std::string write_json(const J& j, bool pretty, int64_t depth) {
    std::string out;
    write_into(j, pretty, depth, out);
    return out;
}

// Collects from every entry with this key, not just the first. A value that is not a list, or a
// list element that is not a string, yields an empty string, so it still counts as one result.
std::vector<std::string> entries_named(const Item& item, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& e : item.extra) {
        if (e.key != key) continue;
        if (e.val.kind != J::Kind::Arr) {
            out.push_back("");
            continue;
        }
        for (const auto& x : e.val.items) out.push_back(x.kind == J::Kind::Str ? x.s : "");
    }
    return out;
}

bool has_entry(const Item& item, const std::string& key) {
    for (const auto& e : item.extra)
        if (e.key == key) return true;
    return false;
}

// The first entry with the key decides. If its value is not a string the result is nullopt, even
// if a later entry would have one.
std::optional<std::string> entry_text(const Item& item, const std::string& key) {
    for (const auto& e : item.extra)
        if (e.key == key) return e.val.kind == J::Kind::Str ? std::optional<std::string>(e.val.s) : std::nullopt;
    return std::nullopt;
}

// Fixed members come first, then the extra entries, then one array per group under the group's
// key. Keys are not checked for duplicates.
J Item::json() const {
    std::vector<Kv> m{kv("kind", J::str(kind)),           kv("name", J::str(name)),
                      kv("id", J::str(id)),               kv("line", J::integer(line)),
                      kv("col", J::integer(col)),         kv("doc", doc ? J::str(*doc) : J::null()),
                      kv("signature", J::str(signature))};
    for (const auto& e : extra) m.push_back(e);
    for (const auto& g : groups) {
        std::vector<J> xs;
        for (const auto& it : g.items) xs.push_back(it.json());
        m.push_back(kv(g.key, J::arr(std::move(xs))));
    }
    return J::obj(std::move(m));
}

struct ClauseLabel {
    const char* key;
    const char* label;
    const char* suffix;
};

// Maps entry keys to the words printed in the text form. Entries whose key is not here get no
// clause line.
static const ClauseLabel CLAUSE_LABELS[] = {
    {"requires", "requires", ""},
    {"ensures", "ensures", ""},
    {"inherited_requires", "requires", " (inherited)"},
    {"inherited_ensures", "ensures", " (inherited)"},
    {"invariants", "invariant", ""},
};

void Item::text(int64_t depth, std::vector<std::string>& out) const {
    std::string pad(size_t(4 * depth), ' ');
    std::string cont = std::string(7, ' ') + pad;
    std::string num = std::to_string(line);
    if (num.size() < 5) num = std::string(5 - num.size(), ' ') + num;
    out.push_back(num + "  " + pad + signature);
    for (const auto& e : extra)
        for (const auto& c : CLAUSE_LABELS) {
            if (e.key != c.key) continue;
            // Wrapping the entry alone limits entries_named to it; searching the whole item would
            // print the clauses again for each entry sharing the key.
            Item one;
            one.extra.push_back(e);
            for (const auto& s : entries_named(one, e.key)) out.push_back(cont + "    " + c.label + " " + s + c.suffix);
        }
    // Both conditions must hold: the signature shows a failure mark after its parameters and the
    // facts supplied a set. Names are joined as in A | B.
    if (signature.find(") !") != std::string::npos && has_entry(*this, "fails_with"))
        out.push_back(cont + "    fails with " + text::join(entries_named(*this, "fails_with"), " | "));
    if (auto t = entry_text(*this, "text")) {
        auto lines = text::lines(*t);
        // Starts at the second line, since the signature already stands for the first.
        for (size_t k = 1; k < lines.size(); ++k) out.push_back(cont + lines[k]);
    }
    if (doc)
        for (const auto& l : text::split(*doc, "\n")) out.push_back(cont + "    ## " + l);
    // A variant's fields are already in its signature, so its groups are not printed again.
    if (kind == "variant") return;
    for (const auto& g : groups)
        for (const auto& it : g.items) it.text(depth + 1, out);
}

// Form 2 is text, form 1 is indented JSON and any other value is compact JSON. The symbols flag
// affects JSON only, because the text branch returns before it is read.
std::string render_outline(const Api& model, const std::string& path, int form, bool symbols) {
    auto items = model.items();
    if (form == 2) {
        std::vector<std::string> lines;
        for (const auto& it : items) it.text(0, lines);
        // An empty outline gives an empty string instead of a lone newline.
        if (lines.empty()) return "";
        return text::join(lines, "\n") + "\n";
    }
    std::vector<J> xs;
    for (const auto& it : items) xs.push_back(it.json());
    std::vector<Kv> m{kv("api", J::integer(1)), kv("file", J::str(path)), kv("items", J::arr(std::move(xs)))};
    if (symbols) {
        std::vector<J> refs;
        for (const auto& r : references(model.prog, model.facts.resolved, model.facts.indirect, true))
            refs.push_back(J::obj({kv("id", J::str(r.id)), kv("line", J::integer(r.line)), kv("col", J::integer(r.col))}));
        m.push_back(kv("references", J::arr(std::move(refs))));
    }
    return write_json(J::obj(std::move(m)), form == 1, 0) + "\n";
}

// Covers only the lines that the default listed() accepts, and leaves generated methods out.
std::string outline(const ast::Program& prog, const Facts& facts, const std::string& path, int form, bool symbols) {
    return render_outline(new_api(prog, facts), path, form, symbols);
}

// Uses the expanded model, so impls also show generated methods, with their origin and text.
std::string expanded_outline(const ast::Program& prog, const Facts& facts, const std::vector<std::string>& texts,
                             const std::string& path, int form, bool symbols) {
    return render_outline(new_api_expanded(prog, facts, texts), path, form, symbols);
}

}  // namespace zyl::api

#pragma once
// Compact forms of parse results, so that tables of cases stay short:
// positions and empty or absent fields are left out, a name is its text,
// and a variant reads Kind(field=value ...).
#include <set>
#include <string>
#include <vector>

#include "host/json.hpp"
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace parser_test {

using namespace zyl;

inline bool skipped(const std::string& key, const Json& v) {
    static const std::set<std::string> positions{"pos", "name_pos", "var_pos", "trait_pos"};
    if (positions.count(key)) return true;
    if (v.tag == Json::Null) return true;
    if (v.tag == Json::Bool && !v.b) return true;
    if (v.tag == Json::Arr && v.items.empty()) return true;
    if (key == "within" && v.tag == Json::Str && v.s == "TopLevel") return true;
    return false;
}

// Enough functions for a parse cut before many of them: `body` after its
// own numbered head, N standing for the number.
inline std::string many(const std::string& body, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += text::replace_all(body, "N", std::to_string(k));
    return out;
}

inline std::string compact(const Json& j) {
    switch (j.tag) {
        case Json::Null: return "-";
        case Json::Bool: return j.b ? "true" : "false";
        case Json::Num: return std::to_string((long long)j.n);
        case Json::Str: return j.s;
        case Json::Arr: {
            std::vector<std::string> parts;
            for (const Json& x : j.items) parts.push_back(compact(x));
            return "[" + text::join(parts, " ") + "]";
        }
        case Json::Obj: break;
    }
    const Json* kind = j.get("kind");
    if (kind) {
        const std::string& k = kind->s;
        if (k == "Name") return j.get("name")->s;
        if (k == "Int") return j.get("value")->s;
        if (k == "Str") return "\"" + j.get("value")->s + "\"";
        if (k == "Named" && j.get("args")->items.empty()) return j.get("name")->s;
    }
    // A written type is its shape.
    if (!kind && j.get("shape") && j.members.size() == 2) return compact(*j.get("shape"));
    std::vector<std::string> parts;
    for (const JsonMember& m : j.members) {
        if (m.key == "kind" || skipped(m.key, m.value)) continue;
        parts.push_back(m.key + "=" + compact(m.value));
    }
    return (kind ? kind->s : "") + "(" + text::join(parts, " ") + ")";
}

inline syntax::Parsed parse(const std::string& src) { return syntax::parse_tokens(syntax::lex(src).tokens); }

// "rule@line:col" of every parser diagnostic, joined by blanks.
inline std::string diag_rules(const syntax::Parsed& p) {
    std::vector<std::string> out;
    for (const auto& d : p.diags)
        out.push_back(d.rule + "@" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
    return text::join(out, " ");
}

// The body of `fn f()` holding the given lines (each indented by 4).
inline std::string body_of(const std::string& lines, std::string* diags = nullptr) {
    std::string src = "fn f()\n";
    for (const auto& l : text::split(lines, "\n")) src += "    " + l + "\n";
    auto p = parse(src);
    if (diags) *diags = diag_rules(p);
    if (p.prog.fns.empty()) return "no function; " + diag_rules(p);
    Json j = p.prog.fns[0].to_json();
    const Json* b = j.get("body");
    return b ? compact(*b) : "no body";
}

// One expression, read as the value of a binding.
inline std::string expr_of(const std::string& e) {
    std::string d;
    std::string b = body_of("v := " + e, &d);
    if (!d.empty()) return "diags: " + d;
    // [Let(name=v value=X)] -> X
    std::string head = "[Let(name=v value=";
    if (b.rfind(head, 0) != 0) return b;
    return b.substr(head.size(), b.size() - head.size() - 2);
}

}  // namespace parser_test

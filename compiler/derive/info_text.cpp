// A TypeInfo as one line of source text, for generators run as programs.
#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

// A newline becomes a backslash and an `n`, which keeps the literal on one line. The brace is
// escaped because it would start an interpolation when the text is read as source.
std::string str_literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\' || c == '{') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Items must already be source text, such as the output of `str_literal`, since they are joined as
// they are. An empty list is written `List[str]()` so that the element type is still spelled out.
std::string list_literal(const std::vector<std::string>& items, const std::string& elem_type) {
    if (items.empty()) return "List[" + elem_type + "]()";
    return "[" + text::join(items, ", ") + "]";
}

namespace {

std::string b(bool v) { return v ? "true" : "false"; }

std::string field_text(const FieldInfo& f) {
    return "FieldInfo(name: " + str_literal(f.name) + ", type_text: " + str_literal(f.type_text) +
           ", public: " + b(f.public_) + ", doc: " + str_literal(f.doc) + ")";
}

std::string fields_text(const std::vector<FieldInfo>& fs) {
    std::vector<std::string> items;
    for (auto& f : fs) items.push_back(field_text(f));
    return list_literal(items, "FieldInfo");
}

}  // namespace

// Nested parts are turned into text first and then placed in the outer call. A struct without
// parameters has `params: List[str]()` and one with a field `id int` has `fields: [FieldInfo(name:
// "id", type_text: "int", ...)]`.
std::string info_text(const TypeInfo& t) {
    std::vector<std::string> params, variants;
    for (auto& p : t.params) params.push_back(str_literal(p));
    for (auto& v : t.variants)
        variants.push_back("VariantInfo(name: " + str_literal(v.name) + ", fields: " + fields_text(v.fields) + ")");
    return "TypeInfo(name: " + str_literal(t.name) + ", id: " + str_literal(t.id) + ", module: " +
           str_literal(t.module) + ", kind: TypeKind." + (t.kind == TypeKind::Struct ? "Struct" : "Enum") +
           ", is_error: " + b(t.is_error) + ", params: " + list_literal(params, "str") +
           ", fields: " + fields_text(t.fields) + ", variants: " + list_literal(variants, "VariantInfo") + ")";
}

}  // namespace zyl::derive

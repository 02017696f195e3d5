// Default generator: a constructor call with a default value per field.
#include <algorithm>

#include "derive/derive.hpp"
#include "host/text.hpp"

namespace zyl::derive {

std::string default_of(const std::string& type_text) {
    if (text::ends_with(type_text, "?")) return "none";
    for (const char* p : {"List[", "Map[", "Set["})
        if (text::starts_with(type_text, p)) return type_text + "()";
    if (type_text == "int") return "0";
    if (type_text == "float") return "0.0";
    if (type_text == "str") return "\"\"";
    if (type_text == "bool") return "false";
    return type_text + ".default()";
}

namespace {

std::string default_call(const TypeInfo& t, const std::vector<std::string>& skip) {
    std::vector<std::string> args;
    for (auto& f : t.fields)
        if (std::find(skip.begin(), skip.end(), f.name) == skip.end())
            args.push_back(f.name + ": " + default_of(f.type_text));
    return "fn default() Self\n    " + t.name + "(" + text::join(args, ", ") + ")\n";
}

}  // namespace

Text derive_default(const TypeInfo& t) {
    if (t.kind == TypeKind::Enum)
        return err(DeriveError{"an enum has no default variant to pick; write `fn default() Self` in the `impl`"});
    return default_call(t, {});
}

Text default_text(const TypeInfo& t, const std::vector<std::string>& skip) {
    if (skip.empty()) return derive_default(t);
    // A skip list comes only from a struct, which wins over an enum of the
    // same name, so no enum check here.
    return default_call(t, skip);
}

}  // namespace zyl::derive

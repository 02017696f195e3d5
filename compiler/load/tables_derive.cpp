/*
 * Hands out the fixed name lists of the derive road, each a function-local static filled on its
 * first call and shared by const reference afterwards. No name occurs in two lists, so a match
 * points to one of them.
 */
#include "load/tables_derive.hpp"

namespace zyl::load {

const std::vector<std::string>& BUILTIN_GENERATORS() {
    static const std::vector<std::string> t = {"derive_to_json", "derive_from_json", "derive_default",
                                               "derive_from_args"};
    return t;
}

const std::vector<std::string>& JSON_NAMES() {
    static const std::vector<std::string> t = {"Json", "JsonMember", "JsonError", "parse_json", "parse_json_lines"};
    return t;
}

const std::vector<std::string>& JSONDERIVE_NAMES() {
    static const std::vector<std::string> t = {"ToJson", "FromJson", "load_json", "print_json"};
    return t;
}

// Differ from the `ToJson` and `FromJson` of JSONDERIVE_NAMES only in spelling, so comparisons
// must be exact in case and underscores.
const std::vector<std::string>& JSONMETHOD_NAMES() {
    static const std::vector<std::string> t = {"to_json", "from_json"};
    return t;
}

const std::vector<std::string>& ARGSDERIVE_NAMES() {
    static const std::vector<std::string> t = {"FromArgs", "ArgsFailure"};
    return t;
}

const std::vector<std::string>& DERIVE_NAMES() {
    static const std::vector<std::string> t = {"TypeInfo", "TypeKind", "FieldInfo", "VariantInfo", "DeriveError"};
    return t;
}

}  // namespace zyl::load

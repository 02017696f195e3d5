#pragma once
// What a derive generator receives about one struct or enum, and how it fails.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/pos.hpp"

namespace zyl::derive {

enum class TypeKind : uint8_t { Struct = 0, Enum = 1 };

struct FieldInfo {
    std::string name;
    std::string type_text;  // the declared type, own module prefix removed
    bool public_ = false;
    std::string doc;  // "" when the field has no doc comment
    bool operator==(const FieldInfo&) const = default;
};

struct VariantInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    bool operator==(const VariantInfo&) const = default;
};

struct TypeInfo {
    std::string name;  // bare name, no module
    std::string id;    // "type:" + name
    std::string module;
    TypeKind kind = TypeKind::Struct;
    bool is_error = false;
    std::vector<std::string> params;
    std::vector<FieldInfo> fields;      // struct only
    std::vector<VariantInfo> variants;  // enum only
    bool operator==(const TypeInfo&) const = default;
};

struct DeriveError {
    std::string message;
};

// One built-in derive request run in the compiler.
struct BuiltinJob {
    std::string module;
    std::string label;  // type name + "." + trait name
    int64_t k = 0;      // program index
    ast::Pos pos;
    std::string text;   // "" on failure
    std::string error;  // "" on success
};

// One run of a user-written generator, made by the driver.
struct UserJob {
    std::string module;
    std::string label;
    int64_t k = 0;
    ast::Pos pos;
    std::string generator;
    std::string generator_module;
    std::string info;  // the TypeInfo as source text
};

}  // namespace zyl::derive

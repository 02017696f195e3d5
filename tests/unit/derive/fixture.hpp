/*
 * Builds the type descriptions and syntax-tree pieces that derive tests feed to the generators,
 * and reads the expected texts from disk. `record` and `enumeration` fix the kind and the `type:`
 * id, so a test supplies just a name and its fields or variants; the `ast_` builders serve tests
 * that start from a parsed program instead. `text_of` folds success and failure into one string,
 * which lets a single comparison cover both.
 */
#pragma once
// Small builders for type descriptions and the shared golden texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "derive/derive.hpp"
#include "host/sys.hpp"

namespace derive_test {

using namespace zyl;

inline derive::FieldInfo field(std::string name, std::string type_text, std::string doc = "") {
    return derive::FieldInfo{std::move(name), std::move(type_text), false, std::move(doc)};
}

inline derive::TypeInfo record(std::string name, std::vector<derive::FieldInfo> fields) {
    derive::TypeInfo t;
    // Copied, not moved: the next line still needs `name` to build the id.
    t.name = name;
    t.id = "type:" + name;
    t.kind = derive::TypeKind::Struct;
    t.fields = std::move(fields);
    return t;
}

inline derive::TypeInfo enumeration(std::string name, std::vector<derive::VariantInfo> variants) {
    derive::TypeInfo t;
    t.name = name;
    t.id = "type:" + name;
    t.kind = derive::TypeKind::Enum;
    t.variants = std::move(variants);
    return t;
}

// Generated texts the prelude's own generators must reproduce byte for byte.
inline std::string golden(const std::string& name) {
    auto r = fs::read_text(std::string(ZYL_SOURCE_DIR) + "/tests/unit/derive/golden/" + name);
    // A missing file is recorded as a failure here, but the caller goes on with an empty text. A
    // substring check against that empty text would pass, so this line is what reports the missing
    // file.
    EXPECT_TRUE(r.ok()) << name;
    return r.ok() ? *r : "";
}

inline std::string text_of(const derive::Text& t) { return t.ok() ? *t : "error: " + t.error().message; }

}  // namespace derive_test

namespace derive_test {

inline ast::TypeRef named(std::string name, std::vector<ast::TypeRef> args = {}) {
    ast::TypeRef t;
    t.shape.v = ast::TypeShape::Named{std::move(name), std::move(args)};
    return t;
}

inline ast::Field ast_field(std::string name, ast::TypeRef ty, int64_t line = 1, bool observe = false) {
    ast::Field f;
    f.name = std::move(name);
    // Column 5 is where a field starts after an indent of four spaces.
    f.pos = ast::Pos{line, 5};
    f.ty = std::move(ty);
    f.observe = observe;
    return f;
}

inline ast::StructDecl ast_struct(std::string name, std::vector<ast::Field> fields) {
    ast::StructDecl s;
    s.name = std::move(name);
    s.fields = std::move(fields);
    return s;
}

inline ast::EnumDecl ast_enum(std::string name, std::vector<std::string> variants) {
    ast::EnumDecl e;
    e.name = std::move(name);
    for (auto& v : variants) {
        ast::Variant var;
        var.name = v;
        e.variants.push_back(var);
    }
    return e;
}

inline ast::ImplDecl ast_impl(std::string trait, std::string target, int64_t line) {
    ast::ImplDecl i;
    i.trait_name = std::move(trait);
    i.target.name = std::move(target);
    i.pos = ast::Pos{line, 1};
    return i;
}

}  // namespace derive_test

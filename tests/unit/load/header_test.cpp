// The C text of `zyl header`: guards, pointer types and doc comments.
#include <gtest/gtest.h>

#include <string>

#include "load/c_header.hpp"

using namespace zyl;

namespace {

// Leaves the argument list of the named type and the second member of TypeRef empty, so it stands
// for a plain name such as `i32` or `Point`.
ast::TypeRef named(const std::string& n) { return ast::TypeRef{ast::TypeShape{ast::TypeShape::Named{n, {}}}, {}}; }
ast::TypeRef ptr(ast::TypeRef t) { return ast::TypeRef{ast::TypeShape{ast::TypeShape::PtrTo{Box<ast::TypeRef>(t)}}, {}}; }

TEST(Header, GuardNames) {
    // The directory and extension are dropped, `-` becomes `_`, and the rest is upper-cased before
    // `_H` is added. A path ending in `/` has no last name, so only the suffix is left.
    EXPECT_EQ(load::guard_name("src/my-lib.zyl"), "MY_LIB_H");
    EXPECT_EQ(load::guard_name("app"), "APP_H");
    EXPECT_EQ(load::guard_name("pkgs/app/"), "_H");
}

TEST(Header, PointerTypes) {
    EXPECT_EQ(load::c_pointee(named("i32")), "int32_t *");
    EXPECT_EQ(load::c_pointee(ptr(named("i32"))), "int32_t **");
    // A name without a C scalar spelling, such as a struct, becomes an untyped pointer.
    EXPECT_EQ(load::c_pointee(named("Point")), "void *");
    EXPECT_EQ(load::c_scalar("str"), "void");
}

TEST(Header, DocLinesAreTrimmedCommentsThatCantEndEarly) {
    ast::FnDecl f;
    f.name = "add";
    f.doc = "Adds two numbers.\n   Never */ overflows.  ";
    f.attrs.push_back(ast::Attr{"export c", {}, std::nullopt});
    f.params.push_back(ast::Param{"a", {}, false, false, named("int"), std::nullopt});
    f.ret = named("int");
    ast::FnDecl hidden;
    hidden.name = "hidden";
    ast::Program p;
    p.fns = {hidden, f};
    std::string h = load::c_header(p, "lib.zyl");
    EXPECT_NE(h.find("#endif\n\n/* Adds two numbers. */\n/* Never * / overflows. */\nint64_t add(int64_t a);\n\n#ifdef"),
              std::string::npos)
        << h;
    // `hidden` comes first in the program but has no `export c` attribute, so nothing of it may
    // reach the header.
    EXPECT_EQ(h.find("hidden"), std::string::npos);
    EXPECT_EQ(h.substr(h.size() - 7), "#endif\n");
}

}  // namespace

// Every method the checker takes on a built-in type is one `zyl ask` can
// find: a row of docs/design/builtin-methods.txt and a sentence of its rule
// in docs/spec/builtin.md.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check/checker.hpp"
#include "check/stdlib/net.hpp"

using namespace zyl;
using K = check::Ty::Kind;

namespace {
// A file that can't be opened reads as an empty string, so callers have to check for that
// themselves.
std::string read_doc(const std::string& rel) {
    std::ifstream in(std::string(ZYL_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The paragraph of rule `builtin.KIND.1`.
std::string rule_text(const std::string& doc, const std::string& kind) {
    // A paragraph is taken to be a single line, from its bold head to the next newline. On the
    // last line without one, `substr` cuts the length to what is left. A missing rule gives "", in
    // which no method is found.
    std::string head = "**builtin." + kind + ".1**";
    size_t at = doc.find(head);
    if (at == std::string::npos) return "";
    return doc.substr(at, doc.find('\n', at) - at);
}
}  // namespace

TEST(BuiltinDocs, EveryMethodHasARowAndASentence) {
    const std::string rows = read_doc("docs/design/builtin-methods.txt");
    const std::string rules = read_doc("docs/spec/builtin.md");
    ASSERT_FALSE(rows.empty());
    ASSERT_FALSE(rules.empty());
    check::Ty num = check::Ty::of(K::Int);
    // A map needs both a key and a value type, so its arguments are set by hand; `wrap` fills in
    // just one.
    check::Ty map = check::Ty::of(K::MapOf);
    map.args = {check::Ty::of(K::Str), num};
    const std::pair<const char*, check::Ty> kinds[] = {
        {"int", num},
        {"float", check::Ty::of(K::Float)},
        {"str", check::Ty::of(K::Str)},
        {"bytes", check::Ty::of(K::Bytes)},
        {"char", check::Ty::of(K::Char)},
        {"list", check::Ty::wrap(K::ListOf, num)},
        {"map", map},
        {"set", check::Ty::wrap(K::SetOf, num)},
    };
    for (const auto& [kind, ty] : kinds) {
        const std::string para = rule_text(rules, kind);
        for (const auto& name : check::builtin_method_names(ty)) {
            // The open parenthesis ends the name, so a longer method name with the same beginning
            // can't match.
            std::string call = std::string(kind) + "." + name + "(";
            // A row must start its line, hence the newline in front; the very first line of the
            // file therefore never counts as a row.
            EXPECT_NE(rows.find("\n" + call), std::string::npos) << "no row for " << call;
            EXPECT_NE(para.find("`" + call), std::string::npos) << "builtin." << kind << ".1 doesn't name " << call;
        }
    }
}

// The methods of connections, listeners and servers are found the same way.
TEST(BuiltinDocs, EveryNetMethodHasARowAndASentence) {
    const std::string rows = read_doc("docs/design/builtin-methods.txt");
    const std::string para = rule_text(read_doc("docs/spec/builtin.md"), "net");
    ASSERT_FALSE(para.empty());
    for (const auto& row : check::net_methods()) {
        for (const auto& name : row.methods) {
            // The type's name comes from the checker's own table, so a type added there is covered
            // without a change here.
            std::string call = row.type + "." + name + "(";
            EXPECT_NE(rows.find("\n" + call), std::string::npos) << "no row for " << call;
            EXPECT_NE(para.find("`" + call), std::string::npos) << "builtin.net.1 doesn't name " << call;
        }
    }
}

/*
 * Goes through a parsed program list by list and returns the text of the first problem it meets,
 * or nothing. Files come first, then traits, impls, functions, the other declarations, generated
 * code and last the permissions, so a program with several problems reports just the earliest in
 * that order. Two helpers word the messages: one tests an index against the size of the list it
 * points into, the other tests a declaration's position. Elements are reached through loop
 * counters alone, so no index from the program is followed here.
 */
#include "check/effects/trust.hpp"

#include "ast/lines.hpp"

namespace zyl::check {

namespace {

std::string at_text(const std::string& what, size_t k) { return what + " " + std::to_string(k); }

// The sign is tested before the cast, since -1 as a `size_t` would be a huge number. With 3
// functions, index 2 passes and index 3 gives `trait 0 names function 3, but the program has 3`.
std::optional<std::string> index_problem(const std::string& where, int64_t index, size_t size, const char* list) {
    if (index >= 0 && size_t(index) < size) return std::nullopt;
    return where + " names " + list + " " + std::to_string(index) + ", but the program has " + std::to_string(size);
}

std::optional<std::string> line_problem(const std::string& where, ast::Pos p) {
    if (p.line < 0 || p.col < 0) return where + " has a negative position";
    if (p.line >= ast::PRELUDE_BASE) return where + " lies in the prelude's lines, " + std::to_string(p.line);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> untrusted(const ast::Program& p) {
    const size_t nf = p.fns.size();
    // The base must follow from the place in the list: file 0 starts at 0, file 2 at 2 *
    // FILE_LINES.
    for (size_t k = 0; k < p.files.size(); ++k)
        if (p.files[k].base != int64_t(k) * ast::FILE_LINES)
            return at_text("file", k) + " has the line base " + std::to_string(p.files[k].base) + " instead of " +
                   std::to_string(int64_t(k) * ast::FILE_LINES);
    for (size_t k = 0; k < p.traits.size(); ++k) {
        for (int64_t m : p.traits[k].methods)
            if (auto e = index_problem(at_text("trait", k), m, nf, "function")) return e;
        if (auto e = line_problem(at_text("trait", k), p.traits[k].pos)) return e;
    }
    for (size_t k = 0; k < p.impls.size(); ++k) {
        for (int64_t m : p.impls[k].methods)
            if (auto e = index_problem(at_text("impl", k), m, nf, "function")) return e;
        if (auto e = line_problem(at_text("impl", k), p.impls[k].pos)) return e;
    }
    for (size_t k = 0; k < nf; ++k) {
        const auto& f = p.fns[k];
        std::string where = at_text("function", k);
        if (f.inherits)
            if (auto e = index_problem(where, *f.inherits, nf, "function")) return e;
        if (auto* t = std::get_if<ast::Within::InTrait>(&f.within.v))
            if (auto e = index_problem(where, t->index, p.traits.size(), "trait")) return e;
        if (auto* i = std::get_if<ast::Within::InImpl>(&f.within.v))
            if (auto e = index_problem(where, i->index, p.impls.size(), "impl")) return e;
        if (auto e = line_problem(where, f.pos)) return e;
    }
    for (size_t k = 0; k < p.structs.size(); ++k)
        if (auto e = line_problem(at_text("struct", k), p.structs[k].pos)) return e;
    for (size_t k = 0; k < p.enums.size(); ++k)
        if (auto e = line_problem(at_text("enum", k), p.enums[k].pos)) return e;
    for (size_t k = 0; k < p.consts.size(); ++k)
        if (auto e = line_problem(at_text("constant", k), p.consts[k].pos)) return e;
    for (size_t k = 0; k < p.generated.size(); ++k)
        if (auto e = index_problem(at_text("generated code", k), p.generated[k].file, p.files.size(), "file"))
            return e;
    // Rights come from the command line and the package manifest, never from
    // the program itself.
    if (!p.driver_allowed.empty()) return std::string("the program grants itself the driver permission");
    if (p.unsafe_allowed) return std::string("the program grants itself `unsafe` permissions");
    if (!p.grants.empty()) return "the program grants itself the capabilities of package `" + p.grants[0].package + "`";
    return std::nullopt;
}

}  // namespace zyl::check

// `use` lines that name a C header: `use c "stdio.h" as io`.
#include "cheader/module_name.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

std::optional<std::string> Parser::c_header() const {
    if (tag() != TokTag::Ident || peek().text != "c") return std::nullopt;
    const Tok& s = peek_at(1);
    if (s.tag != TokTag::Str || s.text.empty()) return std::nullopt;
    return s.text;
}

std::optional<ast::Use> Parser::header_use(ast::Pos pos, const std::string& header) {
    i += 2;  // c "header"
    if (!eat_kw("as")) {
        // The caller skips the rest of the line, as for every failed `use`.
        std::string written = "use c \"" + header + "\"";
        add_error(rules::code(Rule::ffi_decl_1), here(), "`" + written + "` needs a name",
                  "write `" + written + " as NAME`");
        return std::nullopt;
    }
    auto alias = take_name("a name after `as`", rules::code(Rule::ffi_decl_1));
    if (!alias) return std::nullopt;
    if (!eat_newline() && tag() != TokTag::Eof) {
        unexpected("end of line after the import", rules::code(Rule::mod_use_1));
        return std::nullopt;
    }
    return ast::Use{{ast::Ident{cheader::module_name(header), pos}}, std::move(alias), pos};
}

}  // namespace zyl::syntax

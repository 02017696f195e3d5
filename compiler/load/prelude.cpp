// Choosing the prelude sections a program names, and adding the standard
// types under their module names.
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "load/tables.hpp"
#include "load/tables_derive.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::load {

using syntax::TokTag;


std::vector<std::string> prelude_parts(const std::string& text) {
    std::vector<std::string> parts;
    std::vector<std::string> cur;
    auto close = [&] {
        parts.push_back(text::join(cur, "\n") + "\n");
        cur.clear();
    };
    for (auto line : text::split(text, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (text::starts_with(line, "## @module ")) {
            close();
            continue;
        }
        cur.push_back(line);
    }
    close();
    return parts;
}

bool wants(const std::vector<syntax::Token>& tokens, const std::vector<std::string>& names) {
    bool mention = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Tok& t = tokens[i].tok;
        if (t.tag != TokTag::Ident) continue;
        bool listed = false;
        for (auto& n : names)
            if (n == t.text) listed = true;
        if (!listed) continue;
        mention = true;
        if (i > 0) {
            const syntax::Tok& b = tokens[i - 1].tok;
            if (b.tag == TokTag::Kw && (b.text == "fn" || b.text == "struct" || b.text == "enum" || b.text == "trait"))
                return false;
        }
    }
    return mention;
}

std::string prelude_text(const std::vector<syntax::Token>& tokens) {
    auto parts = prelude_parts(PRELUDE());
    parts.resize(11);
    bool jsonderive = wants(tokens, JSONDERIVE_NAMES());
    bool json = jsonderive || wants(tokens, JSON_NAMES());
    bool at_derive = false;
    for (size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i].tok.tag == TokTag::Ident && tokens[i].tok.text == "derive" &&
            tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == "@")
            at_derive = true;
    bool dflt = wants(tokens, {"Default"});
    bool argsderive = wants(tokens, ARGSDERIVE_NAMES());
    std::string out = parts[0];
    if (json) out += parts[1];
    if (jsonderive) out += parts[2];
    if (dflt) out += parts[3];
    if (argsderive) out += parts[4];
    if (jsonderive || dflt || argsderive || at_derive || wants(tokens, DERIVE_NAMES())) out += parts[5];
    const char* singles[] = {"Grid", "Heap", "Deque", "Seq", "Fail"};
    for (int i = 0; i < 5; ++i)
        if (wants(tokens, {singles[i]})) out += parts[size_t(6 + i)];
    return out;
}

Result<Unit, LoadError> add_std_types(ast::Program& program, const std::string& std_dir) {
    auto src = fs::read_text(path::join(std_dir, "types.zyl"));
    if (!src) return err(LoadError{"can't read the standard types"});
    syntax::Parsed parsed = syntax::parse_tokens(shift(syntax::lex(*src).tokens, STD_TYPES_LINE));
    auto named = [](const std::string& name) {
        const std::string* m = STD_TYPES().find(name);
        return m ? *m + "." + name : name;
    };
    for (auto s : parsed.prog.structs) {
        s.name = named(s.name);
        program.structs.push_back(std::move(s));
    }
    for (auto e : parsed.prog.enums) {
        e.name = named(e.name);
        program.enums.push_back(std::move(e));
    }
    return Unit{};
}

}  // namespace zyl::load

// Choosing the prelude sections a program names, and adding the standard
// types under their module names.
#include <unordered_set>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "load/tables.hpp"
#include "load/tables_derive.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::load {

using syntax::TokTag;


// Splits the text at its `## @module ` lines, which are themselves dropped. Part 0 is what stands
// before the first of them, so n such lines give n + 1 parts, and a section with no lines still
// gives a part.
std::vector<std::string> prelude_parts(const std::string& text) {
    std::vector<std::string> parts;
    std::vector<std::string> cur;
    auto close = [&] {
        parts.push_back(text::join(cur, "\n") + "\n");
        cur.clear();
    };
    for (auto line : text::split(text, "\n")) {
        // Text with Windows line ends gives the same parts as text without.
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

namespace {

using Mentions = PreludeNames;

void scan_mentions(const std::vector<syntax::Token>& tokens, const std::unordered_set<const std::string*>& asked,
                   const syntax::TokText& derive, Mentions& m);

Mentions mentions_of(const std::vector<syntax::Token>& tokens, const std::vector<std::vector<std::string>>& lists) {
    // Token texts are interned: one text is one address, so every name of
    // the program is looked up without hashing its characters.
    std::unordered_set<const std::string*> asked;
    // The address is that of the interned text, not of `n` itself, which no token would share.
    for (auto& l : lists)
        for (auto& n : l) asked.insert(&syntax::TokText(n).str());
    const syntax::TokText derive("derive");
    Mentions m;
    scan_mentions(tokens, asked, derive, m);
    return m;
}

// Records which of the asked names occur, and which of them follow `fn`, `struct`, `enum` or
// `trait` and so are declared by the program. A declared name is also recorded as mentioned.
void scan_mentions(const std::vector<syntax::Token>& tokens, const std::unordered_set<const std::string*>& asked,
                   const syntax::TokText& derive, Mentions& m) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        const syntax::Tok& t = tokens[i].tok;
        // The holes of an interpolated string name things as any code does.
        if (t.tag == TokTag::Interp) {
            for (const syntax::Part& p : t.parts())
                if (p.tag != syntax::Part::Lit) scan_mentions(p.tokens, asked, derive, m);
            continue;
        }
        if (t.tag != TokTag::Ident) continue;
        // Tested before the lookup below, so that `@derive` is seen whether or not `derive` is
        // among the asked names.
        if (i > 0 && t.text == derive && tokens[i - 1].tok.tag == TokTag::Sym && tokens[i - 1].tok.text == "@")
            m.at_derive = true;
        if (!asked.count(&t.text.str())) continue;
        m.mentioned.insert(t.text);
        if (i > 0) {
            const syntax::Tok& b = tokens[i - 1].tok;
            if (b.tag == TokTag::Kw && (b.text == "fn" || b.text == "struct" || b.text == "enum" || b.text == "trait"))
                m.declared.insert(t.text);
        }
    }
}

// Some name of the list is mentioned, and none is declared by the program.
bool wants(const Mentions& m, const std::vector<std::string>& names) {
    bool mention = false;
    for (auto& n : names) {
        // One declared name rules out the whole list, even if others from it are mentioned: the
        // section would declare that name a second time.
        if (m.declared.count(n)) return false;
        if (m.mentioned.count(n)) mention = true;
    }
    return mention;
}

}  // namespace

bool wants(const std::vector<syntax::Token>& tokens, const std::vector<std::string>& names) {
    return wants(mentions_of(tokens, {names}), names);
}

namespace {

// One section each. The order must match the last five entries of PRELUDE_SECTIONS, since
// wanted_sections appends its answers in this order.
const char* const SINGLES[] = {"Grid", "Heap", "Deque", "Seq", "Fail"};

}  // namespace

// Joins the names of two token lists. A declaration in either one then counts for both.
void PreludeNames::add(const PreludeNames& more) {
    mentioned.insert(more.mentioned.begin(), more.mentioned.end());
    declared.insert(more.declared.begin(), more.declared.end());
    at_derive = at_derive || more.at_derive;
}

// Only names on these lists are recorded. A list that wanted_sections asks about but that is
// absent here would never be found mentioned.
PreludeNames prelude_names(const std::vector<syntax::Token>& tokens) {
    std::vector<std::vector<std::string>> lists{JSONDERIVE_NAMES(), JSONMETHOD_NAMES(), JSON_NAMES(), {"Default"},
                                                ARGSDERIVE_NAMES(), DERIVE_NAMES()};
    for (const char* s : SINGLES) lists.push_back({s});
    return mentions_of(tokens, lists);
}

std::string prelude_text(const std::vector<syntax::Token>& tokens) { return prelude_text(prelude_names(tokens)); }

// The token count of the whole prelude with all its sections, lexed once. Space for that many lets
// parse_program put the chosen sections in front of the program without a second list.
size_t prelude_room() {
    static const size_t n = syntax::lex(PRELUDE()).tokens.size();
    return n;
}

const std::vector<std::string>& PRELUDE_SECTIONS() {
    static const std::vector<std::string> t{"json", "jsonderive", "default", "argsderive", "derive",
                                            "grid", "heap",       "deque",   "seq",        "fail"};
    return t;
}

// Answers in the order of PRELUDE_SECTIONS. Some sections bring others along: jsonderive brings
// json and derive, while default and argsderive bring derive. A program that names `Default` and
// doesn't declare it gets both default and derive.
std::vector<bool> wanted_sections(const PreludeNames& m) {
    bool jsonderive = wants(m, JSONDERIVE_NAMES()) || wants(m, JSONMETHOD_NAMES());
    bool json = jsonderive || wants(m, JSON_NAMES());
    bool dflt = wants(m, {"Default"});
    bool argsderive = wants(m, ARGSDERIVE_NAMES());
    bool derive = jsonderive || dflt || argsderive || m.at_derive || wants(m, DERIVE_NAMES());
    std::vector<bool> out{json, jsonderive, dflt, argsderive, derive};
    for (const char* s : SINGLES) out.push_back(wants(m, {s}));
    return out;
}

std::string prelude_text(const PreludeNames& m) {
    auto parts = prelude_parts(PRELUDE());
    std::vector<bool> wanted = wanted_sections(m);
    // Makes the index below valid whatever the text holds: missing parts become empty and surplus
    // ones are cut. For ten sections there are eleven parts, and wanting only heap, at index 6,
    // gives part 0 followed by part 7.
    parts.resize(wanted.size() + 1);
    std::string out = parts[0];
    for (size_t k = 0; k < wanted.size(); ++k)
        if (wanted[k]) out += parts[k + 1];
    return out;
}

// Adds the types of types.zyl to the parsed program, those listed in STD_TYPES under
// `module.Name`. If the file can't be read, it fails before the program is changed.
Result<Unit, LoadError> add_std_types(ast::Program& program, const std::string& std_dir,
                                      const std::vector<ast::SourceFile>& files) {
    auto src = fs::read_text(path::join(std_dir, "types.zyl"));
    if (!src) return err(LoadError{"can't read the standard types"});
    syntax::Parsed parsed = syntax::parse_tokens(shift(std::move(syntax::lex(*src).tokens), STD_TYPES_LINE));
    auto named = [](const std::string& name) {
        const std::string* m = STD_TYPES().find(name);
        return m ? *m + "." + name : name;
    };
    // Full names of the types the program's own files declare. When a standard module's source is
    // itself loaded, its type is already there, and adding it again would make a duplicate.
    std::unordered_set<std::string> own;
    auto add_own = [&](const std::string& name, const ast::Pos& pos) {
        if (pos.line < 1 || ast::in_prelude(pos)) return;
        // Lines are numbered from 1, hence the minus one: line FILE_LINES still belongs to file 0
        // and the next line to file 1.
        size_t k = size_t((pos.line - 1) / ast::FILE_LINES);
        if (k < files.size() && !files[k].module.empty()) own.insert(files[k].module + "." + name);
    };
    for (const auto& s : program.structs)
        add_own(s.name, s.pos);
    for (const auto& e : program.enums)
        add_own(e.name, e.pos);
    for (auto s : parsed.prog.structs) {
        s.name = named(s.name);
        // Structs and enums share the one set, so a struct of the program also keeps out a
        // standard enum of the same full name.
        if (!own.count(s.name)) program.structs.push_back(std::move(s));
    }
    for (auto e : parsed.prog.enums) {
        e.name = named(e.name);
        if (!own.count(e.name)) program.enums.push_back(std::move(e));
    }
    return Unit{};
}

}  // namespace zyl::load

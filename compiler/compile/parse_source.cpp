#include "compile/parse_source.hpp"

#include <algorithm>

#include "compile/prelude_text.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/report.hpp"

namespace zyl::compile {

namespace {

bool uses_last(const ast::Program& prog, const std::string& name) {
    for (const ast::Use& u : prog.uses)
        if (!u.path.empty() && u.path.back().name == name) return true;
    return false;
}

// `use std.NAME` at line 1, column 1, as if the text had written it.
ast::Use implicit_use(const std::string& name) {
    ast::Pos at{1, 1};
    ast::Use u;
    u.path = {ast::Ident{"std", at}, ast::Ident{name, at}};
    u.pos = at;
    return u;
}

}  // namespace

const std::vector<std::string>& PRELUDE_GENERIC_FNS() {
    static const std::vector<std::string> t{"load_json", "print_json"};
    return t;
}

Stopping<ParsedSource> parse_lexed(const std::string& module, const std::string& path, const std::string& text,
                                   syntax::Lexed lexed, const std::set<std::string>& names, TokenFacts* facts,
                                   const std::string& std_dir) {
    if (facts) {
        facts->generics = syntax::generic_names(lexed.tokens);
        facts->mentions = load::prelude_names(lexed.tokens);
        if (!std_dir.empty() && !text::starts_with(module, "std.") && load::may_name_std(text))
            facts->std_rows = load::std_mentions(lexed.tokens, std_dir);
    }
    std::set<std::string> all = names;
    for (const std::string& f : PRELUDE_GENERIC_FNS()) all.insert(f);
    syntax::Parsed parsed = syntax::parse_tokens_with(std::move(lexed.tokens), all);
    std::vector<syntax::Diag> diags = lexed.diags;
    diags.insert(diags.end(), parsed.diags.begin(), parsed.diags.end());
    std::string report = syntax::report_text(path, text, diags);
    if (!report.empty()) return err(Stop{1, report});
    ast::Program prog = std::move(parsed.prog);
    // Plain substring tests: a mention in a comment or a string counts.
    if (text::contains(text, "regex.") && !uses_regex(prog)) prog.uses.push_back(implicit_use("regex"));
    if (mentions_ui(text) && !uses_ui(prog) && module != "std.ui") prog.uses.push_back(implicit_use("ui"));
    return ParsedSource{module, path, text, std::move(prog), {}, {}, {}};
}

Stopping<ParsedSource> parse_with(const std::string& module, const std::string& path, const std::string& text,
                                  const std::set<std::string>& names, TokenFacts* facts, const std::string& std_dir) {
    return parse_lexed(module, path, text, syntax::lex(text), names, facts, std_dir);
}

syntax::Lexed lexed_text(const load::Loaded* checked, const std::string& path, const std::string& text,
                         const std::string& std_dir) {
    if (checked && checked->diags.empty()) {
        std::string shown = load::shown_path(path, std_dir);
        const auto& files = checked->program.files;
        size_t n = std::min({files.size(), checked->texts.size(), checked->file_tokens.size()});
        for (size_t k = 0; k < n; ++k)
            if ((files[k].path == path || files[k].path == shown || files[k].path == path::tidy(path)) &&
                checked->texts[k] == text) {
                syntax::Lexed kept;
                kept.tokens = checked->file_tokens[k];
                return kept;
            }
    }
    return syntax::lex(text);
}

Stopping<ParsedSource> parse_text(const std::string& module, const std::string& path, const std::string& text,
                                  TokenFacts* facts, const std::string& std_dir) {
    return parse_with(module, path, text, {}, facts, std_dir);
}

Result<std::vector<ParsedSource>, Unbuilt> parse_module(const std::string& module,
                                                        const std::vector<std::string>& paths,
                                                        const FileTexts& over, std::vector<TokenFacts>* facts,
                                                        const std::string& std_dir, const load::Loaded* checked) {
    // Every module names the prelude's generic types as the root does.
    std::set<std::string> names = prelude_generics();
    std::vector<std::string> texts;
    // Each file's tokens wait for the names of all of them.
    std::vector<syntax::Lexed> lexed;
    for (const std::string& p : paths) {
        // The loader names a file as the user would (`geo/a.zyl` for
        // `./geo/a.zyl`), so a text given under either spelling is found.
        auto given = std::find_if(over.begin(), over.end(),
                                  [&](const FileText& f) { return f.path == p || path::tidy(f.path) == path::tidy(p); });
        auto t = given != over.end() ? Result<std::string, fs::IoError>(given->text) : fs::read_text(p);
        if (!t) return err(t.error());
        lexed.push_back(lexed_text(checked, p, *t, std_dir));
        for (const std::string& n : syntax::generic_names(lexed.back().tokens)) names.insert(n);
        texts.push_back(std::move(*t));
    }
    std::vector<ParsedSource> out;
    for (size_t i = 0; i < paths.size(); ++i) {
        TokenFacts got;
        auto one = parse_lexed(module, paths[i], texts[i], std::move(lexed[i]), names, facts ? &got : nullptr, std_dir);
        if (!one) return err(one.error());
        out.push_back(std::move(*one));
        if (facts) facts->push_back(std::move(got));
    }
    return out;
}

Result<ParsedSource, Unbuilt> parse_source(const std::string& module, const std::string& path, TokenFacts* facts,
                                           const std::string& std_dir) {
    std::vector<TokenFacts> got;
    auto r = parse_module(module, {path}, {}, facts ? &got : nullptr, std_dir);
    if (!r) return err(r.error());
    if (facts) *facts = std::move(got.front());
    return std::move(r->front());
}

const std::set<std::string>& prelude_generics() {
    static const std::set<std::string> names =
        syntax::generic_names(syntax::lex(lazy_prelude_text(load::PRELUDE())).tokens);
    return names;
}

bool uses_regex(const ast::Program& prog) { return uses_last(prog, "regex"); }
bool uses_ui(const ast::Program& prog) { return uses_last(prog, "ui"); }

bool mentions_ui(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t k = text.find("ui.", start);
        if (k == std::string::npos) return false;
        char32_t before = ' ';
        if (k > 0) {
            size_t j = k - 1;
            while (j > 0 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) --j;
            before = text::decode(text, j);
        }
        bool inside = text::is_alpha(before) || text::is_ascii_digit(before) || before == '_' || before == '.';
        if (!inside) return true;
        start = k + 3;
    }
    return false;
}

}  // namespace zyl::compile

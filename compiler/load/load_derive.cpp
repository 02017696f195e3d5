// Where loading hands over to derive expansion: the generated methods are
// added to the program, or, where that can't be done alone, spliced into the
// tokens and the program is parsed a second time.
#include "doc/docs.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/load.hpp"

namespace zyl::load {

namespace {

// The program with the doc comments of its struct fields: generators read
// them (FromArgs writes them as the options' help).
ast::Program field_docs(const ast::Program& p, const std::vector<std::string>& texts) {
    doc::DocMap all;
    for (size_t k = 0; k < p.files.size() && k < texts.size(); k++) {
        if (!text::contains(texts[k], "##")) continue;
        for (const auto& [line, d] : doc::by_line(texts[k])) all[p.files[k].base + line] = d;
    }
    ast::Program out = p;
    if (all.empty()) return out;
    for (auto& s : out.structs)
        for (auto& f : s.fields)
            if (!f.doc)
                if (auto d = doc::doc_at(all, f.pos)) f.doc = *d;
    return out;
}

bool has_empty_impl(const ast::Program& p) {
    for (const auto& i : p.impls)
        if (i.methods.empty()) return true;
    return false;
}

}  // namespace

LoadResult expand_derives(Loaded&& loaded, const std::vector<ImplHead>& heads,
                          const std::vector<ast::SourceFile>& files, const std::string& std_dir,
                          const TextMap& generators, const Packages& k) {
    Spliced s = has_empty_impl(loaded.program)
                    ? splice_derives(field_docs(loaded.program, loaded.texts), heads, files, generators)
                    : splice_derives(loaded.program, heads, files, generators);
    Loaded out;
    if (!s.any_job) {
        out = std::move(loaded);
        out.diags.insert(out.diags.end(), s.diags.begin(), s.diags.end());
    } else {
        // Generated pseudo-files take file numbers too; past the limit their
        // lines would run into the prelude's.
        if (int64_t(s.files.size()) * ast::FILE_LINES >= ast::PRELUDE_BASE)
            return err(LoadError{"the program has more than " + std::to_string(s.files.size() - 1) + " files"});
        if (merge_generated(loaded, s)) {
            loaded.syntax_count = int64_t(loaded.diags.size());
            return std::move(loaded);
        }
        // The first parse is replaced; let it go before the second. Its
        // tokens weren't kept: lexing the texts again gives them back.
        loaded.program = ast::Program{};
        std::vector<syntax::Token> tokens = splice_tokens(lex_files(files, loaded.texts), s.pieces);
        auto again = parse_program(std::move(tokens), s.files, {}, std_dir, k, s.implicit);
        if (!again) return err(again.error());
        out = std::move(*again);
        finish_derives(out.program, out.diags, s);
        out.texts = std::move(loaded.texts);
        out.texts.insert(out.texts.end(), s.texts.begin(), s.texts.end());
    }
    out.syntax_count = int64_t(out.diags.size());
    return out;
}

}  // namespace zyl::load

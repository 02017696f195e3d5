// Where loading hands over to derive expansion: the generated methods are
// added to the program, or, where that can't be done alone, spliced into the
// tokens and the program is parsed a second time.
#include "doc/docs.hpp"
#include "host/text.hpp"
#include "load/expand.hpp"
#include "load/load.hpp"

namespace zyl::load {

namespace {

// Gives the struct fields without docs their doc comments, which generators
// read (FromArgs writes them as the options' help), in place: a copy of the
// program would double the load's memory. Returns the fields given one, to
// be taken back once the generators have run.
std::vector<std::pair<size_t, size_t>> lend_field_docs(ast::Program& p, const std::vector<std::string>& texts) {
    doc::DocMap all;
    for (size_t k = 0; k < p.files.size() && k < texts.size(); k++) {
        if (!text::contains(texts[k], "##")) continue;
        for (const auto& [line, d] : doc::by_line(texts[k])) all[p.files[k].base + line] = d;
    }
    std::vector<std::pair<size_t, size_t>> lent;
    if (all.empty()) return lent;
    for (size_t i = 0; i < p.structs.size(); i++)
        for (size_t j = 0; j < p.structs[i].fields.size(); j++) {
            auto& f = p.structs[i].fields[j];
            if (f.doc) continue;
            if (auto d = doc::doc_at(all, f.pos)) {
                f.doc = *d;
                lent.push_back({i, j});
            }
        }
    return lent;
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
    std::vector<std::pair<size_t, size_t>> lent;
    if (has_empty_impl(loaded.program)) lent = lend_field_docs(loaded.program, loaded.texts);
    Spliced s = splice_derives(loaded.program, heads, files, generators);
    for (auto [i, j] : lent) loaded.program.structs[i].fields[j].doc.reset();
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

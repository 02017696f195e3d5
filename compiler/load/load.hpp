#pragma once
// Loading a program: a file or a module directory becomes one parsed and
// resolved ast::Program, every file at its program-wide line base.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ast/lines.hpp"
#include "ast/program.hpp"
#include "host/members.hpp"
#include "host/omap.hpp"
#include "host/result.hpp"
#include "load/load_packages.hpp"
#include "syntax/diag.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::load {

// The standard types lie one file range above the prelude.
constexpr int64_t STD_TYPES_LINE = ast::PRELUDE_BASE + ast::FILE_LINES;

struct LoadError {
    std::string message;
    std::string to_str() const;  // load.LoadError(message: "...")
};

// Which names the prelude's parts hang on the tokens mention, and which they
// declare themselves; the names of two lists of tokens are those of the two.
struct PreludeNames {
    std::unordered_set<std::string> mentioned;
    std::unordered_set<std::string> declared;
    bool at_derive = false;
    void add(const PreludeNames& more);
};

struct ResolveTables;

struct Loaded {
    ast::Program program;
    std::vector<syntax::Diag> diags;
    int64_t syntax_count = 0;
    std::vector<std::string> texts;  // texts[k] belongs to program.files[k]
    // What the first pass read with, kept while derive expansion may add to
    // the program: the resolution's tables, the prelude's names and what the
    // parser took as generic.
    std::shared_ptr<ResolveTables> tables;
    PreludeNames prelude;
    std::set<std::string> generic_types;
    // The keys of the parallel-loop sites (compile/parallel_verdicts.hpp),
    // when the build's own check has found them, so no stage checks the
    // program again for them.
    std::optional<std::set<std::string>> loop_sites;
    // Per file path, the calls of a method name that two of a type's
    // sources give it which the build's check resolved through a trait: the
    // name's position in its file (ast::narrow_key) and the trait's key as
    // the build names it ("Trait", "module.Trait").
    std::map<std::string, std::map<int64_t, std::string>> trait_picks;
    // Per file path, the positions (ast::narrow_key) of the texts the check
    // took as a function's failure where its success type is not `str`.
    std::map<std::string, std::set<int64_t>> text_raises;
    // Per file path, the record each field read goes to, by the position
    // (ast::narrow_key) of the field's name; "" where the check saw several.
    std::map<std::string, std::map<int64_t, std::string>> field_owners;
    // With load_for_build: file_tokens[k] are the tokens of texts[k] as
    // lexed, at the file's own lines, so the build parses it without
    // lexing it again.
    std::vector<std::vector<syntax::Token>> file_tokens;

    // Defined once in load.cpp, not inline in every file that keeps one.
    ZYL_COPY_MEMBERS(Loaded)
};

using LoadResult = Result<Loaded, LoadError>;
using TextMap = OrderedMap<std::string, std::string>;

LoadResult load(const std::string& path, const std::string& std_dir);
LoadResult load_derived(const std::string& path, const std::string& std_dir, const TextMap& generators);
LoadResult load_texts(const std::string& path, const std::string& std_dir, const TextMap& texts);
LoadResult load_for_build(const std::string& path, const std::string& std_dir);
LoadResult load_full(const std::string& path, const std::string& std_dir, const TextMap& generators,
                     const TextMap& texts, bool keep_tokens = false);
LoadResult load_package(const std::string& root, const std::vector<std::string>& files,
                        const std::string& std_dir, const TextMap& generators, const TextMap& texts,
                        bool keep_tokens = false);
std::vector<std::string> source_files(const std::string& dir);

LoadResult parse_program(std::vector<syntax::Token> tokens, const std::vector<ast::SourceFile>& files,
                         const std::vector<syntax::Diag>& diags, const std::string& std_dir, const Packages& k,
                         const std::vector<ast::Use>& implicit);

std::vector<syntax::Token> shift(const std::vector<syntax::Token>& tokens, int64_t base);
// The same over a list the caller gives up, moved in place.
std::vector<syntax::Token> shift(std::vector<syntax::Token>&& tokens, int64_t base);
syntax::Tok shift_tok(const syntax::Tok& tok, int64_t base);
syntax::Diag at_line(const syntax::Diag& d, int64_t base);
std::vector<std::vector<std::string>> scan_uses(const std::vector<syntax::Token>& tokens);
std::vector<syntax::Diag> one_per_line(const std::vector<syntax::Diag>& diags);
bool overlaps(const fix::Edit& a, const fix::Edit& b);
bool apart(const std::vector<fix::Edit>& xs, const std::vector<fix::Edit>& ys);
ast::Program link_contracts(ast::Program program);
std::optional<std::string> std_file_of(const std::string& name);
std::string shown_path(const std::string& path, const std::string& std_dir);
// Whether a fix may be written into the file with this shown path: never the
// standard library ("<std>/"), a C header module ("<__c_...>") or generated
// code ("gen:"). Files of fetched packages are told apart by the package set
// once it knows its cache.
bool is_user_file(const std::string& shown);

// The prelude: source compiled into every program, its core part always and
// each "## @module" part when the program names one of its items; lexed at
// the prelude's line base. The text is load/prelude.zyl, embedded at build
// time.
const std::string& PRELUDE();
std::vector<std::string> prelude_parts(const std::string& text);
bool wants(const std::vector<syntax::Token>& tokens, const std::vector<std::string>& names);
std::string prelude_text(const std::vector<syntax::Token>& tokens);
PreludeNames prelude_names(const std::vector<syntax::Token>& tokens);
// The tokens of the whole prelude: room enough for the parts a program takes.
size_t prelude_room();
std::string prelude_text(const PreludeNames& names);
// The prelude's module sections in text order, after the core part, and
// which of them the names want: the one choice of the check and the build.
const std::vector<std::string>& PRELUDE_SECTIONS();
std::vector<bool> wanted_sections(const PreludeNames& names);
// A program's own module of a standard module's name keeps its own types:
// the standard type of a name one of its files declares is left out.
Result<Unit, LoadError> add_std_types(ast::Program& program, const std::string& std_dir,
                                      const std::vector<ast::SourceFile>& files);

// Implicit standard-module uses.
using MemberMap = OrderedMap<std::string, std::vector<std::string>>;
std::vector<int64_t> std_mentions(const std::vector<syntax::Token>& tokens, const std::string& std_dir);
std::vector<ast::Use> implicit_uses(const std::vector<int64_t>& rows, int64_t line);
std::vector<ast::Use> keep_implicit(const std::vector<ast::Use>& implicit, const std::vector<ast::Use>& uses,
                                    int64_t lines);
void mention_names(const std::vector<syntax::Token>& tokens, MemberMap& map);
std::set<std::string> pub_names(const std::string& path);
std::string decl_name(const std::string& word);
bool may_name_std(const std::string& text);
// The tail of a `use` path, without at least its first segment, whose target
// directory holds source files.
std::optional<std::vector<std::string>> rooted_rest(const Packages& k, const std::string& module,
                                                    const std::vector<std::string>& parts);
bool has_sources(const std::string& dir);
bool is_implicit_use(const ast::Use& u);

// C header modules; the header reader is not part of loading yet, so no
// header gives a module.
std::string header_of(const std::string& module);
std::optional<std::string> c_module_for(const std::string& header, const std::string& dir);

// Derive expansion, called after a clean load (`wanted` lives with the
// expansion, load/expand.hpp).
bool wanted(const std::vector<syntax::Token>& tokens);
struct ImplHead;
LoadResult expand_derives(Loaded&& loaded, const std::vector<ImplHead>& heads,
                          const std::vector<ast::SourceFile>& files, const std::string& std_dir,
                          const TextMap& generators, const Packages& k);
// One file's tokens at its line base, without the end token.
// `kept`, when given, gets the tokens before they are moved to the lines.
syntax::Lexed lex_at(const std::string& text, int64_t base, std::vector<syntax::Token>* kept = nullptr);
// Whether a file's tokens, put after another file's (or the prelude's),
// need a line end between: a file whose first line is indented starts
// with an indent, which would open a body of the last declaration before
// it instead of reaching the top level as an unexpected indentation.
bool starts_indented(const std::vector<syntax::Token>& part);
syntax::Token line_end_before(const std::vector<syntax::Token>& part);
// The token stream of a program's files from their texts (texts[k] of
// files[k]), as loading built it, the end token last.
std::vector<syntax::Token> lex_files(const std::vector<ast::SourceFile>& files, const std::vector<std::string>& texts);

// `zyl load PATH...`: each program as JSON, then its syntax diagnostics.
int load_dump(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::load

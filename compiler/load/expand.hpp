#pragma once
// Derive expansion: impls that ask for derived methods get generated text,
// spliced into the token stream after the impl's header line and parsed
// with the program a second time. Each text is a pseudo-file
// "gen:impl:LABEL" with a line base of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast/program.hpp"
#include "derive/types.hpp"
#include "host/omap.hpp"
#include "host/result.hpp"
#include "load/load.hpp"
#include "syntax/diag.hpp"
#include "syntax/lex/token.hpp"

namespace zyl::load {

using Gens = OrderedMap<std::string, std::string>;  // job label -> user generator output

struct Job {
    int64_t imp = 0;  // into the program's impls
    std::string generator;
    std::string label;  // type_name + "." + trait_name
    std::string type_name;
    derive::TypeInfo info;
    std::string trait_name;
    std::vector<std::string> defaulted;
    bool direct = false;  // a derived from_json gets its readers straight from text
};

bool wanted(const std::vector<syntax::Token>& tokens);
std::vector<Job> find_jobs(const ast::Program& program, std::vector<syntax::Diag>& diags);
std::optional<derive::TypeInfo> type_info(const ast::Program& program, const std::string& name,
                                          const std::string& module);
std::vector<derive::FieldInfo> field_infos(const ast::Program& program, const std::vector<ast::Field>& fields);
std::string unqualify(const std::string& text, const std::string& module);
std::vector<std::string> defaulted_fields(const ast::Program& program, const std::string& name);
Result<std::string, derive::DeriveError> builtin_text(const Job& job);
Result<std::string, derive::DeriveError> generated_text(const Job& job, const Gens& gens);
std::optional<syntax::Diag> err_at(const Job& job, const ast::ImplDecl& imp, const std::string& message);
std::optional<std::pair<std::vector<syntax::Token>, std::vector<syntax::Token>>> split(
    const std::vector<syntax::Token>& tokens, const Job& job, ast::Pos at, std::vector<syntax::Diag>& diags);
syntax::Diag gen_error(ast::Pos at, const Job& job, ast::Pos pos, const std::string& why);
std::vector<syntax::Diag> remap(const ast::Program& program, const std::vector<syntax::Diag>& diags);
std::string last(const std::string& name);
bool line_start(const syntax::Token& t);
bool is_indent(const syntax::Token& t);
bool is_dedent(const syntax::Token& t);

// Where an impl's generated methods would go in the token stream, taken
// before the parse so that the stream itself need not be kept.
struct ImplHead {
    int64_t key = 0;                     // ast::pos_key of the `impl` token
    size_t at = 0;                       // the token after the header line
    ast::Pos at_pos;
    bool at_indent = false;
    std::vector<syntax::Token> header;   // `impl` to its newline
};
std::vector<ImplHead> impl_heads(const std::vector<syntax::Token>& tokens);

// One job's generated methods, for adding them without a second parse.
struct Piece {
    int64_t imp = 0;
    size_t at = 0;                       // the token after the impl's header line
    ast::Pos at_pos;
    bool at_indent = false;              // the impl has an indented block already
    std::vector<syntax::Token> header;   // the header line, `impl` to its newline
    std::vector<syntax::Token> tokens;   // as spliced: the block of methods, then the rest
};

// What the expansion hands to the second parse, and keeps for after it.
struct Spliced {
    bool any_job = false;                 // without jobs there is no second parse
    std::vector<ast::SourceFile> files;   // the first pass's files, then the pseudo-files
    std::vector<ast::Use> implicit;       // implicit standard uses of the first pass
    std::vector<ast::Generated> generated;
    std::vector<std::string> texts;       // generated texts, in job order
    std::vector<syntax::Diag> diags;      // the expansion's own diagnostics
    std::vector<Piece> pieces;            // in job order, as `generated`
};

// Steps up to the second parse: jobs, texts, checks and the pieces.
Spliced splice_derives(const ast::Program& program, const std::vector<ImplHead>& heads,
                       const std::vector<ast::SourceFile>& files, const Gens& gens);
// The first pass's tokens with the pieces' put in, for the second parse.
std::vector<syntax::Token> splice_tokens(std::vector<syntax::Token>&& tokens, const std::vector<Piece>& pieces);
// Adds the generated methods to the first pass's program, parsing and
// resolving only them; false, with the program no longer usable, where
// they would read differently in a parse of the spliced tokens.
bool merge_generated(Loaded& loaded, const Spliced& s);
// After the second parse: records the generated code and moves the
// diagnostics that lie in it to their impls; the expansion's own come last.
void finish_derives(ast::Program& program, std::vector<syntax::Diag>& diags, const Spliced& s);

}  // namespace zyl::load

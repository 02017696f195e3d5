#pragma once
// The resolution pass: `use` lines bound to modules, import cycles, and every
// name of a declaration rewritten to its qualified item.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/near.hpp"
#include "host/omap.hpp"
#include "load/load.hpp"
#include "load/load_packages.hpp"
#include "syntax/diag.hpp"

namespace zyl::load {

// What a name bound by a `use` stands for in one file.
struct Import {
    enum class Kind : uint8_t { Module = 0, Std = 1 };
    Kind kind = Kind::Std;
    std::string module;  // Module: the full module name
    bool operator==(const Import&) const = default;
};

struct Edge {
    std::string from;
    std::string to;
    ast::Pos pos;  // of the first path segment of the `use`
};

struct ModuleRef {
    std::string module;
    std::string alias;
    ast::Pos pos;
};

using ItemMap = OrderedMap<std::string, ast::Pos>;

// Nesting bound of the walk; the parser stops far earlier, so only a tree
// built by hand reaches it, and the subtree below is left as written.
constexpr int RESOLVE_DEPTH_LIMIT = 2000;

struct Resolver {
    OrderedMap<std::string, ItemMap> items;
    ItemMap declared;  // by item key
    std::vector<OrderedMap<std::string, Import>> imports;
    std::set<int64_t> public_;
    std::vector<ast::SourceFile> files;
    // Set when the files' bases ascend, as a loaded program's do.
    bool files_ascending = false;
    std::string module;
    int64_t file = 0;
    std::vector<std::string> type_params;
    std::vector<std::string> locals;
    std::set<std::string> fns;
    std::vector<syntax::Diag> diags;
    int depth = 0;  // nesting of the walk, bounded

    bool enter(ast::Pos pos, const std::vector<std::string>& type_params);
    bool is_item(const std::string& name) const;
    std::optional<Import> import_of(const std::string& name) const;
    std::string item(const std::string& m, const std::string& alias, const std::string& n, ast::Pos pos);
    std::string type_name(const std::string& name, ast::Pos pos);
    std::vector<ast::TypeRef> types(const std::vector<ast::TypeRef>& ts);
    ast::TypeRef type_ref(const ast::TypeRef& t);
    std::vector<ast::GenericParam> generic_bounds(const std::vector<ast::GenericParam>& gs);
    void bind(const std::string& name, ast::Pos pos);
    void pop_to(size_t mark);

    // The walk rewrites in place.
    void block_in(std::vector<ast::Stmt>& stmts);
    void stmt_in(ast::Stmt& s);
    void select_arms_in(std::vector<ast::SelectArm>& arms);
    void else_in(ast::Else& e);
    void pattern_in(ast::Pattern& p);
    void exprs_in(std::vector<ast::Expr>& es);
    void args_in(std::vector<ast::Arg>& as);
    void expr_in(ast::Expr& e);
    std::optional<ModuleRef> module_ref(const ast::Expr& e) const;
    std::string module_value_help(const Import& imp, const std::string& n) const;

private:
    void expr_inner(ast::Expr& e);
    void stmt_inner(ast::Stmt& s);
    ast::TypeRef type_inner(const ast::TypeRef& t);
    void pattern_inner(ast::Pattern& p);
};

// The resolver's diagnostics carry no fix.
syntax::Diag resolve_diag(std::string rule, ast::Pos pos, std::string message, std::string help);

Loaded resolve(ast::Program program, const std::vector<syntax::Diag>& diags, const Packages& k);

// The tables a resolution built, kept for functions added afterwards.
struct ResolveTables {
    OrderedMap<std::string, ItemMap> items;
    ItemMap declared;
    std::vector<OrderedMap<std::string, Import>> imports;  // by file
    std::set<std::string> fns;
};

// Resolves the functions at `fresh`, added to a program already resolved
// with tables `t`, which it uses up (files and `pub` lines may have grown
// since); their diagnostics, and those of the self rewrite.
std::vector<syntax::Diag> resolve_added(ast::Program& program, const std::vector<size_t>& fresh,
                                        ResolveTables&& t);
void report_cycles(const std::vector<Edge>& edges, std::vector<syntax::Diag>& diags);
std::optional<std::vector<std::string>> find_path(const std::vector<Edge>& edges, const std::string& start,
                                                  const std::string& goal);

std::string module_at(const std::vector<ast::SourceFile>& files, ast::Pos pos);
// Whether the files' line bases ascend, as a loaded program's do; then the
// file holding a position is found by halving instead of a scan.
bool ascending(const std::vector<ast::SourceFile>& files);
std::optional<int64_t> file_at(const std::vector<ast::SourceFile>& files, ast::Pos pos, bool ascending);
std::string item_key(const std::string& module, const std::string& name);
bool has_item(const OrderedMap<std::string, ItemMap>& items, const std::string& module, const std::string& name);
std::string use_text(const ast::Use& u);
ast::Ident use_name(const ast::Use& u);
std::vector<std::string> generic_names(const std::vector<ast::GenericParam>& gs);
std::vector<std::string> owner_generics(const ast::Owner& o);
bool is_std_source(const std::string& module);

// The help of a misplaced or missing module named by a `use`.
std::string misplaced_module(const Packages& k, const std::string& module, const std::vector<std::string>& parts,
                             const std::string& dir);
// The closest known name, or none (host/near.hpp).
using text::suggest;

}  // namespace zyl::load

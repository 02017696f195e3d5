#pragma once
// The program model: a checked program's declarations as outline items with
// stable ids, signatures and checker facts, and the JSON value the tools
// write. The outline, the position queries, the API diff and the error-path
// report all read it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "ast/program.hpp"
#include "host/members.hpp"

namespace zyl::api {

// Program-wide lines: files past the root start at FILE_LINES, the prelude
// at PRELUDE_BASE.
using ast::FILE_LINES;
using ast::PRELUDE_BASE;

struct Kv;

// The model's own JSON value; object members keep insertion order.
struct J {
    enum class Kind : uint8_t { Null = 0, Bool = 1, Int = 2, Str = 3, Arr = 4, Obj = 5 };
    Kind kind = Kind::Null;
    bool b = false;
    int64_t i = 0;
    std::string s;
    std::vector<J> items;
    std::vector<Kv> members;

    static J null() { return J{}; }
    static J boolean(bool v);
    static J integer(int64_t v);
    static J str(std::string v);
    static J arr(std::vector<J> v);
    static J obj(std::vector<Kv> v);
    // Out of line (model.cpp): the tools copy values all over.
    ZYL_COPY_MEMBERS(J)
};

struct Kv {
    std::string key;
    J val;
};

Kv kv(std::string key, J val);
J strs(const std::vector<std::string>& xs);

// What the model reads of the checker's result.
struct Facts {
    std::vector<std::vector<std::string>> effects;      // by function index
    std::map<int64_t, std::vector<std::string>> fails;  // by function index
    std::map<int64_t, std::string> resolved;            // position key -> id
    std::map<int64_t, std::string> indirect;
};

struct Group;

struct Item {
    int64_t line = 0;
    int64_t col = 0;
    std::string kind;
    std::string name;
    std::string id;
    std::optional<std::string> doc;
    std::string signature;
    std::vector<Kv> extra;
    std::vector<Group> groups;

    int64_t pos_key() const;
    J json() const;
    void text(int64_t depth, std::vector<std::string>& out) const;
};

struct Group {
    std::string key;
    std::vector<Item> items;
};

struct Api {
    ast::Program prog;
    Facts facts;
    std::vector<std::string> fn_ids;
    bool all_files = false;
    bool expanded = false;
    std::vector<std::string> texts;

    std::vector<Item> items() const;
    Item fn_item(int64_t i) const;
    std::vector<Item> impl_methods(const ast::ImplDecl& im) const;
    std::vector<Item> expanded_methods(const ast::ImplDecl& im) const;
    bool in_generated(const ast::ImplDecl& im, const ast::Pos& pos) const;
    bool listed(int64_t line) const;
};

Api new_api(const ast::Program& prog, const Facts& facts);
Api new_api_of(const ast::Program& prog, const Facts& facts);
Api new_api_expanded(const ast::Program& prog, const Facts& facts, const std::vector<std::string>& texts);

std::optional<ast::Generated> generated_of(const Api& model, const ast::ImplDecl& im);
std::vector<Kv> derived_by(const Api& model, const ast::ImplDecl& im, std::vector<Kv> extra);
std::optional<std::string> owner_name(const ast::Program& prog, const ast::FnDecl& f);
std::string fn_id(const ast::Program& prog, const ast::FnDecl& f, bool qualified);
bool is_impl(const ast::FnDecl& f);
std::vector<Item> take(std::map<std::string, std::vector<Item>>& methods, const std::string& name);

// Source-like texts of tree pieces.
std::string type_text(const ast::TypeRef& t);
std::string signature_text(const ast::FnDecl& f);
std::string generics_text(const std::vector<ast::GenericParam>& gs);
std::string owner_text(const ast::Owner& o);
std::string receiver_text(const ast::Receiver& r);
std::string const_value(const ast::Expr& e);
std::string char_text(const std::string& c);
std::string float_text(double x);
std::string quote(const std::string& s);

// Writing.
std::string write_json(const J& j, bool pretty, int64_t depth);
std::string indent(int64_t n);
std::vector<std::string> entries_named(const Item& item, const std::string& key);
bool has_entry(const Item& item, const std::string& key);
std::optional<std::string> entry_text(const Item& item, const std::string& key);
// form: 0 compact JSON, 1 pretty JSON, 2 text.
std::string render_outline(const Api& model, const std::string& path, int form, bool symbols);
std::string outline(const ast::Program& prog, const Facts& facts, const std::string& path, int form, bool symbols);
std::string expanded_outline(const ast::Program& prog, const Facts& facts, const std::vector<std::string>& texts,
                             const std::string& path, int form, bool symbols);

}  // namespace zyl::api

#pragma once
// Enum values: variants, tags, comparisons, names and walks.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

void declare_enums(Lower& lw, const ast::Program& prog);

// Enum values (data/enum.cpp).
void enum_fields(Lower& lw, const ast::Program& prog);
void declare_ordering(Lower& lw);
bool is_flat(const Lower& lw, const std::string& en);
int64_t case_index(const Lower& lw, const std::string& en, const std::string& name);
int64_t enum_tag(Lower& lw, const std::string& en, int64_t v);
// A block for each tag 0 .. n-1, tested in turn (the last untested): arm(k)
// fills tag k's block and leaves it; false from an arm ends the chain.
bool tag_chain(Lower& lw, int64_t tag, size_t n, const std::function<bool(size_t)>& arm);
std::optional<std::string> enum_key(Lower& lw, const std::string& name);
std::optional<std::string> enum_ref(Lower& lw, const ast::Expr& e);
std::optional<VariantRef> bare_variant(Lower& lw, const std::string& name, const std::optional<Ty>& want);
std::optional<VariantRef> callee_variant(Lower& lw, const ast::Expr& callee, const std::optional<Ty>& want);
OptVal new_variant(Lower& lw, const VariantRef& v, const std::vector<ast::Arg>* args, const ast::Pos& pos);
OptVal variant_member(Lower& lw, const std::string& en, const std::string& name, const ast::Pos& pos);
Val build_variant(Lower& lw, const VariantRef& v, const Ids& fields);
int64_t singleton(Lower& lw, const VariantRef& v);

// Comparisons with a known variant (data/enumcmp.cpp).
std::optional<int64_t> singleton_tag(Lower& lw, int64_t v);
std::optional<int64_t> built_tag(Lower& lw, int64_t v);
int64_t variant_eq(Lower& lw, int64_t x, int64_t built, const VariantRef& v);
int64_t enum_compare(Lower& lw, bool equal, const Val& l, const Val& r);

// Enumerate walks (control/enumwalk.cpp).
bool lower_enum_for(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                    bool mutable_, const ast::Pos& pos);

// Enum names and static members (data/enumref.cpp).
bool is_enum_name(const Lower& lw, const Ty& t, const std::string& name, const std::vector<ast::Arg>& args);
bool is_enum_static(const Lower& lw, const std::string& en, const std::string& name);
OptVal lower_enum_name(Lower& lw, const Val& r, const ast::Pos& pos);
OptVal lower_enum_static(Lower& lw, const std::string& en, const std::string& name, const std::vector<ast::Arg>& args,
                         const ast::Pos& pos);
void gen_init_enums(Lower& lw);

}  // namespace zyl::mir

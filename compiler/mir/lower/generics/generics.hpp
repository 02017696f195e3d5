#pragma once
// Generic declarations and their instances, trait values and their dispatch.
#include <deque>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

struct Cell;

// What entering a generic declaration's file and bindings replaced.
struct DeclCtx {
    int64_t file = 0;
    std::string prefix;
    OrderedMap<std::string, std::string> aliases;
    Binds tsubst;
    std::string path;
};

void declare_impls(Lower& lw, const ast::Program& prog);

// Shared by the files of generic code (generics/generic*.cpp): the names of
// type parameters, an instance's key ("Pair[int, str]"), and whether a key
// nests its brackets too deep to instantiate.
std::vector<std::string> generic_names(const std::vector<ast::GenericParam>& ps);
std::string instance_key(const std::string& g, const std::vector<Ty>& tys);
bool too_nested(const std::string& key);
// The arguments converted to the instance's parameter types past the first
// `skip`; a `mut` argument of a cell parameter travels in a fresh cell.
Ids generic_arg_ids(Lower& lw, const std::vector<ast::Arg>& args, const std::vector<Val>& vs,
                    const std::vector<Ty>& params, size_t skip, std::vector<Cell>& cells);
// The instances earlier rounds found held in `any` values, given their tags
// before any body is lowered.
void declare_any_instances(Lower& lw);

// Trait values (generics/trait.cpp).
std::string trait_key(Lower& lw, const std::string& name);
std::optional<Ty> any_type_of(Lower& lw, const std::string& name);
Ty impl_ty(Lower& lw, const std::string& name);
// An owned value (a fresh one, or a copy already made) goes into the box as
// it is; any other is copied first.
int64_t box_any(Lower& lw, const Val& v, const std::string& t, const ast::Pos& pos, bool owned = false);
// The dispatch function of a trait method called on `any` values, its
// signature made the first time it is asked for.
std::optional<std::string> any_method_key(Lower& lw, const std::string& t, const std::string& name);
OptVal any_call(Lower& lw, const std::string& t, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                const ast::Pos& pos, const ast::Expr* recv_place = nullptr);
void any_tail(Lower& lw, const std::string& tk, const Sig& target, const Ids& ps);
void gen_any_copy(Lower& lw, int64_t x, const std::string& t);
int64_t any_text(Lower& lw, const std::string& t, const Val& v);
void put_any_text(Lower& lw, int64_t b, const std::string& t, const Val& v);

// Text of values (generics/trait.cpp).
std::string text_gap(Lower& lw, const Ty& t, OrderedSet& seen);
// The key of a struct's or enum's own `to_str`; for an instance of a generic
// type the method is instantiated here, so printing never depends on an
// earlier explicit call.
std::optional<std::string> own_to_str(Lower& lw, const Ty& t);
std::string text_gap(Lower& lw, const Ty& t);
int64_t value_text(Lower& lw, const Val& v);
int64_t plain_text(Lower& lw, const Val& v);
// value_text's and plain_text's texts appended to the builder b.
void put_value_text(Lower& lw, int64_t b, const Val& v);
void put_plain_text(Lower& lw, int64_t b, const Val& v);
int64_t text_fn_for(Lower& lw, const std::string& key, const Val& v);
void text_into(Lower& lw, int64_t b, const std::string& key, const Val& v);
void gen_text_pair(Lower& lw, const std::string& key, const Ty& t, int64_t param,
                   const std::function<void(int64_t, int64_t)>& fill);
void gen_texts(Lower& lw);
bool declare_generic(Lower& lw, const ast::FnDecl& f, const std::string& pfx);
void declare_generic_types(Lower& lw, const ast::Program& prog);
std::optional<std::string> generic_type_key(Lower& lw, const std::string& name);
std::optional<std::string> generic_fn_key(Lower& lw, const std::string& name);
std::optional<Ty> generic_type(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args);
std::optional<Ty> instance_type(Lower& lw, const std::string& g, const std::vector<Ty>& tys);
DeclCtx enter_decl(Lower& lw, int64_t f, const Binds& binds);
void leave_decl(Lower& lw, const DeclCtx& saved);
std::optional<Ty> decl_type(Lower& lw, const ast::TypeRef& t, const Binds& binds, const std::vector<std::string>& params,
                            int64_t f);
void unify(Lower& lw, const ast::TypeRef& t, const Ty& ty, const std::vector<std::string>& params, Binds& binds);
std::optional<Binds> explicit_binds(Lower& lw, const std::vector<std::string>& params,
                                    const std::vector<ast::TypeRef>& targs, const ast::Pos& pos);
void binds_from_want(Lower& lw, const std::string& g, const std::vector<std::string>& params, const std::optional<Ty>& want,
                     Binds& binds);
bool binds_complete(Lower& lw, const std::vector<std::string>& params, const Binds& binds, const std::string& name,
                    const ast::Pos& pos);
bool is_generic_callee(Lower& lw, const ast::Expr& callee);
OptVal lower_generic_callee(Lower& lw, const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                            const std::optional<Ty>& want);
// A generic function's call with its arguments in parameter order: the
// arguments lowered, the instance they bind and its signature
// (generics/generic_calls.cpp).
struct BoundCall {
    std::string key;
    Sig sig;
    std::vector<Val> vs;
};
std::optional<BoundCall> bind_generic_call(Lower& lw, const std::string& g, const std::string& name,
                                          const std::vector<ast::TypeRef>& targs, const std::vector<ast::Arg>& args,
                                          const ast::Pos& at, const std::optional<Ty>& want);
OptVal generic_call(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                    const std::vector<ast::Arg>& args, const ast::Pos& at, const std::optional<Ty>& want);
std::optional<Sig> instance_sig(Lower& lw, const std::string& key, const ast::FnDecl& decl, const Binds& binds,
                                const std::string& self, int64_t f);
std::optional<Ty> instance_ok_ty(Lower& lw, const ast::TypeRef& r, const Binds& binds, int64_t file);
bool decl_fails(Lower& lw, const std::string& key);
std::optional<Ty> partial_fn_want(Lower& lw, const ast::TypeRef& pt, const Binds& binds, const std::vector<std::string>& params,
                                  int64_t file);
OptVal generic_struct(Lower& lw, const std::string& g, const std::vector<ast::TypeRef>& targs,
                      const std::vector<ast::Arg>& args, const ast::Pos& pos, const std::optional<Ty>& want);
OptVal generic_variant(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>* given,
                       const ast::Pos& pos, const std::optional<Ty>& want);
std::optional<std::string> generic_enum_ref(Lower& lw, const ast::Expr& e);
std::optional<std::string> instance_method(Lower& lw, const Ty& t, const std::string& name);
// The key of a method a struct or enum declares itself (its `eq`, `cmp`,
// `add`, `to_str`...); for an instance of a generic type the method is
// instantiated here, so an operator or print needs no earlier call by name.
std::optional<std::string> own_method(Lower& lw, const Ty& t, const std::string& name);
// Whether the type declares the method, without instantiating it.
bool declares_method(const Lower& lw, const Ty& t, const std::string& name);
std::optional<std::string> self_type_key(Lower& lw, const ast::Expr& recv);
std::optional<std::string> builtin_method(Lower& lw, const Ty& t, const std::string& name);
OptVal trait_static(Lower& lw, const std::string& tk, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos);
Binds owner_binds(Lower& lw, const ast::FnDecl& f, const std::string& base, const std::string& inst);
// recv_place: the receiver's expression, whose place a plain argument may
// overlap (none when unknown).
OptVal generic_method_call(Lower& lw, const std::string& gk, const std::string& mkey, const Val& recv,
                           const std::vector<ast::Arg>& args, const ast::Pos& pos, Binds binds,
                           const ast::Expr* recv_place = nullptr);
OptVal own_generic_method(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                          const ast::Pos& pos, const ast::Expr* recv_place = nullptr);
OptVal generic_static(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>& args,
                      const ast::Pos& pos, const std::optional<Ty>& want);

// Entry points of the subsystems that build on this core
// (core/hooks.cpp): each passes through what a program without their
// constructs needs and refuses the constructs themselves.
void gen_instances(Lower& lw);
void gen_dispatch(Lower& lw);
bool declare_generic_fn(Lower& lw, const ast::FnDecl& f);

// The generic struct an instance key was made from.
std::optional<std::string> generic_base(Lower& lw, const std::string& key);

// The default methods of traits of other modules copied into the impls
// that use them, in place (generics/generic.cpp).
void share_trait_defaults(std::vector<Source>& srcs);

// A program's functions as program_fns lists them: the program's own
// declarations where they stand, copies only where an impl gives a
// declaration another owner.
struct FnList {
    std::vector<const ast::FnDecl*> items;
    std::deque<ast::FnDecl> copies;  // a deque keeps their addresses
    struct Iter {
        const ast::FnDecl* const* at;
        const ast::FnDecl& operator*() const { return **at; }
        Iter& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iter& o) const { return at != o.at; }
    };
    Iter begin() const { return {items.data()}; }
    Iter end() const { return {items.data() + items.size()}; }
};
// Two methods of one name for a type (generics/clash.cpp): the trait's
// method is renamed "Trait::name" in the sources before they are declared.
ClashSet split_method_names(std::vector<Source>& srcs);
std::string mangled_method(const std::string& tk, const std::string& name);
// The method name without the trait a renamed one carries.
std::string plain_method(const std::string& name);
const ClashSet::Entry* clash_entry(const Lower& lw, const Ty& t, const std::string& name);
// The name of trait tk's method `name` for type t: renamed where t has
// another method of that name.
std::string trait_method_name(const Lower& lw, const Ty& t, const std::string& tk, const std::string& name);
// The same for the method of the prelude trait behind an operator or print.
std::string operator_method_name(const Lower& lw, const Ty& t, const std::string& name);
// A call by the bare name on a type that has more than one method of it:
// the one the traits known around the call choose; none when the name has
// no such pair, "" after a problem (quiet: "" when none fits, unreported).
std::optional<std::string> clash_name(Lower& lw, const Ty& t, const std::string& name, const ast::Expr* recv,
                                      const ast::Pos& pos, bool quiet = false);
// Whether t has a function under the method name mname: a prelude trait's
// method that every type has has none, and is lowered as built in.
bool clash_declared(Lower& lw, const Ty& t, const std::string& mname);
OptVal clash_call(Lower& lw, const Val& r, const std::string& mname, const std::vector<ast::Arg>& args,
                  const ast::Pos& npos, const ast::Expr& recv, int64_t ref_cell);
// Top-level functions, then impl methods owned by their type (generics/generic.cpp).
FnList program_fns(const ast::Program& prog);
// Every impl method owned by its implementing type, in place; and
// whether a declaration is a trait's own, which produces no code
// (generics/trait.cpp).
void impl_owned(std::vector<Source>& srcs);

// The method of each operator trait's impl that leaves it out, derived
// field by field, added to the impl in place (generics/derive_ops.cpp).
void derive_operators(std::vector<Source>& srcs);

}  // namespace zyl::mir

// The special members of the declaration records (ast/node.hpp), compiled
// here only: nearly every module copies and drops them.
#include <utility>

#include "ast/program.hpp"
#include "host/stack.hpp"

namespace zyl {

// Holds the single compiled copy of the declaration records' members, along with the step that
// fills in function bodies left for later. settle_later reads such a body and moves it into its
// declaration, and settle_later_each does this for many declarations on several threads. The
// constructors take their arguments by value and move them into the fields.
template class Box<ast::FnDecl>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(FnDecl)

std::string settle_later(const FnDecl& f) {
    // Nothing is pending if the body was there from the start or has been settled, so a repeated
    // call does no work and reports success.
    if (!f.later.body) return "";
    LaterBody::Read r = f.later.body->read();
    // Leaves before anything is changed. The pending body stays in place, so a later call reads it
    // again and can report the problem that settle_later_each throws away.
    if (!r.problem.empty()) return r.problem;
    // The program was made mutable and is read as const.
    FnDecl& own = const_cast<FnDecl&>(f);
    own.body = std::move(r.body);
    own.contracts = std::move(r.contracts);
    // Marks the declaration as settled. It comes last, once body and contracts are in place.
    own.later.body.reset();
    return "";
}

// The pointers must be distinct: the same declaration listed twice could be moved into by two
// threads at once.
void settle_later_each(const std::vector<const FnDecl*>& fs, size_t threads) {
    // Also guards the front() call below, which is undefined on an empty vector.
    if (fs.empty()) return;
    // Taken from the first declaration only and held until this function returns, so what share()
    // gave outlives the run_each call.
    std::shared_ptr<void> shared = fs.front()->later.body ? fs.front()->later.body->share() : nullptr;
    // Each declaration is settled by one thread; what a problem says is
    // read again, in order, where the body is asked for.
    stack::run_each(fs.size(), threads, [&](size_t k) { (void)settle_later(*fs[k]); }, 8);
}
ZYL_AST_MEMBERS_DEFS(GenericParam)
ZYL_AST_MEMBERS_DEFS(Contract)
ZYL_AST_MEMBERS_DEFS(Field)
ZYL_AST_MEMBERS_DEFS(StructDecl)
ZYL_AST_MEMBERS_DEFS(Variant)
ZYL_AST_MEMBERS_DEFS(EnumDecl)
ZYL_AST_MEMBERS_DEFS(TraitDecl)
ZYL_AST_MEMBERS_DEFS(ImplDecl)
ZYL_AST_MEMBERS_DEFS(ConstDecl)
ZYL_AST_MEMBERS_DEFS(Use)

// Each record made from its fields in order, the trailing ones defaulted, as
// a brace list of them makes it.
GenericParam::GenericParam(std::string name_, Pos pos_, std::vector<Ident> bounds_, bool is_const_)
    : name(std::move(name_)), pos(pos_), bounds(std::move(bounds_)), is_const(is_const_) {}
// `cond` and `text` describe the same condition, as a tree and as a string; nothing here checks
// that they agree.
Contract::Contract(bool is_ensures_, Expr cond_, std::string text_, Pos pos_, std::vector<Old> olds_)
    : is_ensures(is_ensures_), cond(std::move(cond_)), text(std::move(text_)), pos(pos_), olds(std::move(olds_)) {}
Field::Field(std::string name_, Pos pos_, OptBox<std::string> doc_, TypeRef ty_, bool observe_, OptBox<Expr> default_value)
    : name(std::move(name_)),
      pos(pos_),
      doc(std::move(doc_)),
      ty(std::move(ty_)),
      observe(observe_),
      default_(std::move(default_value)) {}
// The three flags stand side by side as plain bools, so a call that swaps two of them still
// compiles.
StructDecl::StructDecl(std::string name_, Pos pos_, OptBox<std::string> doc_, bool is_error_, bool is_unique_,
                       bool is_distinct_, std::vector<GenericParam> generics_, std::vector<Field> fields_,
                       std::vector<Contract> invariants_)
    : name(std::move(name_)),
      pos(pos_),
      doc(std::move(doc_)),
      is_error(is_error_),
      is_unique(is_unique_),
      is_distinct(is_distinct_),
      generics(std::move(generics_)),
      fields(std::move(fields_)),
      invariants(std::move(invariants_)) {}
Variant::Variant(std::string name_, Pos pos_, OptBox<std::string> doc_, std::vector<Field> fields_)
    : name(std::move(name_)), pos(pos_), doc(std::move(doc_)), fields(std::move(fields_)) {}
// Takes two flags where StructDecl takes three, so an argument list cannot be carried over from
// one to the other.
EnumDecl::EnumDecl(std::string name_, Pos pos_, OptBox<std::string> doc_, bool is_error_, bool is_unique_,
                   std::vector<GenericParam> generics_, std::vector<Variant> variants_)
    : name(std::move(name_)),
      pos(pos_),
      doc(std::move(doc_)),
      is_error(is_error_),
      is_unique(is_unique_),
      generics(std::move(generics_)),
      variants(std::move(variants_)) {}
// Methods are held as integers and not as declarations, so copying a trait does not copy its
// functions.
TraitDecl::TraitDecl(std::string name_, Pos pos_, OptBox<std::string> doc_, std::vector<int64_t> methods_,
                     std::optional<Ident> derive_, std::vector<Ident> supers_)
    : name(std::move(name_)),
      pos(pos_),
      doc(std::move(doc_)),
      methods(std::move(methods_)),
      derive(std::move(derive_)),
      supers(std::move(supers_)) {}
// Takes two positions of the same type, the trait name's and the impl's own. Swapped, they compile
// and make diagnostics point to the wrong place.
ImplDecl::ImplDecl(std::string trait_name_, Pos trait_pos_, Owner target_, Pos pos_, std::vector<int64_t> methods_,
                   std::vector<Ident> uses_)
    : trait_name(std::move(trait_name_)),
      trait_pos(trait_pos_),
      target(std::move(target_)),
      pos(pos_),
      methods(std::move(methods_)),
      uses(std::move(uses_)) {}
ConstDecl::ConstDecl(std::string name_, Pos pos_, OptBox<std::string> doc_, Expr value_)
    : name(std::move(name_)), pos(pos_), doc(std::move(doc_)), value(std::move(value_)) {}
Use::Use(std::vector<Ident> path_, std::optional<Ident> alias_, Pos pos_)
    : path(std::move(path_)), alias(std::move(alias_)), pos(pos_) {}

}  // namespace zyl::ast

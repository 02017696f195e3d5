#pragma once
// The checker's state and its entry points. One Checker is built per check
// and mutated in place by every step; nothing survives between checks.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/narrow.hpp"
#include "ast/program.hpp"
#include "check/core/decls.hpp"
#include "check/core/fn_state.hpp"
#include "check/core/inputs.hpp"
#include "check/core/records.hpp"
#include "check/core/reports.hpp"
#include "check/diag.hpp"
#include "check/errors/text_fail.hpp"
#include "check/match/patterns.hpp"
#include "check/ty.hpp"
#include "host/omap.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Nesting bounds of the walks; they match the parser's limits (a program
// read from JSON may nest deeper than any parsed one, and then ends in a gap
// instead of a stack overflow).
constexpr int64_t EXPR_DEPTH_LIMIT = 200;
constexpr int64_t TYPE_DEPTH_LIMIT = 200;
constexpr int64_t BLOCK_DEPTH_LIMIT = 200;
constexpr int64_t CHAIN_LIMIT = 4000;
// One walk may go through every kind of nesting at once.
constexpr int64_t WALK_DEPTH_LIMIT = EXPR_DEPTH_LIMIT + BLOCK_DEPTH_LIMIT + CHAIN_LIMIT;

// Counts one level of a walk for as long as it lives.
struct WalkDepth {
    int64_t& d;
    explicit WalkDepth(int64_t& depth) : d(depth) { ++d; }
    ~WalkDepth() { --d; }
    WalkDepth(const WalkDepth&) = delete;
    WalkDepth& operator=(const WalkDepth&) = delete;
};

// How an argument of a struct or variant literal fills a field.
enum class ArgKind : uint8_t { Labelled = 0, Shorthand = 1, Positional = 2 };
struct ArgSlot {
    int64_t field = -1;
    ArgKind how = ArgKind::Positional;
};

// The signature change that lets a function fail with some errors.
struct SigFix {
    std::string title;
    fix::Edit edit;
};

// What a built-in method needs of the element type of its receiver.
enum class ElemNeed : uint8_t { Nothing = 0, Eq = 1, Ord = 2, Hash = 3, Num = 4 };
struct BuiltinSig {
    bool mutates = false;
    std::vector<Ty> params;
    Ty ret;
    ElemNeed needs = ElemNeed::Nothing;
};

// A help for a collection method another kind has, with its certain fix
// when `edits` is not empty.
struct MethodHelp {
    std::string help;
    std::string title;
    std::vector<fix::Edit> edits;
};

// One candidate for a hole that asks what fits: the code to write, what it
// is, its rank (lower is better) and the first tie-break.
struct Fit {
    std::string text;
    std::string why;
    int64_t rank = 0;
    int64_t order = 0;
};

// A place: a local and the fields and elements selected from it. An index
// step points at the index expression, which outlives the place.
struct Step {
    bool field = false;
    std::string name;
    const ast::Expr* index = nullptr;
};
struct Place {
    std::string root;
    std::vector<Step> steps;
};

// The plain signature of a standard function.
struct StdSig {
    std::vector<Ty> params;
    Ty ret;
};

// The short name of what a call expression calls, or "".
std::string callee_name(const ast::Expr& e);
// The function a callee expression names, plainly or with type arguments;
// null for any other callee.
const std::string* named_callee(const ast::Expr& callee);
// The local a place (a name, or a field or element of one) starts from.
const ast::Expr::Name* place_root(const ast::Expr& e, int64_t guard = 0);

// A method a call's name may denote on its receiver: a built-in one, the
// type's own (`index` its function) or a trait's (`index` the trait).
struct Cand {
    enum class Kind : uint8_t { CBuiltin = 0, CInherent = 1, CTrait = 2 };
    Kind kind = Kind::CBuiltin;
    int64_t index = 0;
};

// The core of a check: its state, each part a record of its own header,
// and the operations every topic needs. A topic's operations live in the
// topic's folder.
struct Checker : Inputs, Decls, Reports, FnState, BodyRecords, Sites, TextFailState {
    // Diagnostic helpers.
    void push(Diag d) { diags.push_back(std::move(d)); }
    void err(Rule r, ast::Pos at, std::string message);
    void err_help(Rule r, ast::Pos at, std::string message, std::string help);
    void warn_help(Rule r, ast::Pos at, std::string message, std::string help);
    Ty gap(const std::string& what);
    std::optional<Local> local(const std::string& name) const;
    void push_local(const Local& l);
    int64_t add_tparam(const std::string& name, std::vector<int64_t> bounds);

    // Collection (checker.cpp).
    void collect_traits();
    void collect_supers();
    std::optional<int64_t> trait_named(const std::string& name, ast::Pos at, Rule rule);
    std::vector<int64_t> declare_generics(const std::vector<ast::GenericParam>& gs);
    void collect_types();
    void resolve_fields();
    void collect_fns();
    void register_fn(int64_t i);
    void register_method(int64_t i);
    std::optional<std::string> free_fn_owner(int64_t i) const;
    void collect_consts();
    void constant_expr(const ast::Expr& e);
    void const_unsupported(ast::Pos pos, const std::string& what, Rule code);
    // Enum values written without their enum (expr.cpp).
    std::optional<int64_t> variant_index(int64_t e, const std::string& n) const;
    std::vector<std::string> variant_owners(const std::string& n) const;
    std::optional<std::vector<Ty>> expected_args(TypeDef::Kind kind, int64_t index, const Ty& want) const;
    std::vector<int64_t> expected_enums(const Ty& want) const;
    std::optional<std::pair<int64_t, int64_t>> bare_variant(const std::string& n, ast::Pos at,
                                                            const std::optional<Ty>& want);
    Ty enum_value(int64_t e, const std::optional<std::vector<Ty>>& args, const std::optional<Ty>& want, ast::Pos at,
                  const std::string& vn);
    bool is_const_param(const std::string& n) const;
    std::optional<Ty> variant_value(const std::string& n, ast::Pos at, const std::optional<Ty>& want);

    // The standard library's `use` lines (uses.cpp).
    void check_uses();
    std::string file_path_at(ast::Pos at) const;
    void check_main();
    void check_attrs();
    void check_needs_caps(const ast::FnDecl& f);
    // Fixtures and generated test values (fixtures.cpp).
    std::optional<ast::FnDecl> top_level_fn(const std::string& name) const;
    void check_with(const ast::FnDecl& f);
    void check_prop_params(const ast::FnDecl& f);
    std::optional<std::string> ungeneratable(const ast::TypeRef& t, std::vector<std::string> seen);
    bool is_unique(const Ty& t) const;
    // Reports a unique type held where only a copyable one may be.
    void no_unique(const Ty& t, ast::Pos at, const std::string& place);
    void check_unique_fields();

    // Function bodies, statements and locals (body.cpp).
    void check_fn(int64_t i);
    Ty block(const std::vector<ast::Stmt>& body, bool as_value);
    Ty stmt(const ast::Stmt& s, bool last, bool as_value);
    // C declarations (unsafety.cpp).
    void let_stmt(const ast::Stmt::Let& s);
    bool declare(const std::string& name, ast::Pos at);
    // Declares the local and, when the name may be declared, adds it.
    void bind(const Local& l, ast::Pos at);
    void return_stmt(const ast::Stmt::Return& s);
    void condition(const ast::Expr& e);
    void for_stmt(const ast::Stmt::For& s);
    Ty iterable(const ast::Expr& e, bool several);
    Ty mut_iterable(const ast::Expr& e);
    Ty iter_error(const Ty& t, ast::Pos at, const ast::Expr& e);
    void range_bounds(const std::optional<Box<ast::Expr>>& lo, const std::optional<Box<ast::Expr>>& hi);
    void assign(const ast::Stmt::Assign& s);
    void settle_by_assign(const ast::Stmt::Assign& s);
    void require_mutable(const ast::Expr& target, Rule r, const std::string& wording);
    void local_fn(const ast::FnDecl& f);
    // Facts of locals and writes for the tools (coverage.cpp).
    void anchor_locals(int64_t upto, const std::vector<ast::Stmt>& body);
    void record_locals(int64_t from);
    void record_write(const ast::Expr& e);
    bool leaves_literal(const std::string& word, ast::Pos at);
    bool is_captured(const std::string& name) const;

    // Late-settled locals (lateknow.cpp, lateext.cpp).
    std::optional<size_t> pending_of(const std::string& name) const;
    std::optional<size_t> pending_of_expr(const ast::Expr& e) const;
    void settle(size_t k, const Ty& t);
    void unsettled(size_t k, ast::Pos at);
    Ty read_pending(size_t k, ast::Pos at, const std::optional<Ty>& want);
    Ty quiet_type(const ast::Expr& e);
    void end_scope(size_t mark);
    bool hashable(const Ty& t) const;
    void require_key(const Ty& t, ast::Pos at);
    std::string src_ty(const Ty& t) const;
    void fix_open(const std::string& name, bool list, const std::string& ctor);
    void open_by_extend(const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args);
    void settle_open_call(const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args);
    // The type of a method call that a pending receiver decides, if any.
    std::optional<Ty> pending_method(const ast::Expr::Method& m);
    std::string pending_get_name(const ast::Expr& e) const;
    void fix_get_else(const std::string& name, const ast::Expr& value, const ast::OptBox<ast::Else>& otherwise);

    // Types (types.cpp).
    Ty resolve_type(const ast::TypeRef& t);
    std::string ty_name(const Ty& t) const;
    std::string show(const Ty& t) const;
    bool accepts(const Ty& want, const Ty& got);
    void type_mismatch(Rule code, ast::Pos at, const Ty& want, const Ty& got);
    bool unhandled_failure(const Ty& t, ast::Pos at);

    // Expressions (expr.cpp).
    Ty expr(const ast::Expr& e, const std::optional<Ty>& want = std::nullopt);
    Ty expect(const ast::Expr& e, const Ty& want, Rule code);
    Ty name_expr(const ast::Expr::Name& n, const std::optional<Ty>& want);
    Ty int_literal(const ast::Expr::Int& n, const std::optional<Ty>& want);
    void sized_literal(const std::string& text, bool neg, ast::Pos at, const std::string& k);
    Ty unary(const ast::Expr::Unary& u, const std::optional<Ty>& want);
    Ty binary(const ast::Expr::Binary& b, const std::optional<Ty>& want);
    Ty operator_on(ast::BinOp op, const Ty& lt, const Ty& rt, ast::Pos at);
    Ty comparison(ast::BinOp op, const Ty& lt, ast::Pos at);
    Ty if_expr(const ast::Expr::If& e, const std::optional<Ty>& want, bool need);
    void agree_block(struct Agree& a, const std::vector<ast::Stmt>& body, ast::Pos at);
    Ty const_type(int64_t i);
    void unknown_name(const std::string& name, ast::Pos at, std::optional<int64_t> argc);

    // Test assertions, calls of tests and deprecated functions (assert.cpp).
    Ty assert_call(const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at);
    std::optional<Ty> bare_variant_ty(const ast::Expr& e) const;
    void reject_test_call(int64_t i, ast::Pos at);
    void note_deprecated(int64_t i, ast::Pos at);
    bool in_other_module(ast::Pos decl, ast::Pos use) const;
    void private_literal(int64_t s, ast::Pos at);
    void private_fn(int64_t i, ast::Pos at);
    // Private fields used from another module (privacy.cpp).
    Diag private_fields_diag(int64_t s, const std::vector<size_t>& fields, ast::Pos at) const;
    void private_field_use(int64_t s, int64_t i, ast::Pos at);

    // A local that hides an imported module (shadow.cpp).
    bool hidden_module(const ast::Expr& recv, const std::string& n, ast::Pos at);

    Ty ref_expr(const ast::Expr& value, ast::Pos at, const std::optional<Ty>& want);
    // Pending locals settled by comparisons and self-reading fills (late_settle.cpp).
    bool pending_none_compare(ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs);
    void settle_from(const ast::Expr& side, const ast::Expr& other);
    void settle_by_operand(const ast::Expr& lhs, const ast::Expr& rhs);
    std::optional<Ty> self_read_guess(const ast::Expr& e, const std::string& n, int64_t depth);
    void settle_self_read(const std::string& n, const Ty& kt, const ast::Expr& index, const ast::Expr& value);
    void settle_open_brace(const std::string& n, const ast::Expr& index, const ast::Expr& value);
    // Functions declared `never` and `else` fallbacks that return (never.cpp).
    void never_falls_through(const ast::FnDecl& f, const std::vector<ast::Stmt>& body);
    bool never_return(const ast::OptBox<ast::Expr>& value, ast::Pos at);
    // Unused bindings and changed entry copies (unused.cpp).
    void note_binding(const std::string& name, ast::Pos at);
    void note_read(ast::Pos decl);
    void note_entry_copy(ast::Pos decl);
    std::optional<bool> entry_copy_used(ast::Pos decl) const;
    void entry_copy_changed(ast::Pos decl, bool used);
    void report_unused();

    // Comprehensions (comp.cpp).
    Ty comprehension(const ast::Expr::Comp& c, const std::optional<Ty>& want);
    Ty comp_part(const ast::Expr& e, std::optional<Ty> hint);

    // Generators and user iterators (gen.cpp).
    std::optional<Ty> seq_elem(const Ty& t) const;
    std::optional<Ty> gen_start(const ast::FnDecl& f, const Ty& ret);
    void gen_rules(const std::vector<ast::Stmt>& stmts, const std::string& within);
    void gen_rules_expr(const ast::Expr& e, const std::string& within);
    Ty yield_call(const std::vector<ast::Arg>& args, ast::Pos at);
    bool gen_return(const ast::OptBox<ast::Expr>& value);
    Ty iter_next(const Ty& t, ast::Pos at, const ast::Expr& iter);

    // Declared conditions and defaults (contracts.cpp).
    void check_contracts(const ast::FnDecl& f, const Ty& ret);
    void check_bodyless_contracts(int64_t idx, const ast::FnDecl& f);
    void check_invariants(int64_t s);
    void check_field_defaults(int64_t s);
    void check_param_defaults(const ast::FnDecl& f, const Sig& sig);
    // Holes and the hole that asks what fits (ask.cpp).
    Ty hole(ast::Pos at, const std::optional<Ty>& expect);
    Ty ask_hole(ast::Pos at, const std::optional<Ty>& expect);
    std::string scope_names() const;
    std::vector<Fit> ranked_fits(const Ty& want, ast::Pos at) const;
    void field_fits(const Ty& want, const Local& l, bool is_self, ast::Pos at, std::vector<Fit>& fits) const;
    void method_fits(const Ty& want, const Local& l, ast::Pos at, std::vector<Fit>& fits) const;
    void fn_fits(const Ty& want, ast::Pos at, std::vector<Fit>& fits) const;
    std::optional<Fit> call_fit(const Ty& want, const Sig& sig, const std::string& text, int64_t i) const;
    std::string arg_for(const Ty& ty, const std::string& pname) const;
    // Repairs for habits of other languages (habits.cpp).
    bool is_public_decl(const std::string& full) const;
    std::optional<std::string> module_item(const std::string& name, ast::Pos pos) const;
    std::optional<Diag> imported_item_help(const Diag& d, const std::string& name, ast::Pos pos) const;
    void map_get_fix(const ast::Expr& e);
    void char_code_fix(const ast::Expr& lhs, const ast::Expr& rhs);
    // Field privacy (privacy.cpp).
    void prelude_param_clash(const std::string& name);

    bool text_tail(const std::vector<ast::Stmt>& body, const Ty& bt);
    void note_text_tail_if(const std::vector<ast::Stmt>& body);

    // Functions offered to attached agents (tools.cpp).
    std::vector<Diag> check_tools(const ast::Program& p) const;

    // After the analyses (final.cpp).
    void remap_generated();
    std::vector<int64_t> gapped_impl_lines() const;
};

std::optional<std::string> impl_type_key(const Ty& t);
std::string impl_lookup_key(int64_t tr, const std::string& key);
int64_t file_line(const ast::Program& p, int64_t line);
std::vector<Bind> binds_of(const std::vector<int64_t>& params, const std::vector<Ty>& args);
Sig sig_subst(const Sig& sig, const std::vector<Bind>& binds);
bool mentions(const Ty& t, int64_t param);
std::string op_trait_name(ast::BinOp op);
bool may_impl_op(const Ty& t);
std::optional<Ty> base_type_named(const std::string& name);
std::optional<std::string> text_variant_name(const std::string& s);
bool is_char_code(const ast::Expr& e);
std::optional<Place> place_path(const ast::Expr& e);
bool same_index(const ast::Expr& i, const ast::Expr& j, bool certain);
bool same_step(const Step& a, const Step& b, bool certain);
std::optional<ast::Pos> plain_default(const ast::Expr& e);
std::optional<ast::Pos> first_not_plain(const std::vector<ast::Expr>& es);
const std::vector<std::string>& FOREIGN_OPERATOR_TRAITS();

Diag json_field_problem(const ast::Generated& g, const Diag& d);
std::vector<Diag> drop_unused_on_errors(const std::vector<Diag>& diags);
std::vector<Diag> drop_clash_cascade(const std::vector<Diag>& diags);

ast::Pos expr_pos(const ast::Expr& e);
// The module of the file that holds a line; "" for the root module.
std::string module_of(const ast::Program& p, int64_t line);
std::optional<Pending> pending_literal(const ast::Stmt::Let& s, int64_t index);
bool is_settled_value(const Ty& t);
bool is_group(const Ty& t);
bool observable(const ast::TypeRef& t, const ast::Program& p);
std::vector<Diag> check_observe_fields(const ast::Program& p);
// A result whose declared errors are exactly `str`.
bool only_text_errors(const Ty& t);
std::string was_were(int64_t n);
bool hashable_type(const Ty& t);
BuiltinSig method_sig(bool mutates, std::vector<Ty> params, Ty ret, ElemNeed needs);
std::optional<BuiltinSig> builtin_sig(const Ty& t, const std::string& n);
std::vector<std::string> builtin_method_names(const Ty& t);
std::optional<std::string> sized_target(const std::string& n);
bool is_list_fn_name(const std::string& n);
std::vector<Ty> vocab_fn_args(const Ty& rt);
std::vector<std::string> std_functions(const std::string& m);
std::vector<std::string> std_module_names();
std::string std_synonym(const std::string& m, const std::string& n);
std::string net_response_name(const std::string& n);
bool blank_literal(const ast::Expr& e);
std::vector<Bind> zip_binds(const std::vector<int64_t>& ids, const std::vector<Ty>& types);
const std::vector<std::string>& CONVERSION_NAMES();
const std::vector<std::string>& STD_MODULES();
const std::vector<std::string>& TENSOR_METHODS();
const std::vector<std::string>& STD_PACKAGE_PATHS();
bool is_noop_conversion(const Ty& t, const std::string& name);
bool is_pad_name(const std::string& n);
// The source form of a short receiver chain, or none (help_opt.cpp).
std::optional<std::string> short_text(const ast::Expr& e);
bool is_fallback_method(const std::string& n);
std::optional<std::string> opt_fallback_help(const Ty& ty, const std::string& n, const ast::Expr& recv);
std::optional<std::pair<std::string, std::vector<fix::Edit>>> opt_method_fix(const Ty& ty, const std::string& n,
                                                                             const ast::Expr& recv, ast::Pos at);
std::optional<MethodHelp> set_method_help(const Ty& ty, const std::string& n, const ast::Expr& recv, ast::Pos at);
bool has_unknown(const Ty& t);
bool is_fn_ty(const Ty& t);
bool c_callback_ty(const Ty& t);
bool rename_keeps_meaning(const std::string& name, int64_t argc);
bool is_entry_read(const ast::Expr& value, bool has_else);
bool target_only_roots(const ast::Expr& target, const std::string& root, int64_t guard = 0);
bool elem_lacks(const Ty& t, ElemNeed need);
std::optional<ast::TypeRef> key_written_type(const ast::Arg& a);
bool wants_key(const std::vector<ast::Arg>& args, const std::string& n);
bool tensor_elem_ok(const Ty& t);
bool float_elem(const Ty& t);
Ty widen_f32(const Ty& t);
Ty subst(const Ty& t, const std::vector<Bind>& b);
Ty subst_unknown(const Ty& t, const std::vector<Bind>& b);
// Adds the bindings that matching a declared type with a found one fixes.
void bind(const Ty& decl, const Ty& got, std::vector<Bind>& b);
int64_t field_index(const std::vector<ast::Field>& fields, const std::string& name);
std::vector<ArgSlot> field_slots(const std::vector<ast::Field>& fields, const std::vector<ast::Arg>& args);
std::string fields_help(const std::vector<ast::Field>& fields);
ast::Pos stmt_pos(const ast::Stmt& s);
bool has_attr(const ast::FnDecl& f, const std::string& name);
// Returned texts and how they read (textfail.cpp).
int64_t return_kind(const ast::Expr& x);
bool error_worded(const std::string& s);
bool quotable(const ast::Expr& x);
bool quote_safe(const ast::Expr& x, bool in_text);
bool block_reads_bare(const std::vector<ast::Stmt>& b, const std::string& n);
bool has_bare_return(const std::vector<ast::Stmt>& b);
std::string try_text_help(const std::string& rest);
// The fallback value that ends an `else` block (elsefix.cpp).
std::optional<std::vector<fix::Edit>> fallback_fix(const Ty& t, const std::vector<ast::Stmt>& b);
std::string fallback_literal(const Ty& t);
std::string fallback_example(const Ty& t);
// Tools offered to attached agents (tools.cpp).
std::string tool_problem(const ast::FnDecl& f, const ast::Program& p);
int64_t pos_key(ast::Pos p);
// A close candidate for a misspelt name, or none.
std::optional<std::string> suggest(const std::string& name, const std::vector<std::string>& candidates);
int64_t edit_distance(const std::string& a, const std::string& b);
std::string list_names(const std::vector<std::string>& names);
std::string plural(int64_t n, const std::string& word);
bool is_builtin_type_name(const std::string& name);
const std::vector<std::string>& PRELUDE_TYPE_NAMES();
std::string rename_suggestion(const std::string& name);
// This language's type name for another language's, or none.
std::optional<std::string> type_words(const std::string& name);
// Other languages' literal words and call forms, with this language's own
// (names.cpp).
struct WordHelp {
    std::string word;
    std::string help;
};
struct CallHabit {
    std::string pattern;  // the call fix's template
    std::string written;  // the rewrite with example names
    std::string help;
};
std::optional<WordHelp> literal_words(const std::string& name);
CallHabit method_habit(const std::string& m, const std::string& r, const std::string& a);
std::optional<CallHabit> call_habits(const std::string& name, int64_t argc);
std::optional<std::string> type_call_words(const std::string& name);
std::optional<std::string> free_fn_words(const std::string& name);
// Method names and helps for other languages' method words (names.cpp).
std::string receiver_kind(const Ty& t);
std::vector<std::string> receiver_kinds();
std::optional<std::string> method_words(const std::string& kind, const std::string& name);
std::optional<std::string> method_word_help(const Ty& t, const std::string& name);
std::optional<std::string> dotted_words(const std::string& kind, const std::string& name);
std::optional<std::string> dotted_method_help(const Ty& t, const std::string& name);
// A type as written, or "" when it can't be written back plainly.
std::string written_type(const ast::TypeRef& t);
const std::vector<std::string>& BUILTIN_FN_NAMES();
const std::vector<std::string>& KNOWN_ATTRIBUTES();
const std::vector<std::string>& TEST_CAPABILITIES();

// What the entry points give back.
struct Checked {
    std::vector<Diag> diags;
    std::vector<int64_t> gapped_fns;
    std::vector<int64_t> gapped_structs;
    std::vector<int64_t> gapped_consts;
    std::vector<int64_t> gapped_impl_lines;
};

struct Analysis : BodyRecords {
    Checked checked;
    // With facts: the inferred effect names of each function, by index, and
    // the sorted error names of each program function that can fail.
    std::vector<std::vector<std::string>> effects;
    std::map<int64_t, std::vector<std::string>> error_sets;
};

// A line range left out of coverage: file-relative lines, or program-wide
// ones in the prelude (coverage.cpp).
struct Skip {
    std::string file;
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const Skip&) const = default;
};
Skip local_skip(const ast::Program& p, int64_t first, int64_t last);
std::vector<Skip> skipped(const ast::Program& p, const Checked& c);

Checker new_checker(const ast::Program& program);
Checker checked_fns(const ast::Program& program, bool facts, const std::vector<std::string>& deny);
Analysis analyze_denying(const ast::Program& program, bool facts, const std::vector<std::string>& deny);
Analysis analyze(const ast::Program& program, bool facts);
Checked analyze_dump(const ast::Program& program);

}  // namespace zyl::check

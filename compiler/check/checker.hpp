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
#include "check/diag.hpp"
#include "check/patterns.hpp"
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

struct TParam {
    std::string name;
    std::vector<int64_t> bounds;
    bool is_const = false;
};

struct Scoped {
    std::string name;
    int64_t id = 0;
};

struct Local {
    std::string name;
    Ty ty;
    bool mutable_ = false;
    int64_t kind = 0;  // 0 binding, 1 param, 2 move param, 3 self, 4 loop
    std::optional<ast::Pos> decl;
};

struct TypeDef {
    enum class Kind : uint8_t { DStruct = 0, DEnum = 1 };
    Kind kind = Kind::DStruct;
    int64_t index = 0;
};

struct Sig {
    std::vector<std::string> names;
    std::vector<Ty> params;
    std::vector<bool> mutables;
    Ty ret = Ty::of(Ty::Kind::Unit);
    std::vector<Scoped> tparams;
    bool has_self = false;
    std::optional<bool> receiver;  // none for a free function; else `mut self`
    int64_t required = 0;          // the leading parameters without a default
    std::vector<bool> moves;       // empty when no parameter takes `move`
    std::vector<int64_t> generics; // the owner type's parameters, then the function's own
    int64_t owner = 0;
    int64_t declared = 0;
};
Sig plain_sig(std::optional<bool> receiver, std::vector<Ty> params, Ty ret);

// A type parameter and the type it stands for in one call.
struct Bind {
    int64_t param = 0;
    Ty ty;
};

// How an argument of a struct or variant literal fills a field.
enum class ArgKind : uint8_t { Labelled = 0, Shorthand = 1, Positional = 2 };
struct ArgSlot {
    int64_t field = -1;
    ArgKind how = ArgKind::Positional;
};

// The agreement of the bodies of one `if` or `match`.
struct Agree {
    std::optional<Ty> expect;
    bool need = false;
    std::optional<Ty> first;
    bool failed = false;
    std::string noun;  // "branch" or "arm"
    std::string what;  // "`if`" or "`match`"
    std::vector<ast::Pos> nones;
    // At a failable function's tail: the result whose ok part `expect` is, so
    // that an error value (or a failable value) ends a branch too.
    std::optional<Ty> res;
};
Agree new_agree(std::optional<Ty> expect, bool need, std::string noun, std::string what);
Ty agree_result(const Agree& a);

// The signature change that lets a function fail with some errors.
struct SigFix {
    std::string title;
    fix::Edit edit;
};

// A loop being checked, for the break analysis.
struct LoopMark {
    int64_t key = 0;
    bool endless = false;  // `while true`
};

// Function-literal bookkeeping: where the locals of the innermost literal or
// local function begin (-1 outside any), and whether it is a local function.
struct FnLits {
    int64_t first = -1;
    bool in_local_fn = false;
    int64_t after_error = 0;
};

// A local whose type a later use settles: bound to `[]`, to `{}` (`brace`),
// or, when `mut`, to `none` (`opt`); `index` into the locals.
struct Pending {
    std::string name;
    ast::Pos lit;
    bool brace = false;
    bool opt = false;
    int64_t index = 0;
};

// A literal reported unsettled, kept so a later use can give that
// diagnostic (at `diag`) its fix.
struct OpenBrace {
    int64_t diag = 0;
    ast::Pos at;
    ast::Pos lit;
    bool list = false;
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

// A move recorded while bodies are checked.
struct MoveSite {
    std::string name;
    ast::Pos pos;
    int64_t fn = 0;
    Rule code = Rule::own_move_2;  // reported for a use after this move
};

// One `impl` of the program, at the impl's own index: its trait (none when
// unresolved or refused), the implementing type over the impl's parameters.
struct ImplInfo {
    std::optional<int64_t> tr;
    Ty target;
    std::vector<int64_t> params;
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

// A call statement whose value is dropped, for the discarded-value rule.
struct Discard {
    ast::Pos pos;
    ast::Expr call;
};

// The plain signature of a standard function.
struct StdSig {
    std::vector<Ty> params;
    Ty ret;
};

// A `:=` binding of the program's own code and what became of it.
struct BindDecl {
    std::string name;
    ast::Pos at;
    bool used = false;
    bool entry_copy = false;  // a `mut` copy of a map or list entry
    bool changed = false;
};

// A local as the tools that ask for facts see it: its type as written, its
// kind, where it is declared, and the position from which it is visible.
struct LocalRow {
    std::string name;
    std::string ty;
    bool mutable_ = false;
    std::string kind;  // "binding", "param", "move param", "self" or "loop"
    std::optional<ast::Pos> declared_at;
    std::optional<ast::Pos> decl;
    ast::Pos anchor;
};

// Where an error or an absence leaves or is handled, for the tools that ask
// for facts.
struct ErrorFlow {
    int64_t fn = 0;
    ast::Pos pos;
    std::string kind;  // "return", "propagate", "absent" or "handle"
    std::string form;  // for `else` parts: "default", "leave" or "block"
    std::string callee;
    std::vector<std::string> errors;
    bool with_context = false;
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

// Failure with text: what body checking learns about functions that fail
// with a text, so that the rewrite to the standard `Fail` is offered only
// where every use in the program survives it.
struct TextReturn {
    ast::Pos at;
    bool quotable = false;
    int64_t kind = 0;  // return_kind when quotable
};
struct TextFn {
    ast::Pos at;
    std::optional<std::vector<fix::Edit>> edits;
    bool shaped = false;
    std::vector<int64_t> tails;
    std::vector<Diag> dropped;
};
struct TryUse {
    int64_t callee = 0;
    int64_t fn = 0;
    int64_t key = 0;
};
struct HandledText {
    int64_t callee = 0;
    ast::Pos at;
};
struct TextFail {
    std::vector<TextReturn> returns;
    OrderedMap<int64_t, TextFn> fns;
    std::set<int64_t> text_needed;
    std::set<int64_t> stmt_tries;
    std::set<int64_t> tail_tries;
    std::set<int64_t> str_str;
    std::map<int64_t, ast::Pos> str_str_at;
    std::set<int64_t> bang_text;
    std::set<int64_t> no_value_ends;
    std::vector<TryUse> try_uses;
    std::vector<HandledText> handled;
};

// What body checking records by position key for the analyses after it,
// kept by the Checker and handed on in an `Analysis` when facts are asked for.
struct BodyRecords {
    std::map<int64_t, std::string> symbols;
    // Like `symbols`, for what the expected type decided rather than the
    // source wrote (bare variants).
    std::map<int64_t, std::string> weak_symbols;
    // The function a name used as a value denotes, by position key.
    std::map<int64_t, int64_t> fn_values;
    // Calls of function values, for the effect analysis.
    int64_t effect_marks = 0;
    // Standard calls by position key: the module called, and every standard
    // call or struct literal, for the effect analysis.
    std::map<int64_t, std::string> std_calls;
    std::set<int64_t> std_uses;
    // Calls of window, network and regex methods by position key, for the
    // effect analysis; integer literals read as floats beside a tensor.
    std::set<int64_t> ui_calls;
    std::map<int64_t, std::string> net_calls;
    std::set<int64_t> regex_calls;
    std::set<int64_t> literal_keys;
    // With facts: every local of every function, and the member accesses
    // of every changed place, the outer one first.
    std::vector<LocalRow> local_rows;
    std::vector<ast::Pos> write_rows;
    std::vector<ErrorFlow> error_flows;
    // Raw-pointer method calls; the volatile ones reach hardware.
    std::set<int64_t> lib_calls;
};

struct Checker : BodyRecords {
    ast::Program prog;
    std::vector<Diag> diags;
    OrderedMap<std::string, TypeDef> type_defs;
    OrderedMap<std::string, int64_t> trait_ids;
    std::vector<TParam> tparams;
    std::vector<std::vector<int64_t>> struct_params;
    std::vector<std::vector<int64_t>> enum_params;
    int64_t list_param = 0;
    std::vector<int64_t> trait_self;
    std::vector<std::vector<int64_t>> supers;
    std::vector<std::vector<Ty>> field_types;
    std::vector<std::vector<std::vector<Ty>>> variant_types;
    OrderedMap<std::string, int64_t> fns;
    OrderedMap<std::string, int64_t> methods;
    std::vector<Sig> sigs;
    std::vector<std::vector<Scoped>> fn_scopes;
    std::vector<std::optional<Ty>> fn_self;
    std::vector<std::vector<Ty>> inferred;
    OrderedMap<std::string, int64_t> const_ids;
    std::vector<Scoped> scope;
    std::optional<Ty> self_ty;
    std::vector<std::optional<Ty>> const_types;
    std::vector<bool> const_busy;
    bool in_requires = false;
    std::vector<Local> locals;
    std::vector<Pending> pending;
    std::map<int64_t, OpenBrace> open_braces;
    std::set<std::string> local_names;
    bool recording = false;
    // While recording: how many locals have their anchor decided, the
    // anchors of the others, and where `declare` saw each local declared.
    int64_t anchored = 0;
    std::map<int64_t, ast::Pos> local_anchor;
    std::map<int64_t, ast::Pos> local_decls;
    Ty cur_ret = Ty::of(Ty::Kind::Unit);
    FnLits fn_lits;
    int64_t loop_depth = 0;
    int64_t catching = 0;
    int64_t caught = 0;
    int64_t cur_fn = 0;
    std::vector<MoveSite> move_sites;
    std::set<int64_t> gapped_fns;
    std::set<int64_t> gapped_structs;
    std::set<int64_t> gapped_consts;
    bool gapped = false;
    int64_t unsafe_depth = 0;
    OrderedMap<std::string, ast::Pos> param_decls;
    bool returns_nothing = false;
    std::set<std::string> stored_params;
    std::set<int64_t> broken_loops;
    std::set<int64_t> call_marks;
    // The bindings of the function being checked (unused.cpp).
    std::vector<BindDecl> bind_decls;
    std::set<int64_t> bind_seen;
    // Calls resolved while typing, by position key, for the effect analysis:
    // the one function a method or associated call runs, the trait a call
    // dispatches through, and method calls left unresolved (true: anything
    // may happen; false: any method of that name may run).
    std::map<int64_t, int64_t> impl_targets;
    std::map<int64_t, int64_t> trait_calls;
    std::map<int64_t, bool> blind_calls;
    std::set<int64_t> ref_writes;
    // Position keys of blocking concurrency operations, of `Atomic` method
    // calls, and of integer literals typed as a float or a sized number.
    std::set<int64_t> sync_sites;
    std::set<int64_t> atomic_sites;
    std::set<int64_t> typed_literals;
    std::vector<std::string> denied;
    // Per-pass findings of the discarded-value analysis, reset before the
    // final pass.
    std::map<int64_t, int64_t> discard_sites;
    std::map<int64_t, Discard> discards;
    // The type of the value the statement just checked dropped, if any.
    std::optional<Ty> dropped;
    // Not in the language's record: the depth of the walk under way and the
    // loops around the statement being checked.
    int64_t depth = 0;
    std::vector<LoopMark> loops;
    // Whether the expression about to be typed is used as a value; `expr`
    // takes it and puts it back to true for the parts inside.
    bool value_needed = true;
    // The type expected of the value that ends the block being checked.
    std::optional<Ty> block_hint;
    // The failable result whose ok part block_hint is, at a function's tail.
    std::optional<Ty> hint_res;
    // Handed from a block's last statement to the `if` or `match` it holds.
    std::optional<Ty> tail_res;
    // Where the function being checked proves an optional local present
    // (position key to use kind).
    ast::NarrowMap narrow_facts;
    // The errors that `?` passes out of a function literal whose result is
    // inferred; none outside such a literal.
    std::optional<std::vector<Ty>> lit_errs;
    // The element type of the generator being checked, if it is one.
    std::optional<Ty> gen_elem;
    // The `next` function each `for` loop over a program type calls, by
    // the loop's position key.
    std::map<int64_t, int64_t> next_calls;

    // Failure with text (textfail.cpp, textfix.cpp): the record, the index
    // in `diags` of each err.str.1 by the key of its text, and whether a
    // branch of an `if`/`match` used as a value produced none.
    TextFail text_fail;
    std::map<int64_t, int64_t> str_tails;
    // The `if`s and `match`es that end a `T ! str` body, by position key,
    // whose branch texts are read as meant failures too.
    std::set<int64_t> text_tail_ifs;
    bool no_value_branch = false;

    // The impl table and the prelude traits the implementation test knows
    // by name (-1 when the program has no such trait).
    std::vector<ImplInfo> impl_info;
    OrderedMap<std::string, int64_t> impl_index;
    int64_t eq = -1, ord = -1, to_str = -1, std_hash = -1;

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
    void attach_error_set_fixes();
    Diag with_error_set(const Diag& d, int64_t i, ast::Pos at) const;
    std::string error_written(const Ty& t, const std::string& home) const;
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
    void note_discard(const ast::Stmt& s, const Ty& t, bool last, bool as_value, int64_t marks_before);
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
    Ty resolve_ret(const ast::TypeRef& t, int64_t fn_index);
    Ty resolve_named(const std::string& name, const std::vector<ast::TypeRef>& args, ast::Pos at);
    void unknown_type(const std::string& name, ast::Pos at);
    std::vector<Ty> errs_of(const Ty& res) const;
    std::string ty_name(const Ty& t) const;
    std::string show(const Ty& t) const;
    bool accepts(const Ty& want, const Ty& got);
    void type_mismatch(Rule code, ast::Pos at, const Ty& want, const Ty& got);
    bool unhandled_failure(const Ty& t, ast::Pos at);
    bool is_error_type(const Ty& t) const;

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

    // Method calls and the help for unknown methods (call.cpp).
    Ty method_call(const ast::Expr::Method& m, const std::optional<Ty>& want);
    std::string type_name_of(const Ty& t) const;
    bool std_declared(const Ty& t) const;
    bool trait_has_method(const std::string& name) const;
    bool names_module_or_kind(const std::string& head) const;
    bool impl_has_fn(const std::string& type, const std::string& name) const;
    bool is_distinct_type(const TypeDef& d) const;
    Ty inherent_call(int64_t f, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                     const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    Ty associated(const TypeDef& d, const std::optional<std::vector<Bind>>& given, const std::string& name, ast::Pos at,
                  const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    Ty bytes_assoc(const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args);
    bool chain_reported(ast::Pos at) const;

    // Associated functions of traits (assoc.cpp).
    std::optional<int64_t> trait_method(int64_t t, const std::string& n) const;
    std::optional<int64_t> assoc_fn(int64_t t, const std::string& n) const;
    std::optional<Ty> param_assoc_call(const std::string& tn, const std::string& n, ast::Pos at,
                                       const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
    std::optional<Ty> impl_assoc_call(const TypeDef& d, const std::optional<std::vector<Bind>>& targs,
                                      const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                                      const std::optional<Ty>& expect);
    std::optional<std::vector<fix::Edit>> free_call_edits(const Ty& rt, const std::string& name, ast::Pos at) const;
    std::vector<std::string> known_methods(const Ty& rt) const;
    void no_method(const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv, bool swapped_join,
                   int64_t argc);

    // Calls and literals built by calls (call.cpp).
    Ty call(const ast::Expr::Call& c, const std::optional<Ty>& want);
    void args_only(const std::vector<ast::Arg>& args);
    void move_arg(const ast::Arg& a, bool moves);
    Ty call_value(const std::string& what, const Ty& f, const std::vector<ast::Arg>& args, ast::Pos at);
    Ty check_call(const std::string& name, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                  const ast::Expr* recv, ast::Pos at, const std::optional<Ty>& want);
    std::optional<std::vector<size_t>> arg_slots(const std::string& name, const Sig& s,
                                                 const std::vector<ast::Arg>& args, ast::Pos at);
    void finish(const std::string& name, const std::vector<int64_t>& ids, std::vector<Bind>& b, ast::Pos at,
                bool reported);
    void refuse_label(const ast::Ident& label);
    Ty print_call(const std::vector<ast::Arg>& args, ast::Pos at);
    std::vector<Bind> explicit_args(const std::string& name, const std::vector<int64_t>& ids,
                                    const std::vector<ast::TypeRef>& targs, ast::Pos at);
    Ty collection_constructor(const std::string& name, const std::vector<ast::TypeRef>& targs, ast::Pos at);
    Ty struct_literal(int64_t index, const std::optional<std::vector<Bind>>& given, const std::vector<ast::Arg>& args,
                      ast::Pos at, const std::optional<Ty>& want);
    Ty variant_literal(int64_t e, int64_t v, const std::optional<std::vector<Bind>>& given,
                       const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);
    // Answers whether some value couldn't be typed.
    bool fields_literal(const std::string& label, const std::vector<ast::Field>& fields, const std::vector<Ty>& types,
                        std::vector<Bind>& b, const std::vector<ast::Arg>& args, ast::Pos at);
    // Collection literals (call.cpp).
    Ty list_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want);
    Ty map_literal(const std::vector<ast::MapEntry>& entries, ast::Pos at, const std::optional<Ty>& want);
    Ty set_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want);
    std::optional<Ty> settled_opt(const Ty& first, const Ty& t) const;
    Ty elements(const std::vector<const ast::Expr*>& es, const std::optional<Ty>& hint, const std::string& noun);
    void duplicate_literals(const std::vector<const ast::Expr*>& es, const std::string& noun);
    bool failed_element(const Ty& t, const ast::Expr& e);

    // Built-in methods (builtins.cpp).
    Ty builtin_call(const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                    const std::vector<ast::Arg>& args);
    std::optional<Ty> hand_checked(const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                                   const BuiltinSig& sig);
    Ty hand_arg(const ast::Arg& a, const std::optional<Ty>& want);
    bool hand_wrong(const Ty& t, std::initializer_list<Ty::Kind> fine, ast::Pos at);
    void type_args_after_error(const std::vector<ast::Arg>& args);
    void positional_types(const std::string& label, const std::vector<ast::Field>& fields,
                          const std::vector<Ty>& types, const std::vector<ast::Arg>& args,
                          const std::vector<ArgSlot>& slots, ast::Pos at);

    // Member reads (member.cpp).
    Ty field(const ast::Expr& recv, const std::string& n, ast::Pos at, const std::optional<Ty>& want);
    Ty enum_member(int64_t e, const std::string& head, const std::vector<ast::TypeRef>* targs, const std::string& n,
                   ast::Pos at, const std::optional<Ty>& want);
    bool has_field(const Ty& t, const std::string& n) const;
    bool has_method_named(const Ty& t, const std::string& n) const;
    bool is_tensor(const Ty& t) const;
    // Indexing and slicing (index.cpp).
    Ty index_expr(const ast::Expr& recv, const ast::Expr& index);
    std::optional<Ty> grid_elem(const Ty& t) const;
    std::optional<Ty> deque_elem(const Ty& t) const;
    Ty grid_index(const ast::Expr& index, const Ty& e);
    Ty deque_index(const ast::Expr& index, const Ty& e);
    bool grid_field_target(const ast::Expr& e);
    bool deque_element_target(const ast::Expr& e);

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

    // Function values (fnvalue.cpp).
    Ty fn_value(const std::string& n, int64_t i, ast::Pos at);

    // List functions and the vocabulary of lists, sets and maps (vocab.cpp).
    Ty vocab_call(const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
    Ty list_fn_call(const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
    Ty fn_word_result(const Ty& rt, const std::string& n, const Ty& e, const Ty& want_fn, const Ty& found, ast::Pos fp,
                      const Ty& init);

    // Calls into the standard modules (stdlib.cpp).
    std::optional<std::string> std_module(const std::string& head) const;
    std::optional<Ty> std_call(const std::string& head, const std::string& n, ast::Pos at,
                               const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    void std_not_imported(const std::string& m, ast::Pos at);
    void std_no_item(const std::string& head, const std::string& item, ast::Pos at);
    void std_unknown_fn(const std::string& head, const std::string& m, const std::string& n, ast::Pos at,
                        const std::vector<ast::Arg>& args);
    Ty select_call(const std::vector<ast::Arg>& args, ast::Pos at);
    Ty shuffle_call(const std::vector<ast::Arg>& args, ast::Pos at);
    Ty eprint_call(const std::vector<ast::Arg>& args, ast::Pos at);
    Ty bytes_like_call(const std::string& module, const std::string& n, const std::vector<ast::Arg>& args, ast::Pos at);

    // The standard signature table (sigtable.cpp).
    StdSig std_signature(const std::string& m, const std::string& n) const;
    Ty std_struct_ty(const std::string& name) const;
    Ty std_fails(const std::string& error, const Ty& t) const;
    Ty std_type_text(const std::string& text) const;

    // C calls and callbacks (ffi_c.cpp).
    std::optional<std::string> c_struct_why(const Ty& t, int64_t depth) const;
    bool c_param_type(const Ty& t, ast::Pos at, bool is_result);
    void check_extern(const ast::FnDecl& f, const Sig& s);
    void check_export(const ast::FnDecl& f, const Sig& s);
    void too_many_c_args(Rule r, const ast::FnDecl& f, int64_t ints, int64_t floats, const std::string& what,
                         const std::string& help);
    void check_externs();
    Ty check_c_call(const std::string& n, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                    ast::Pos at, const std::optional<Ty>& want);
    void cb_name(const ast::Expr& e, Rule rule);
    Ty mem_c_fn(const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);
    // Unsafe operations and the permission to reach hardware (unsafety.cpp).
    void unsafe_op(const std::string& what, ast::Pos at);
    void hw_allowed(const std::string& what, ast::Pos at);
    void note_unsafe_call(int64_t i, ast::Pos at);
    void ptr_target(const Ty& t, ast::Pos at);
    std::optional<Ty> mem_generic(const std::string& f, const std::vector<ast::Arg>& args, ast::Pos at,
                                  const std::optional<Ty>& want);
    Ty hw_at(const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);
    Ty ptr_method(const Ty& ptr, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                  const std::optional<Ty>& want);
    std::string package_at(ast::Pos at) const;
    void require_unsafe_allow(ast::Pos at);

    // Tensors (tensor.cpp).
    std::optional<Ty> tensor_elem(const Ty& t) const;
    Ty tensor_of(const Ty& e) const;
    Ty tensor_call(const std::string& n, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& expect);
    Ty elem_fn_body(const ast::Arg& a, const Ty& param, const std::optional<Ty>& want);
    Ty tensor_from_fn(const std::vector<ast::Arg>& args, ast::Pos at);
    Ty tensor_method(const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                     const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
    Ty tensor_convert(const std::string& n, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at);
    Ty tensor_map(const Ty& rt, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at);
    bool float_literal(const ast::Expr& e);
    bool tensor_literal_operand(const Ty& tt, const Ty& ot, const ast::Expr& oe);
    std::optional<Ty> tensor_binary(const std::string& op, bool arith, const Ty& lt, const Ty& rt, ast::Pos at);
    // Methods of the standard regex, process result, window, key and network
    // values (regex_method.cpp, ui.cpp, net.cpp).
    Ty regex_method(const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                    const std::optional<Ty>& expect);
    Ty output_method(const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
    Ty ui_method(const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                 const std::optional<Ty>& expect);
    Ty key_method(const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                  const std::optional<Ty>& expect);
    Ty ui_color(const std::string& module, const std::string& member, ast::Pos at);
    std::optional<Ty> net_method(const ast::Expr& recv, const std::string& type, const std::string& n, ast::Pos at,
                                 const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
    Ty net_fails(const Ty& t) const;
    Ty std_decl_ty(const std::string& name) const;

    // Key functions (keyfn.cpp).
    Ty keyed_call(const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                  const std::vector<ast::Arg>& args);
    void key_param_type(const ast::Arg& a, const std::string& x, const Ty& e);
    void key_not_function(const ast::Arg& a);
    void key_shape_error(const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                         bool acceptable);
    // A local that hides an imported module (shadow.cpp).
    bool hidden_module(const ast::Expr& recv, const std::string& n, ast::Pos at);

    // `mut` arguments of one call that denote the same storage (overlap.cpp).
    void overlapping_mut_args(const Sig& s, const std::vector<ast::Arg>& args, const std::vector<size_t>& slots,
                              const ast::Expr* recv);
    // Tuple elements and `zip` (tuples.cpp).
    std::optional<Ty> tuple_field(const Ty& t, const std::string& name, ast::Pos at);
    Ty zip_call(const std::vector<ast::Arg>& args, ast::Pos at);
    // Calls of the concurrency type names (conc.cpp).
    bool atomic_elem_ok(const Ty& t, ast::Pos at);
    Ty conc_constructor(const std::string& n, const std::vector<ast::TypeRef>* targs, const std::vector<ast::Arg>& args,
                        ast::Pos at, const std::optional<Ty>& expect);
    bool holds_ref(const Ty& t, int64_t depth) const;
    Ty spawn_not_call(ast::Pos at);
    Ty spawn_expr(const ast::Expr& operand, ast::Pos at);
    void atomic_order(const std::string& n, const ast::Arg& arg);
    void group_add(const ast::Expr& v, const Ty& elem);
    Ty conc_method(const std::string& k, const Ty& inner, const std::string& n, ast::Pos at,
                   std::vector<ast::Arg> args);
    void with_stmt(const ast::Stmt::With& w);
    bool group_field_assign(const ast::Expr& target, const Ty& tt);
    // Unique values, `move`, cleanups, `ref` cells and `defer` (ownership.cpp;
    // `ref_expr` in fixtures.cpp). Which parameters of a built-in method of a
    // list or map of unique values take theirs by move; a method that would
    // copy one is reported.
    std::string take_out_help(const ast::Expr& e, const std::string& root);
    void take(const ast::Expr& e, Rule code);
    void consume(const ast::Expr& e, const Ty& t);
    void consume_elems(const std::vector<ast::Expr>& items, const Ty& elem);
    void move_receiver(int64_t f, const ast::Expr& recv);
    std::vector<bool> unique_elem_method(const Ty& rt, const std::string& n, ast::Pos at, int64_t count);
    bool explicit_drop_call(const Ty& rt, const std::string& n, ast::Pos at);
    void check_drop_impls();
    bool writes_through_ref(const ast::Expr& e, bool receiver, int64_t depth);
    Ty ref_expr(const ast::Expr& value, ast::Pos at, const std::optional<Ty>& want);
    void defer_stmt(const ast::Stmt& s, ast::Pos at);
    // Pending locals settled by comparisons and self-reading fills (late_settle.cpp).
    bool pending_none_compare(ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs);
    void settle_from(const ast::Expr& side, const ast::Expr& other);
    void settle_by_operand(const ast::Expr& lhs, const ast::Expr& rhs);
    std::optional<Ty> self_read_guess(const ast::Expr& e, const std::string& n, int64_t depth);
    void settle_self_read(const std::string& n, const Ty& kt, const ast::Expr& index, const ast::Expr& value);
    void settle_open_brace(const std::string& n, const ast::Expr& index, const ast::Expr& value);
    // Capabilities reached beyond a package's grant (grants.cpp).
    std::vector<Diag> check_grants() const;
    // Functions declared `never` and `else` fallbacks that return (never.cpp).
    void never_falls_through(const ast::FnDecl& f, const std::vector<ast::Stmt>& body);
    bool never_return(const ast::OptBox<ast::Expr>& value, ast::Pos at);
    // `select` (conc_select.cpp).
    Ty select_channel(const ast::Expr& ch, const std::string& what);
    Ty select_stmt(const std::vector<ast::SelectArm>& arms, ast::Pos at);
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

    // The hooks of the later checks: members, patterns, `?`, `else`,
    // function literals and moves type their parts and answer what the
    // declarations say, or `Unknown` (calls.cpp).
    Ty match_expr(const ast::Expr::Match& m, const std::optional<Ty>& want, bool need);
    Ty try_expr(const ast::Expr::Try& t);
    Ty or_else(const ast::Expr::OrElse& o, const std::optional<Ty>& want);
    Ty closure(const ast::Expr::Closure& c, const std::optional<Ty>& want);
    std::vector<Diag> check_moves();

    // `match` and its patterns (patterns.cpp, nested.cpp, exhaust.cpp,
    // tuple_patterns.cpp, errmatch.cpp).
    int64_t error_count() const;
    bool allows_catch_all() const;
    void catch_all_warning(const std::vector<std::string>& open, ast::Pos at);
    std::vector<Ty> variant_fields(const Ty& e, int64_t v) const;
    std::vector<Ty> struct_fields(const Ty& s) const;
    std::vector<Binding> pattern(int64_t e, const std::vector<Ty>& args, const ast::Pattern& p, Cov& cov);
    std::vector<Binding> variant_pattern(const Ty& et, const ast::Pattern::Variant& x, Cov& cov);
    void no_variant(const ast::EnumDecl& en, const std::string& n, ast::Pos at);
    void field_count(const ast::Variant& decl, int64_t given, ast::Pos at);
    void literal_pattern(const Ty& t, const ast::Pattern& p, Cov& cov);
    void range_pattern(const Ty& t, const ast::Literal& lo, const ast::Literal& hi, bool inclusive, ast::Pos at,
                       bool covered);
    void missing_arms(const std::vector<ast::Arm>& arms, ast::Pos at, const std::string& message,
                      const std::string& help, const std::vector<std::string>& cases);
    Ty with_nones(const Agree& a, Ty t, const std::string& what);
    std::vector<Binding> nest_arm(const Ty& st, const ast::Arm& arm, NestState& ns);
    void nest_wild_warn(const Ty& st, const NestState& ns, ast::Pos at);
    std::optional<int64_t> top_variant(const Ty& st, const ast::Pattern& p) const;
    NCov npat(const Ty& t, const ast::Pattern& p, std::vector<Binding>& out);
    Ty narrowed_ty(const Ty& declared, ast::Pos at, const std::optional<Ty>& want) const;
    void nbind(const Ty& t, const std::string& name, ast::Pos at, std::vector<Binding>& out);
    bool lone_name_binds(const Ty& t, const ast::Pattern::Variant& v) const;
    NCov nvariant(const Ty& t, const ast::OptBox<std::string>& qualifier, const std::string& name, ast::Pos at,
                  const SubPats& s, std::vector<Binding>& out);
    NCov nstruct(const Ty& t, const std::string& name, ast::Pos at, const SubPats& s, std::vector<Binding>& out);
    std::vector<NCov> by_label(const std::vector<std::string>& names, const std::vector<Ty>& types,
                               const std::vector<std::string>& labels, const std::vector<ast::Pattern>& fields,
                               const std::string& what, std::vector<Binding>& out);
    std::optional<std::vector<std::string>> ctors(const Ty& t) const;
    bool complete(const Ty& t, const std::vector<std::string>& keys) const;
    std::vector<Ty> ctor_types(const Ty& t, const std::string& key) const;
    bool np_useful(const std::vector<NRow>& rows, const NRow& q, const std::vector<Ty>& types);
    std::vector<std::vector<std::string>> np_missing(const std::vector<NRow>& rows, const std::vector<Ty>& types,
                                                     size_t max);
    std::string ctor_text(const Ty& t, const std::string& key, const std::vector<std::string>& args) const;
    void nest_missing(const Ty& st, const NestState& ns, const std::vector<ast::Arm>& arms, ast::Pos at);
    // Error sets, `?` and `else` parts (errsets.cpp, try_op.cpp, elseop.cpp).
    std::vector<Ty> add_errors(const Ty& want, const std::vector<Ty>& found);
    std::vector<std::string> type_names_sorted(const std::vector<Ty>& ts) const;
    // A fallback, or the end of an `else` block, that calls something that
    // returns no value (elseop.cpp).
    bool else_no_value(const ast::Expr& fallback, const Ty& t, const Ty& want);
    bool else_block_returns(const std::vector<ast::Stmt>& body, const Ty& t, const Ty& want, ast::Pos at);
    void note_error_flow(ast::Pos at, const std::string& kind, const std::string& form, const ast::Expr* e,
                         const std::vector<Ty>& errs, bool with_context);
    std::optional<std::string> widened_errors(const std::vector<Ty>& errs) const;
    bool alias_used(const std::string& name, ast::Pos at) const;
    std::optional<SigFix> signature_fix(const std::vector<Ty>& errs) const;
    void signature_fix_last(const std::vector<Ty>& errs);
    void try_fix_at(const Ty& t, ast::Pos at);
    bool fails_with_fail(const Ty& ret) const;
    bool fails_with_text(const Ty& ret) const;
    Ty else_value(const ast::Expr& value, const ast::Else* otherwise);
    Ty else_part(const Ty& vt, const ast::Expr& value, const ast::Else& otherwise);
    void else_operator(const ast::Expr& value, const ast::Expr& fallback);
    void valued_else_error(const ast::Expr& value, const Ty& vt, const std::string& what);
    void handle(const ast::Expr& value, const ast::Else& otherwise);

    // Generators and user iterators (gen.cpp).
    std::optional<Ty> seq_elem(const Ty& t) const;
    std::optional<Ty> gen_start(const ast::FnDecl& f, const Ty& ret);
    void gen_rules(const std::vector<ast::Stmt>& stmts, const std::string& within);
    void gen_rules_expr(const ast::Expr& e, const std::string& within);
    Ty yield_call(const std::vector<ast::Arg>& args, ast::Pos at);
    bool gen_return(const ast::OptBox<ast::Expr>& value);
    Ty iter_next(const Ty& t, ast::Pos at, const ast::Expr& iter);

    // Tuples (tuples.cpp).
    Ty tuple_lit(const std::vector<ast::Expr>& items, const std::optional<Ty>& expect);
    void let_tuple(const std::vector<ast::Binder>& names, const ast::Expr& value, ast::Pos at);
    void unpack_clause(const std::vector<ast::Binder>& unpack, const Ty& elem, ast::Pos at);
    std::vector<Binding> tuple_arm(const std::vector<Ty>& elems, const ast::Pattern& p, Cov& cov);
    std::vector<Binding> elem_pattern(const Ty& t, const ast::Pattern& p, bool& covers);
    Ty union_match(const ast::Expr& scrutinee, const std::vector<Ty>& members, const std::vector<ast::Arm>& arms,
                   ast::Pos at, const std::optional<Ty>& want, bool need);
    std::optional<Ty> member_arm(const std::vector<Ty>& members, const ast::Pattern& p, UnionState& u, bool& cell,
                                 std::vector<Binding>& binds);
    int64_t member_named(const std::vector<Ty>& members, const std::string& n) const;
    void not_member(const std::vector<Ty>& members, const std::string& full, ast::Pos at);
    // Impl collection and the implementation test (traits.cpp).
    void collect_impls();
    std::vector<int64_t> owner_params(const std::vector<int64_t>& declared, const ast::Owner& owner);
    bool implements(const Ty& t, int64_t tr) const;
    bool implements_in(const Ty& t, int64_t tr, std::vector<std::string>& seen) const;
    bool impl_applies(int64_t i, const Ty& t, const std::string& con, std::vector<std::string>& seen) const;
    bool auto_derives(const Ty& t, const std::string& con, int64_t tr, std::vector<std::string>& seen) const;
    bool custom_eq(const Ty& t) const;
    bool custom_eq_con(const Ty& t) const;
    std::vector<Ty> field_types_of(const Ty& t) const;
    bool provides(int64_t b, int64_t tr) const;
    bool is_to_json(int64_t tr) const;
    std::optional<int64_t> prelude_trait(const std::string& name) const;
    // Impls held against their traits (impls.cpp), derived impls (derived.cpp).
    void check_impls();
    std::string sig_text(int64_t f, const Sig& sig) const;
    std::optional<std::string> how_to_implement(const Ty& t, int64_t tr) const;
    std::string impl_help(const Ty& t, int64_t tr) const;
    bool callable_through_any(int64_t tr, int64_t f) const;
    bool whole_trait_through_any(int64_t tr) const;
    void check_derived(int64_t i, int64_t tr, const Ty& target);
    void check_hash_uses(const ast::ImplDecl& imp, const Ty& target);
    std::string hash_cause(const Ty& t) const;
    std::string hash_cause_of_parts(const Ty& t) const;
    // The walk of both, with the structs and enums being explained on its path.
    std::string hash_cause_in(const Ty& t, std::vector<std::string>& explaining) const;
    std::string hash_parts_in(const Ty& t, std::vector<std::string>& explaining) const;
    // Operators through the prelude's operator traits (optrait.cpp).
    std::optional<Ty> op_trait_result(ast::BinOp op, const Ty& t) const;
    std::optional<Ty> neg_trait_result(const Ty& t) const;

    // Distinct types (distinct.cpp).
    std::optional<Ty> distinct_base(const Ty& t) const;
    bool has_distinct() const;
    Ty distinct_literal(int64_t s, const std::vector<ast::Arg>& args, ast::Pos at);
    std::optional<Ty> distinct_unwrap(const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at);
    bool distinct_field(const Ty& t, const std::string& n, ast::Pos at);
    bool distinct_no_method(const Ty& t, const std::string& n, ast::Pos at);
    std::optional<Ty> distinct_arith(ast::BinOp op, const Ty& t, ast::Pos at);
    std::optional<std::string> distinct_mix(const Ty& lt, const Ty& rt) const;
    std::optional<Ty> distinct_unary(bool is_neg, const Ty& t) const;
    std::optional<Ty> distinct_assoc(const TypeDef& d, const std::string& n, ast::Pos at,
                                     const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
    void check_distinct_decls();
    // Places that overlap (overlap.cpp).
    bool certainly_overlap(const ast::Expr& a, const ast::Expr& b) const;
    bool may_overlap(const ast::Expr& a, const ast::Expr& b) const;
    std::optional<ast::Pos> overlapping_use(const ast::Expr& target, const std::vector<ast::Stmt>& body);
    std::optional<ast::Pos> overlap_in_stmt(const ast::Expr& target, const ast::Stmt& s);
    std::optional<ast::Pos> overlap_in_expr(const ast::Expr& target, const ast::Expr& e);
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
    // The operations of field-less enums and enum values written as text (enumref.cpp).
    bool fieldless(int64_t e) const;
    std::optional<Ty> enum_static(int64_t e, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
    std::optional<Ty> enum_name_method(const Ty& t, const std::string& n, ast::Pos at,
                                       const std::vector<ast::Arg>& args);
    std::optional<std::string> variant_for_text(int64_t e, const std::string& s) const;
    void enum_text_diag(int64_t e, const std::string& s, ast::Pos at, const std::string& what);
    bool enum_text_operand(ast::BinOp op, const Ty& t, const ast::Expr& other);

    // Methods found through traits and impls (traitcall.cpp).
    std::vector<Cand> candidates(const Ty& rt, const std::string& name) const;
    std::optional<Ty> candidate_call(const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                                     const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    Ty trait_call(int64_t tr, const Ty& rt, const ast::Expr& recv, const std::string& name, ast::Pos at,
                  const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
    void record_impl_target(ast::Pos at, int64_t impl, int64_t tr, const std::string& name);
    Ty qualified(int64_t tr, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args);
    std::optional<Ty> builtin_assoc_call(const Ty& ty, const std::string& n, ast::Pos at,
                                         const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);

    // Failure with text (textfail.cpp: recorders; textfix.cpp: the fixes
    // of one function and their settling across the program).
    void note_text_return(const ast::Expr& value, const Ty& vt);
    void note_else_text(const Ty& t);
    void note_handle_text(int64_t j, const ast::Expr& value, const ast::Else& otherwise);
    void note_stmt_try(const ast::Expr& x, bool tail);
    void note_try_use(const Ty& t, ast::Pos at);
    void note_tail_tries(const std::vector<ast::Stmt>& body);
    std::optional<int64_t> inferred_text_set(const Ty& t) const;
    bool own_fail() const;
    bool is_prelude_fail(const Ty& t) const;
    void attach_str_str_fix(int64_t j, const std::vector<ast::Stmt>& body, const Ty& bt);
    void bare_bang_text(const ast::FnDecl& f);
    bool text_tail(const std::vector<ast::Stmt>& body, const Ty& bt);
    void note_text_tail_if(const std::vector<ast::Stmt>& body);
    bool no_result_text(const ast::FnDecl& f, const Ty& rt, const std::vector<ast::Stmt>& body, const Ty& bt,
                        size_t before);
    void str_tail_fixes(const std::vector<ast::Stmt>& body);
    void str_branch_fixes(const std::vector<ast::Stmt>& body, int64_t line);
    std::optional<std::vector<int64_t>> tail_try_shape(const std::vector<ast::Stmt>& body) const;
    std::optional<std::vector<fix::Edit>> no_result_edits(const ast::TypeRef& r, const Ty& n) const;
    void attach_text_fixes();
    void revert_shaped();
    std::vector<int64_t> settle_try_uses(const std::set<int64_t>& as_values) const;
    bool text_errors_only(int64_t j) const;
    // Fixes of `else` parts (elsefix.cpp).
    void unused_value_help(const ast::Expr& v, const Ty& ok, const ast::Else& o);
    void discard_fallback_fix(const Ty& vt, const ast::Else& o, size_t before);
    void text_fallback_fix(const ast::Expr& d, const Ty& dt, const Ty& want);
    bool else_fits(const Ty& ok, const ast::Else& o);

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

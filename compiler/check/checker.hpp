#pragma once
// The checker's state and its entry points. One Checker is built per check
// and mutated in place by every step; nothing survives between checks.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/limits.hpp"
#include "ast/narrow.hpp"
#include "ast/program.hpp"
#include "check/core/decls.hpp"
#include "check/core/fn_state.hpp"
#include "check/core/inputs.hpp"
#include "check/core/records.hpp"
#include "check/core/reports.hpp"
#include "check/diag.hpp"
#include "check/errors/text_fail.hpp"
#include "check/ty.hpp"
#include "host/members.hpp"
#include "host/near.hpp"
#include "host/omap.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Nesting bounds of the walks: the parser's own (a program read from JSON
// may nest deeper than any parsed one, and then ends in a gap instead of a
// stack overflow).
using ast::BLOCK_DEPTH_LIMIT;
using ast::CHAIN_LIMIT;
using ast::EXPR_DEPTH_LIMIT;
using ast::TYPE_DEPTH_LIMIT;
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
    std::vector<std::string> names;  // empty when the row names no parameter
};

// The short name of what a call expression calls, or "".
std::string callee_name(const ast::Expr& e);
// The function a callee expression names, plainly or with type arguments;
// null for any other callee.
const std::string* named_callee(const ast::Expr& callee);
// The local a place (a name, or a field or element of one) starts from.
const ast::Expr::Name* place_root(const ast::Expr& e, int64_t guard = 0);
// Whether a place goes through a slice (`xs[1..]`, `xs[..2][0].f`).
bool holds_slice(const ast::Expr& e, int64_t guard = 0);

// A method a call's name may denote on its receiver: a built-in one, the
// type's own (`index` its function) or a trait's (`index` the trait).
struct Cand {
    enum class Kind : uint8_t { CBuiltin = 0, CInherent = 1, CTrait = 2 };
    Kind kind = Kind::CBuiltin;
    int64_t index = 0;
};

struct EffectsMemo;
struct ParContext;

// The core of a check: its state, each part a record of its own header,
// and the operations every topic needs. A topic's operations are free
// functions declared in the topic's header (`stdlib/tensor.hpp`), not here.
struct Checker : Inputs, Decls, Reports, FnState, BodyRecords, Sites, TextFailState {
    // The body facts and inferred effects the whole-program rules share,
    // made at the first rule that asks (after every body is checked).
    mutable std::shared_ptr<EffectsMemo> effects_memo;
    mutable std::shared_ptr<ParContext> par_memo;
    // The expressions `expr` is inside, outermost first: a fix that turns
    // a call into an operator asks what holds the call.
    std::vector<const ast::Expr*> expr_path;
    // The target of the assignment being checked, while it is typed: a fix
    // of the target must leave a place to assign.
    const ast::Expr* assign_target = nullptr;
    // The iterable of the `for` header being checked, while it is typed: a
    // range is a value nowhere else.
    const ast::Expr* for_iterable = nullptr;
    // The iterable of a `for a, b in xs` loop while its first statement
    // takes the element apart: Go's index and element have a certain fix.
    const ast::Expr* unpacked_iterable = nullptr;
    // Whether the last `for` header typed iterated a list.
    bool iterated_list = false;

    // Diagnostic helpers.
    void push(Diag d) { diags.push_back(std::move(d)); }
    void err(Rule r, ast::Pos at, std::string message);
    void err_help(Rule r, ast::Pos at, std::string message, std::string help);
    void warn_help(Rule r, ast::Pos at, std::string message, std::string help);
    Ty gap(const std::string& what);
    std::optional<Local> local(const std::string& name) const;
    void push_local(const Local& l);
    int64_t add_tparam(const std::string& name, std::vector<int64_t> bounds);

    // Bodies, types and expressions: what every topic checks its parts with.
    Ty block(const std::vector<ast::Stmt>& body, bool as_value);
    Ty stmt(const ast::Stmt& s, bool last, bool as_value);
    Ty resolve_type(const ast::TypeRef& t);
    std::string ty_name(const Ty& t) const;
    std::string show(const Ty& t) const;
    bool accepts(const Ty& want, const Ty& got);
    void type_mismatch(Rule code, ast::Pos at, const Ty& want, const Ty& got);
    bool unhandled_failure(const Ty& t, ast::Pos at);
    // The same for the receiver of `.name` or `[`, whose `?` goes right
    // before the symbol at `after` rather than after the whole chain.
    bool unhandled_receiver(const Ty& t, ast::Pos at, ast::Pos after);
    Ty expr(const ast::Expr& e, const std::optional<Ty>& want = std::nullopt);
    Ty expect(const ast::Expr& e, const Ty& want, Rule code);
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
// A type refused for its prelude name: the reports of its uses, which now
// reach the prelude's type or trait, go with it.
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
bool has_param(const Ty& t);
bool is_fn_ty(const Ty& t);
bool c_callback_ty(const Ty& t);
bool rename_keeps_meaning(const std::string& name, int64_t argc);
bool is_entry_read(const ast::Expr& value, bool has_else);
bool target_only_roots(const ast::Expr& target, const std::string& root, int64_t guard = 0);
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
// Tools offered to attached agents (tools.cpp).
std::string tool_problem(const ast::FnDecl& f, const ast::Program& p);
int64_t pos_key(ast::Pos p);
// A close candidate for a misspelt name, or none, and the distance it
// counts (host/near.hpp).
using text::edit_distance;
using text::suggest;
std::string list_names(const std::vector<std::string>& names);
std::string plural(int64_t n, const std::string& word);
bool is_builtin_type_name(const std::string& name);
const std::vector<std::string>& PRELUDE_TYPE_NAMES();
const std::vector<std::string>& PRELUDE_ASSOC_FNS();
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
    std::vector<ast::Pos> int_divisions;  // as BodyRecords keeps them
    std::vector<ast::Pos> int_remainders;
    // Where a method name that two of a type's sources give it is called
    // through a trait, and that trait's index (Sites::trait_picks).
    std::vector<std::pair<ast::Pos, int64_t>> trait_picks;
    std::vector<ast::Pos> text_raises;  // Sites::text_raises
    // Where a field of a record is read, by its name's position, and the
    // record's name; "" where reads of several records share the position.
    std::vector<std::pair<ast::Pos, std::string>> field_owners;
};

struct Analysis : BodyRecords {
    Checked checked;
    // With facts: the inferred effect names of each function, by index, and
    // the sorted error names of each program function that can fail.
    std::vector<std::vector<std::string>> effects;
    std::map<int64_t, std::vector<std::string>> error_sets;

    // Defined once in core/checker.cpp, not inline in every file that keeps one.
    ZYL_COPY_MEMBERS(Analysis)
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

// With show_gaps (the command's settings, never the environment), each gap
// met is named on standard error.
Checker new_checker(const ast::Program& program, bool show_gaps);
Checker checked_fns(const ast::Program& program, bool facts, const std::vector<std::string>& deny, bool show_gaps);
struct ParSites;
// With sites, also what the build's parallel-loop verdicts need, taken from
// the same checking (parallel_sites_of).
Analysis analyze_denying(const ast::Program& program, bool facts, const std::vector<std::string>& deny,
                         bool show_gaps, ParSites* sites = nullptr);
Analysis analyze(const ast::Program& program, bool facts, bool show_gaps);
Checked analyze_dump(const ast::Program& program, bool show_gaps);
// How many whole-program checks this process has begun: a build makes one.
int64_t check_count();

}  // namespace zyl::check

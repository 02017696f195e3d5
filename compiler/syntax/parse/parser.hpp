#pragma once
// The parser: a recursive descent over the token list of one file. Every
// reader is a method of Parser and returns an optional result; none means
// the reader has added exactly one diagnostic (or handed a keyword to the
// keyword-as-name report). Only the statement layer, the top level and the
// recovering wrappers skip tokens.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ast/limits.hpp"
#include "ast/lines.hpp"
#include "ast/program.hpp"
#include "host/omap.hpp"
#include "syntax/diag.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/scratch.hpp"
#include "syntax/parse/token_list.hpp"
#include "host/members.hpp"

namespace zyl::syntax {

using Expr = ast::Expr;
using Stmt = ast::Stmt;
using OptExpr = std::optional<ast::Expr>;
using OptStmt = std::optional<ast::Stmt>;
using Stmts = std::vector<ast::Stmt>;
using Edits = std::vector<fix::Edit>;

// A statement built in the optional that hands it on: `Stmt{T{...}}`
// moves the record into the statement and the statement into the optional,
// and a statement holds whole expressions.
template <class T, class... A>
OptStmt stmt_in_place(A&&... a) {
    OptStmt s(std::in_place);
    s->v.template emplace<T>(std::forward<A>(a)...);
    return s;
}

// One enclosing loop; innermost last.
struct LoopLabel {
    std::string label;  // "" for an unlabelled loop
    ast::Pos pos;       // of `for`/`while`, or of `par`
    bool par = false;
};

struct Parsed {
    ast::Program prog;
    std::vector<Diag> diags;
    std::set<std::string> generic_types;  // the names the parse read as generic types

    ZYL_COPY_MEMBERS(Parsed)
};

// The result of a function body reader.
struct FnBody {
    std::optional<Stmts> body;
    std::vector<ast::Contract> contracts;
};

// One variant's message entry, for the generated display code of error types.
struct MessageEntry {
    std::string name;
    std::vector<std::string> fields;
    std::optional<Token> message;
};

// What the block-header habit check answers.
enum class HeaderTail : uint8_t { Colon = 0, Reported = 1, Nothing = 2 };

// The parser and its callers name the limits from here.
using ast::BLOCK_DEPTH_LIMIT;
using ast::CHAIN_LIMIT;
using ast::EXPR_DEPTH_LIMIT;
using ast::HOLE_TOTAL_LIMIT;
using ast::PATTERN_DEPTH_LIMIT;
using ast::TYPE_DEPTH_LIMIT;

// The count of chain links above and below the point being parsed. A loop
// builds its node over parts already parsed (the left operand, earlier right
// operands), so after each part the count rises to the deepest point that
// part reached; the count then bounds the depth of the tree. When the level
// returns, the count is put back and the deepest point is passed outward.
struct ChainScope {
    int64_t& n;
    int64_t& peak;
    int64_t saved = n;
    int64_t saved_peak = peak;
    ChainScope(int64_t& count, int64_t& deepest) : n(count), peak(deepest) { peak = n; }
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;
    // After a part: continue from the deepest point it reached.
    void joined() { n = peak; }
    ~ChainScope() {
        n = saved;
        if (saved_peak > peak) peak = saved_peak;
    }
};

// A set of names whose copies share one table until one of them changes: the
// parser of each string hole starts with the file's sets.
class NameSet {
public:
    NameSet() = default;
    NameSet(std::set<std::string> names) : names_(std::make_shared<std::set<std::string>>(std::move(names))) {}
    size_t count(const std::string& name) const { return names_ ? names_->count(name) : 0; }
    void insert(const std::string& name) {
        if (!names_) names_ = std::make_shared<std::set<std::string>>();
        else if (names_.use_count() > 1) names_ = std::make_shared<std::set<std::string>>(*names_);
        names_->insert(name);
    }

private:
    std::shared_ptr<std::set<std::string>> names_;
};

// One level deeper for the lifetime of the value: a reader that returns its
// inner reader's result directly has it built in its caller's place.
struct Nested {
    int64_t& depth;
    explicit Nested(int64_t& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
};

// The help of a three-clause loop whose body changes what its condition reads.
extern const char* const kChangedLoopHelp;

class Parser {
public:
    // State, in the order of the record.
    TokenList tokens;
    int64_t i = 0;
    std::vector<Diag> diags;
    bool in_hole = false;
    // The `?` after an `any Trait` type, which has no optional form: the
    // report made there says so.
    ast::Pos any_question{0, 0};
    NameSet module_names;
    std::set<int64_t> public_lines;
    std::vector<ast::Pos> asks;
    std::vector<ast::Pos> else_ops;
    NameSet generic_types;
    bool in_ensures = false;
    Stmts queued;
    std::vector<ast::Old> olds;
    std::vector<ast::FnDecl> fns;
    std::vector<ast::StructDecl> structs;
    std::vector<ast::EnumDecl> enums;
    std::vector<ast::TraitDecl> traits;
    std::vector<ast::ImplDecl> impls;
    std::vector<ast::ConstDecl> consts;
    std::vector<ast::Use> uses;
    std::string current_struct;
    // The result type of the function whose body is being read, and whether
    // one is: `return a, b` is a tuple only where the result may be one.
    const ast::TypeRef* body_result = nullptr;
    bool in_body = false;
    std::vector<LoopLabel> loops;
    NameSet kw_names;
    int64_t nest = 0;
    // Not part of the record: the depth of types and blocks being read.
    int64_t type_nest = 0;
    int64_t block_nest = 0;
    int64_t pattern_nest = 0;
    // The expression depth of the parsers around an interpolation hole.
    int64_t hole_base = 0;
    int64_t chain = 0;
    // The deepest chain count reached inside the innermost open ChainScope.
    int64_t chain_peak = 0;
    // An operand read ahead by `or_expr` that an operator follows: the
    // levels below it then run as usual, and `postfix` at token
    // `ahead_at` hands it out, with the cursor and chain peak it left.
    OptExpr ahead;
    int64_t ahead_at = -1;
    // The token at which `expression_plain_inner` found a lone operand's
    // start, for the `or_expr` it calls at once.
    int64_t lone_at = -1;
    int64_t ahead_end = 0;
    int64_t ahead_peak = 0;
    // Reused buffers of the lists being built.
    ScratchPool<ast::Stmt> stmt_pool;
    ScratchPool<ast::Arg> arg_pool;
    ScratchPool<ast::Expr> item_pool;
    // The traits the list declares (`trait Name`) and those of them with type
    // parameters, gathered when an error first asks: a scan per error would
    // make a file with many of them quadratic. Until then the tokens
    // released leave theirs in `released_traits`.
    using TraitNames = std::pair<std::set<std::string>, std::set<std::string>>;
    mutable std::optional<TraitNames> declared_traits;
    TraitNames released_traits;

    explicit Parser(std::vector<Token> toks);

    // Cursor.
    // The cursor reads are inline, forced so: the readers ask them for every
    // token, and GCC leaves them out of line in the large batch units.
    [[gnu::always_inline]] const Tok& peek() const {
        size_t k = static_cast<size_t>(i);
        return k < tokens.size() ? tokens[k].tok : tokens.back().tok;
    }
    [[gnu::always_inline]] const Tok& peek_at(int64_t n) const {
        size_t k = static_cast<size_t>(i + n);
        return k < tokens.size() ? tokens[k].tok : tokens.back().tok;
    }
    const std::string& tag_at(int64_t n) const;
    // The token's text if it is a symbol (a keyword), else the empty text.
    const std::string& sym_at(int64_t n) const {
        const Tok& t = peek_at(n);
        return t.tag == TokTag::Sym ? t.text.str() : TokText().str();
    }
    const std::string& kw_at(int64_t n) const {
        const Tok& t = peek_at(n);
        return t.tag == TokTag::Kw ? t.text.str() : TokText().str();
    }
    ast::Pos here() const { return tok_pos(i); }
    TokTag tag_at_index(int64_t k) const {
        return k >= 0 && k < static_cast<int64_t>(tokens.size()) ? tokens[static_cast<size_t>(k)].tok.tag
                                                                 : TokTag::Eof;
    }
    ast::Pos tok_pos(int64_t k) const {
        if (k >= 0 && k < static_cast<int64_t>(tokens.size())) return tokens[static_cast<size_t>(k)].pos;
        return tokens.back().pos;
    }
    const Token& bump() {
        const Token& t = tokens[static_cast<size_t>(i)];
        if (t.tok.tag != TokTag::Eof) i++;
        return t;
    }
    bool at_newline() const { return tag() == TokTag::Newline; }
    bool eat_newline() { return eat_tag(TokTag::Newline); }
    bool eat_indent() { return eat_tag(TokTag::Indent); }
    bool eat_dedent() { return eat_tag(TokTag::Dedent); }
    bool eat_tag(TokTag t) {
        if (tag() != t) return false;
        i++;
        return true;
    }
    bool at_text(TokTag tag, std::string_view s) const {
        const Tok& t = peek();
        return t.tag == tag && std::string_view(t.text.str()) == s;
    }
    bool eat_text(TokTag tag, std::string_view s) {
        if (!at_text(tag, s)) return false;
        i++;
        return true;
    }
    // TokText::word_of a literal, spelt out so that it folds to a constant.
    template <size_t N>
    [[gnu::always_inline]] static uint64_t lit_word(const char (&s)[N]) {
        constexpr size_t n = N - 1;
        uint64_t w = n < 255 ? n : 255;
        auto b = [&](size_t k) { return k < n ? uint64_t(static_cast<unsigned char>(s[k < n ? k : 0])) << (8 * (k + 1)) : 0; };
        return w | b(0) | b(1) | b(2) | b(3) | b(4) | b(5) | b(6);
    }
    // A literal's length is known here, so the test inlines to a few
    // compares: the readers try several symbols at every token. The text's
    // word holds the whole of a short literal; a longer one is compared
    // whole once its first bytes agree.
    template <size_t N>
    [[gnu::always_inline]] static bool text_is(const Tok& t, TokTag tag, const char (&s)[N]) {
        if (t.tag != tag) return false;
        if (t.text.word() != lit_word(s)) return false;
        if constexpr (N - 1 <= 7) {
            return true;
        } else {
            const std::string& x = t.text.str();
            return x.size() == N - 1 && std::char_traits<char>::compare(x.data(), s, N - 1) == 0;
        }
    }
    template <size_t N>
    [[gnu::always_inline]] bool at_text(TokTag tag, const char (&s)[N]) const {
        return text_is(peek(), tag, s);
    }
    // sym_at(n) == s and kw_at(n) == s, tested the same way.
    template <size_t N>
    [[gnu::always_inline]] bool sym_at_is(int64_t n, const char (&s)[N]) const {
        return text_is(peek_at(n), TokTag::Sym, s);
    }
    template <size_t N>
    [[gnu::always_inline]] bool kw_at_is(int64_t n, const char (&s)[N]) const {
        return text_is(peek_at(n), TokTag::Kw, s);
    }
    template <size_t N>
    [[gnu::always_inline]] bool eat_text(TokTag tag, const char (&s)[N]) {
        if (!at_text(tag, s)) return false;
        i++;
        return true;
    }
    bool at_sym(std::string_view s) const { return at_text(TokTag::Sym, s); }
    bool eat_sym(std::string_view s) { return eat_text(TokTag::Sym, s); }
    bool at_kw(std::string_view w) const { return at_text(TokTag::Kw, w); }
    bool eat_kw(std::string_view w) { return eat_text(TokTag::Kw, w); }
    template <size_t N>
    [[gnu::always_inline]] bool at_sym(const char (&s)[N]) const { return at_text(TokTag::Sym, s); }
    template <size_t N>
    [[gnu::always_inline]] bool eat_sym(const char (&s)[N]) { return eat_text(TokTag::Sym, s); }
    template <size_t N>
    [[gnu::always_inline]] bool at_kw(const char (&s)[N]) const { return at_text(TokTag::Kw, s); }
    template <size_t N>
    [[gnu::always_inline]] bool eat_kw(const char (&s)[N]) { return eat_text(TokTag::Kw, s); }
    bool expect_sym(std::string_view s, std::string_view what, const std::string& rule);
    template <size_t N>
    bool expect_sym(const char (&s)[N], std::string_view what, const std::string& rule) {
        if (eat_sym(s)) return true;
        unexpected(what, rule);
        return false;
    }
    std::optional<std::string> ident() const;
    bool after_block() const;
    bool adjacent(int64_t k) const;
    bool line_ends_at(int64_t k) const;
    std::optional<ast::Pos> tok_end(int64_t k) const;
    bool attached_before(ast::Pos p) const;
    ast::Pos next_on_line() const;
    ast::Pos after_on_line(int64_t n) const;
    fix::Edit drop_separator() const;
    [[gnu::always_inline]] TokTag tag() const { return peek().tag; }
    [[gnu::always_inline]] TokTag tag_of(int64_t n) const { return peek_at(n).tag; }

    // Reports.
    void add_error(const std::string& rule, ast::Pos pos, std::string message, std::string help = "",
                   std::string fix_title = "");
    void attach(std::string title, Edits edits);
    void error_fix(const std::string& rule, ast::Pos pos, std::string message, std::string help, std::string title,
                   Edits edits);
    void logical_operands(ast::Pos at, const Expr& left, const Expr& right, bool or_);
    bool elvis(int64_t q);
    void unexpected(std::string_view what, const std::string& rule);
    // `foreach (x in xs)`: reported as a loop header with its `for` fix.
    bool foreach_header(int64_t vstart, ast::Pos in_at, int64_t name = -1);  // name: the loop name after C#'s `var`
    std::string found_text(const Tok& t) const;
    void unexpected_indent();
    void intmin_error(ast::Pos pos);
    void range_pattern_error(ast::Pos pos);
    void return_list(ast::Pos first);

    // Top level.
    void top_level();
    // Gives up the tokens of the lines before the declaration at the cursor.
    void release_behind();
    void use_decl();
    void export_function();
    void impl_decl();
    void distinct_decl();
    void const_keyword(const std::string& w);

    // Types.
    std::optional<ast::TypeRef> type_ref(std::string_view expected, const std::string& rule);
    std::optional<ast::TypeRef> optional_type(std::string_view expected, const std::string& rule);
    std::optional<ast::TypeRef> named_type(std::string_view expected, const std::string& rule);
    // The error types after `!`, separated by `|`; the first one missing
    // reports under `first_rule`.
    std::optional<std::vector<ast::TypeRef>> error_types(const std::string& first_rule);
    std::optional<std::vector<ast::TypeRef>> type_args();
    std::optional<ast::TypeRef> type_arg(const std::string& rule);
    bool type_too_deep();

    // Structs, enums, distinct types.
    std::optional<ast::StructDecl> struct_decl(bool is_error);
    std::optional<ast::EnumDecl> enum_decl(bool is_error);
    std::optional<ast::Variant> variant(bool is_error, std::vector<MessageEntry>& messages);
    std::optional<ast::Field> field_decl(const std::string& rule);
    bool members_open(const std::string& rule, std::string_view what);
    void member_end();
    void member_end_failed();
    void distinct_without_eq(const std::string& name);

    // Recovery, names, blocks.
    void skip_statement();
    void skip_block();
    std::optional<ast::Ident> take_name(std::string_view what, const std::string& rule);
    std::optional<ast::Ident> member_name(std::string_view what, const std::string& rule);
    std::optional<ast::Ident> fn_name(bool member);
    std::optional<std::string> kw_name_at(int64_t n) const;
    std::optional<ast::Ident> dotted_name(std::string_view what, const std::string& rule);
    std::optional<Stmts> block(std::string_view after, const std::string& rule);
    Stmts block_rest();

    // Generic parameters.
    std::optional<std::vector<ast::GenericParam>> generic_params();

    // Traits, impls, uses.
    void trait_decl();
    bool for_on_line(int64_t k) const;
    std::vector<int64_t> fn_block(const ast::Within& within, std::string_view after);
    bool trait_declared(const std::string& name) const;
    // Adds the trait declared at token k, if one is, to `out`.
    void trait_at(size_t k, TraitNames& out) const;
    // Whether an enum of the file (named `head`, any when empty) has a
    // variant `name` with fields: the enums parsed so far, then the tokens
    // still held after the cursor.
    bool variant_with_data(const std::string& head, const std::string& name) const;
    bool generic_trait_declared(const std::string& name) const;
    bool uses_next() const;
    std::vector<ast::Ident> hash_uses();

    // Keywords used as names.
    void keyword_as_name(int64_t k);
    std::vector<int64_t> keyword_names_declared(int64_t j) const;
    bool used_later(int64_t k, const std::string& word) const;
    Edits rename_edits(int64_t k, const std::string& word, const std::string& better) const;
    // Whether the keyword `word` stands anywhere in the file but at k (after a `.` it is a member).
    bool used_elsewhere(int64_t k, const std::string& word) const;

    // Functions.
    std::optional<ast::FnDecl> function_inner(const ast::Within& within);
    std::optional<ast::FnDecl> function(const ast::Within& within);
    std::optional<ast::FnDecl> attributed_function(const ast::Within& within = ast::Within{ast::Within::TopLevel{}});
    // Token n starts a function after its visibility: `fn`, `unsafe fn` or `extern`.
    bool fn_word_at(int64_t n) const {
        return kw_at_is(n, "fn") || (kw_at_is(n, "unsafe") && kw_at_is(n + 1, "fn")) || kw_at_is(n, "extern");
    }
    bool at_extern_fn() const;
    bool at_export_fn() const;

    // Function bodies and contracts.
    std::optional<FnBody> fn_body(std::string_view after, bool bodyless_ok);
    std::optional<FnBody> fn_body_inner(std::string_view after, bool bodyless_ok);
    std::optional<ast::Contract> contract_line(bool is_ensures);
    Expr call_or_old(Expr&& callee, std::vector<ast::Arg>&& args, ast::Pos pos);
    bool misplaced_contract();

    // Statements.
    OptStmt statement();
    OptStmt statement_inner();
    OptStmt statement_core();
    OptStmt expression_statement();
    OptStmt local_pub(ast::Pos pos);
    OptStmt binding();
    OptStmt mut_binding();
    bool empty_typed_collection();
    OptStmt tuple_binding(bool first_mut);
    OptStmt foreign_binding();
    bool js_require();
    bool foreign_tuple_let();
    void cast_fix(int64_t k);
    int64_t binders_end(int64_t k, int64_t& count) const;
    bool assigned_later(int64_t k) const;
    void do_while_tail(ast::Pos at, int64_t body);
    // Whether the name at token k is bound above it in its function (a
    // parameter, a `:=`, another language's binding word, a loop variable).
    bool bound_before(int64_t k) const;
    OptStmt let_mut();
    void typed_foreign_binding(bool changeable, int64_t name_off = 1);
    void typed_binding_fix(bool changeable, int64_t name_k, int64_t type_from, int64_t type_to, int64_t eq,
                           const std::string& written);
    OptStmt return_stmt(ast::Pos pos);
    bool otherwise(std::optional<ast::Else>& out);
    bool at_let_tuple() const;
    OptStmt let_tuple(ast::Binder first);
    std::optional<std::vector<ast::Binder>> more_binders(ast::Binder first, const std::string& rule);
    OptStmt assignment(Expr&& target);
    OptStmt bit_assignment(Expr&& target, const std::string& s);

    // Loops.
    OptStmt labeled_loop(const std::string& label);
    OptStmt while_loop(ast::Pos pos);
    OptStmt par_for(ast::Pos pos);
    OptStmt for_loop(bool is_par, ast::Pos pos);
    bool range_end_on_next_line(const Expr& iter, int64_t from);
    bool kotlin_step(int64_t iter_at, const std::string& var);
    OptStmt leave_stmt(bool is_break, ast::Pos pos);
    void unknown_label(const std::string& word, const ast::Ident& label, bool crossed_par);

    // Expressions.
    OptExpr expression();
    OptExpr expression_plain();
    bool too_deep();
    bool chain_too_long();
    OptExpr expression_plain_inner();
    OptExpr range();
    OptExpr range_from_low();
    // From the `..` on, after the low end if there is one.
    OptExpr range_rest(std::optional<Box<Expr>> lo);
    OptExpr or_expr();
    // A token that starts an operand none of the levels below `or_expr`
    // reads a prefix of, and one after an operand that none of them reads.
    bool lone_operand_start() const;
    bool lone_operand_end() const;
    // `or_expr` at a lone operand's start: reads the operand past the levels
    // between it and `postfix`; when an operator follows, the operand is
    // kept for `postfix`, the cursor and chain counts go back to its start
    // and the levels run as usual.
    OptExpr lone_operand();
    OptExpr or_chain();
    OptExpr and_expr();
    OptExpr not_expr();
    OptExpr not_expr_inner();
    OptExpr comparison_expr();
    OptExpr additive();
    OptExpr multiplicative();
    bool logical_typo(std::string_view sym, std::string_view word);
    OptExpr comparison_tail(Expr&& lhs);
    OptExpr bit_chain(Expr&& lhs, int64_t first, ChainScope& scope);
    OptExpr bit_operand();
    OptExpr bit_mix(const std::string& a, const std::string& b);
    OptExpr unary();
    OptExpr unary_inner();
    OptExpr postfix();
    OptExpr postfix_read();
    OptExpr take_ahead();
    // Whether a call, member, index or `?` follows.
    bool postfix_next() const;
    OptExpr postfix_step(Expr&& e, bool& done);
    // `xs[a:b]` at its colon, with the start bound when one was written.
    void slice_colon(const Expr& recv, const Expr* lo);

    // Else fallbacks and `with`.
    OptExpr else_expr(Expr&& value);
    bool else_block_follows() const;
    bool rust_error_bars();
    void record_else_op(int64_t start, const Expr& fallback);
    bool wrapped(int64_t lo, int64_t hi) const;
    OptStmt with_stmt(ast::Pos pos);
    OptStmt with_binding(Expr&& first, std::optional<ast::Pos> from = std::nullopt);

    // Primary expressions, calls, literals.
    OptExpr primary();
    OptExpr primary_keyword(ast::Pos pos);
    OptExpr primary_symbol(ast::Pos pos);
    OptExpr paren_group(ast::Pos pos);
    void paren_closure(int64_t open);
    std::optional<std::vector<ast::Arg>> call_args();
    OptExpr list_literal(ast::Pos pos);
    OptExpr brace_literal(ast::Pos pos);

    // Compound forms: interpolation, `if`, `match`, patterns, `select`,
    // closures, comprehensions, local functions.
    OptExpr interpolation(const std::vector<Part>& parts, ast::Pos pos);
    OptExpr if_expr();
    OptExpr match_expr();
    OptStmt select_stmt(ast::Pos pos);
    OptExpr closure();
    int64_t lambda_colon() const;
    OptExpr python_lambda();
    bool at_comp_for() const;
    std::optional<std::vector<ast::CompFor>> comp_clauses();
    OptStmt local_fn();

    // Recognisers of other languages' habits and the helpers of the recovery.
    HeaderTail header_tail(std::string_view after);
    // Go's `if v, ok := m[k]; ok`: reported, with its `get` where it is certain.
    bool comma_ok(int64_t k0);
    // Go's `map[K]V{k: v}`: reported with its braces alone.
    bool go_map_literal();
    // A top-level call of `main` (or Python's `__name__` test over one):
    // reported with its deletion and skipped.
    bool main_call_line();
    // A script's statements after its declarations (Swift's, Ruby's,
    // Python's top level): the fix that puts them in `fn main()`.
    void script_main_fix();
    bool c_function();
    bool go_header_lines(const std::string& text);
    bool main_class();
    bool java_main();
    int64_t java_main_header(int64_t h, std::string& param) const;
    bool foreign_stmt();
    bool pass_line_deletable() const;
    bool switch_keeps_meaning() const;
    bool stray_after_statement(int64_t start);
    // C++'s `cout << "n is " << n << endl;`: reported with its `print`.
    bool cout_line();
    bool guard_let();
    bool guard_test();
    int64_t guard_else(int64_t from) const;
    // Ruby's `puts -x`: reported with its parentheses.
    bool command_call();
    bool postfix_if();
    std::optional<int64_t> line_modifier(int64_t from) const;
    fix::Edit close_call_edit(int64_t from, ast::Pos at) const;
    // C++'s `vector<int> xs = {1, 2};`, `vector<str> names;`, `Point p = {1, 2};`.
    bool c_declaration();
    bool c_array(const std::function<bool(int64_t, const char*)>& sym);
    bool ternary_in_list(int64_t vstart);
    bool arrow_in_args(int64_t vstart);
    bool opens_bracket_before(ast::Pos pos) const;
    // Go's `func(a, b T) R { ... }` as an argument.
    bool go_func_in_args();
    bool struct_braces(int64_t k0);
    bool struct_braces_in_list();
    bool go_slice_literal(int64_t open);
    bool typed_list_braces(int64_t k0);
    bool list_in_braces(ast::Pos pos, int64_t type_k, int64_t k);
    bool assign_ahead(int64_t k) const;
    std::optional<int64_t> arrow_params(int64_t k0) const;
    bool else_arrow(int64_t k0);
    bool macro_call(int64_t k0);
    bool foreign_decl(const std::string& text);
    bool from_import();
    bool plain_import(int64_t k) const;
    bool rest_is_plain(int64_t k, bool fn) const;
    bool variant_block(int64_t k) const;
    std::vector<fix::Edit> line_semicolon(int64_t k) const;
    std::string import_path(int64_t k) const;
    bool derive_trait();
    bool go_receiver();
    // Go's channels: `chan T` as a type, `make(chan T, n)`, `ch <- v` and `<-ch`.
    bool at_go_chan_type() const;
    std::optional<ast::TypeRef> go_chan_type();
    OptExpr go_make_chan(ast::Pos pos);
    // Go's empty `make(map[K]V)`, `make([]T)`, `make([]T, 0)` and
    // `map[K]V{}` at the cursor: the fix's title and edits, which on success
    // leave the cursor after them; none for other text.
    std::optional<std::pair<std::string, Edits>> go_collection_edits();
    // Go's `type Name struct {` block with the cursor on `struct`: the
    // edits that write it as a struct here, its fields' types spelt anew.
    std::optional<Edits> go_struct_edits(const std::string& name) const;
    // `ch <- v` alone on its line, reported; false leaves the cursor as it was.
    bool go_send(const Expr& lhs, int64_t op_index);
    void go_recv(ast::Pos pos);
    std::optional<Edits> result_type_edits();
    std::optional<Edits> js_for_edits() const;
    // `for (a, b) in xs` or `for (x) in xs`: the edits that drop the parentheses.
    std::optional<Edits> tuple_for_edits() const;
    std::optional<Edits> paren_tuple_for_edits() const;
    // With `range_on` set, a `range` clause whose fix the iterated type
    // decides: the loop is read on, its clause skipped.
    bool for_foreign(int64_t start, const std::vector<ast::Binder>& unpack, bool& range_on);
    // The help for `for i := 0; i < n; i++` without parentheses: the range
    // loop it counts, or none when the line has no three clauses.
    std::optional<std::string> three_clause_help(int64_t for_i) const;
    bool three_clause_body_changes(int64_t for_i) const;
    std::optional<Edits> methods_out(int64_t k, const std::string& name) const;
    // Python's class block from its first `def` (token k) as struct `name`'s
    // fields and methods; `unsure` gets the end of the fix's title where
    // the fields' types come from the calls or a method changes the value.
    std::optional<Edits> py_class_edits(int64_t k, const std::string& name, std::string& unsure) const;
    // A braced class (or an interface of fields only) from its keyword at
    // token k as a struct and its methods; `unsure` as for Python's.
    std::optional<Edits> braced_class_edits(int64_t k, bool iface, std::string& unsure) const;
    // Java's and C#'s class of static methods alone (`class Main` around
    // `main`) from its keyword at token k: the methods as functions.
    std::optional<Edits> static_class_edits(int64_t k) const;
    bool python_std_import(int64_t k) const;
    // The `}` of the `{` at token open when the `{` ends its line and the
    // `}` stands alone on its own.
    std::optional<int64_t> own_lines_close(int64_t open) const;
    // Kotlin's one-line `data class Item(val name: String, var qty: Int)` at
    // `data` (k) as a struct; `changes` when a field is a `var`.
    std::optional<Edits> data_class_edits(int64_t k, bool& changes) const;
    std::optional<Token> error_message(bool is_error);
    void splice_messages(const std::string& name, ast::Pos pos, bool generic, const std::vector<MessageEntry>& entries,
                         const std::optional<Token>& message);
    bool message_fields(const std::string& name, ast::Pos pos, const std::vector<ast::Field>& fields,
                        const Token& message);
    void member_pub(std::string_view what);
    void field_pub(const std::string& rule);
    std::optional<ast::Use> use_path(ast::Pos pos);
    bool touches(int64_t k) const;
    bool forced_optional() const;
    bool macro_after_arm();
    bool path_colons() const;
    bool eat_path_colons();
    // C++'s and PHP's `p->name`: a member reached with `->`.
    bool member_arrow() const;
    bool eat_member_arrow();
    // `struct Pair<T>`: the parameters of a declaration in angle brackets.
    std::optional<std::vector<ast::GenericParam>> angled_params(const std::string& name);
    void turbofish(const std::string& method, ast::Pos at);
    // For the fallback written after `??` from token k on: where its last
    // operand starts when it joins operands with a binary operator at its
    // top level, and that operand can be scanned to its end; else none.
    std::optional<ast::Pos> fallback_last_operand(int64_t k) const;

    // Readers under the compound forms: holes, `if`, `match`, patterns,
    // `select` and C header uses.
    OptExpr sub_expression(const std::vector<Token>& code);
    void closing_brace_before_else();
    OptExpr if_then(ast::Cond first, ast::Pos pos);
    bool braced_if_value(int64_t if_at);
    std::optional<Edits> is_as_match(int64_t k) const;
    bool at_then() const;
    // Lua's and Ruby's `if c then` ending its line over an indented block:
    // reported with the word's removal, and passed over.
    void then_before_block();
    void missing_one_line_else(int64_t branches);
    std::optional<ast::Cond> condition();
    std::optional<ast::Arm> arm();
    std::optional<ast::Pattern> pattern();
    std::optional<ast::Pattern> pattern_alts();
    std::optional<ast::Pattern> single_pattern();
    std::optional<ast::Pattern> plain_pattern();
    std::optional<ast::Pattern> pattern_list(std::optional<std::string> qualifier, std::string name, ast::Pos pos);
    std::optional<ast::Pattern> tuple_pattern(ast::Pos pos);
    std::optional<ast::SelectArm> select_arm();
    std::optional<ast::SelectOp> select_op();
    std::optional<std::string> c_header() const;
    std::optional<ast::Use> header_use(ast::Pos pos, const std::string& header);

    // Token searches and edit builders of the recovery; they neither report
    // nor move the cursor.
    void bang_comparison(ast::Pos at, int64_t first, const Expr& operand);
    std::optional<int64_t> matching(int64_t open) const;
    // The labels that keep another language's positional constructor
    // arguments from the parenthesis at open in their fields once it is this
    // language's literal of `name`, added to edits; whether it is a guess.
    bool positional_labels(int64_t open, const std::string& name, std::vector<fix::Edit>& edits) const;
    // `Map<String, Int>()` from token from to the line's end, its comma at
    // comma: reported with its brackets' fix. Says whether it was one.
    bool angle_arguments(int64_t from, int64_t comma, int64_t end);
    bool struct_new(ast::Pos pos, const Tok& head);
    bool string_ctor(ast::Pos pos, const Tok& head);
    std::optional<ast::Pos> through_blank(int64_t k) const;
    ast::Pos colon_end(int64_t k, ast::Pos pos, bool last_on_line) const;
    bool opens_block(int64_t k) const;
    Edits brace_edits(int64_t start) const;
    // `if c { a } else { b }` all on one line, from the `{` at k: the
    // bodies on lines of their own (a statement) or `if c then a else b`
    // (a value, `value` set); none when a body holds braces or the line
    // goes on past the last `}`.
    std::optional<Edits> one_line_brace_edits(int64_t k, bool if_chain, bool& value) const;
    // The indentation a body line below token k's line takes: 4 spaces a
    // level past k's line, counted from the layout (a tab-indented line's
    // columns count a tab as one); "" while k's line is indented by another
    // width than the layout's.
    std::string body_indent(int64_t k) const;
    bool items_are_pairs(int64_t open) const;
    int64_t spec_colon(int64_t open) const;
    int64_t top_symbol(int64_t open, const std::function<bool(const std::string&, int64_t)>& stop) const;
    bool spec_after(int64_t colon) const;
    OptExpr spec_in_list(int64_t colon, int64_t open);
    void spec_error(const std::string& rule, ast::Pos at);
    std::optional<Edits> ternary_edits(int64_t start, int64_t q) const;
    // Where the body of a function literal starting at token k begins (k
    // itself when none starts there), looked for before token limit.
    int64_t closure_body(int64_t k, int64_t limit) const;

    // The closing bracket of each opening one at or after `from`, kept for
    // the token list of `size`: every braced block of a file asks for it,
    // and making it anew each time walked the rest of the file per block.
    struct Partners {
        int64_t from = -1;
        size_t size = 0;
        std::vector<int64_t> of;
    };
    mutable Partners partners;
    const Partners& partners_from(int64_t start) const;
};

// Helpers of the compound forms and of error-type messages.
Edits escape_brace_edits(ast::Pos inner);
std::optional<Expr> call_receiver(const Expr& e, const std::string& name, int64_t count);
Expr send_value(const Expr& e);
const std::vector<std::string>& MESSAGE_WORDS();
std::vector<std::string> names_in(const Tok& tok);
std::vector<std::string> text_names(const Tok& tok);

// Entries.
Parsed parse_tokens(const std::vector<Token>& tokens);
Parsed parse_tokens_with(const std::vector<Token>& tokens, const std::set<std::string>& extra);
// The same over a list the caller gives up, which saves copying it.
Parsed parse_tokens(std::vector<Token>&& tokens);
Parsed parse_tokens_with(std::vector<Token>&& tokens, const std::set<std::string>& extra);
// With the generic names settled by the caller, who knows the tokens name no
// others, and shares them among many small parses; `generic_types` of the
// result stays empty.
Parsed parse_tokens_generic(std::vector<Token>&& tokens, const NameSet& generic);
std::set<std::string> generic_names(const std::vector<Token>& tokens);
// A clean text's parse in pieces side by side (parse_pieces.cpp), the same
// program as the whole parse; the tokens are taken. None when a `use` line
// keeps it whole (the tokens stay) or a piece finds a problem (the tokens
// are gone: the caller parses the text again whole for its reports).
std::optional<Parsed> parse_tokens_in_pieces(std::vector<Token>& tokens, size_t threads);
// A clean text's parse with the bodies of its plain top-level functions
// waiting in their `later` until settled (parse_later.cpp); settled, each is
// the whole parse's. None when the text, so read, has a problem: the caller
// parses it whole for its reports.
std::optional<Parsed> parse_later_bodies(const std::string& text, size_t threads);

// The parse dump of `zyl parse` on standard output: the program JSON line,
// then diagnostic lines.
void print_parse(const Lexed& lexed, const Parsed& parsed);

// Token kinds and small tables.
// Both answer texts that live as long as the program.
const std::string& tok_tag(const Tok& t);
const std::string& tok_text(const Tok& t);
bool is_as_word(const std::string& s);
bool ends_line(const Tok& t);
std::optional<ast::BinOp> compound_op(const std::string& s);
std::string bit_compound_op(const std::string& s);
std::optional<ast::BinOp> comparison_op(const std::string& s);
std::string bit_method(const std::string& s);
bool arith_or_cmp(const std::string& s);
bool in_trait(const ast::Within& w);
bool upper_name(const Expr& e);
// Rust's `<T, U>` (or `[T]`) from token k to its close on the line: the
// index of the close and the names between, when only plain names are.
std::optional<std::pair<int64_t, std::vector<int64_t>>> plain_group(const TokenList& tokens, int64_t k);
std::optional<std::string> expr_name(const Expr& e);
bool is_scalar_base(const ast::TypeRef& t);
std::string tuple_var_name(const std::vector<ast::Binder>& names);
std::optional<ast::Ident> typed_key_param(const Expr& e);
bool plain_arg(const ast::Arg& a);

// Keywords used as names.
fix::Edit rename_edit(ast::Pos pos, const std::string& word, const std::string& better);
void rename_uses(const std::vector<Token>& toks, int64_t j, const std::string& word, const std::string& better,
                 Edits& edits);
void rename_uses(const TokenList& toks, int64_t j, const std::string& word, const std::string& better, Edits& edits);
bool name_use_follows(const Tok& t);
std::string better_name(const std::string& word);
bool expression_keyword(const std::string& word);

// Start position of an expression: its leftmost sub-expression's.
ast::Pos start_of(const Expr& e);

}  // namespace zyl::syntax

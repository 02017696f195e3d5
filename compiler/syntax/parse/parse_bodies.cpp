// Function bodies with their contract lines and `old(x)` captures.
#include "syntax/parse/parser.hpp"
#include "syntax/parse/render.hpp"

namespace zyl::syntax {

bool plain_arg(const ast::Arg& a) { return !a.label && !a.mutable_ && !a.moved && !a.param; }

namespace {

// The tokens from..to (exclusive) as canonical source text.
std::string text_of(const TokenList& tokens, int64_t from, int64_t to) {
    if (from < 0) from = 0;
    if (to > (int64_t)tokens.size()) to = (int64_t)tokens.size();
    if (from >= to) return "";
    return render(std::vector<Token>(tokens.begin() + from, tokens.begin() + to));
}

}  // namespace

std::optional<FnBody> Parser::fn_body(std::string_view after, bool bodyless_ok) {
    auto saved = std::move(loops);
    loops.clear();
    auto r = fn_body_inner(after, bodyless_ok);
    loops = std::move(saved);
    return r;
}

std::optional<FnBody> Parser::fn_body_inner(std::string_view after, bool bodyless_ok) {
    if (tag_of(1) != TokTag::Indent) {
        auto b = block(after, rules::code(Rule::gram_fn_1));
        if (!b) return std::nullopt;
        return FnBody{std::move(*b), {}};
    }
    i += 2;
    std::vector<ast::Contract> contracts;
    while (true) {
        while (eat_newline()) {
        }
        bool is_ensures = at_kw("ensures");
        if (!is_ensures && !at_kw("requires")) break;
        if (sym_at_is(1, ":=")) break;
        if (auto c = contract_line(is_ensures)) contracts.push_back(std::move(*c));
        else skip_statement();
    }
    if (bodyless_ok && !contracts.empty() && tag() == TokTag::Dedent) {
        i++;
        return FnBody{std::nullopt, std::move(contracts)};
    }
    block_nest++;
    Stmts body = block_rest();
    block_nest--;
    return FnBody{std::move(body), std::move(contracts)};
}

std::optional<ast::Contract> Parser::contract_line(bool is_ensures) {
    ast::Pos pos = bump().pos;
    int64_t start = i;
    bool saved_ensures = in_ensures;
    auto saved_olds = std::move(olds);
    in_ensures = is_ensures;
    olds.clear();
    auto cond = expression();
    auto captured = std::move(olds);
    in_ensures = saved_ensures;
    olds = std::move(saved_olds);
    if (!cond) return std::nullopt;
    std::string text = text_of(tokens, start, i);
    if (!at_newline()) {
        unexpected("end of line after the condition", rules::code(Rule::contract_decl_1));
        return std::nullopt;
    }
    return ast::Contract{is_ensures, std::move(*cond), std::move(text), pos, std::move(captured)};
}

Expr Parser::call_or_old(Expr&& callee, std::vector<ast::Arg>&& args, ast::Pos pos) {
    auto name = expr_name(callee);
    if (!name || *name != "old" || !in_ensures)
        return Expr{Expr::Call{Box<Expr>(std::move(callee)), std::move(args), pos}};
    if (args.size() != 1 || !plain_arg(args[0])) {
        add_error(rules::code(Rule::contract_ens_3), pos, rules::message(Rule::contract_ens_3), "write `old(x)`");
        return Expr{Expr::Name{"old", pos}};
    }
    int64_t close = i - 1;
    int64_t open = close;
    int64_t depth = 0;
    while (open >= 1) {
        std::string s = sym_at(open - i);
        if (s == ")") depth++;
        else if (s == "(") depth--;
        if (depth == 0) break;
        open--;
    }
    std::string hidden = "old(" + text_of(tokens, open + 1, close) + ")";
    olds.push_back(ast::Old{hidden, std::move(args[0].value)});
    return Expr{Expr::Name{hidden, pos}};
}

bool Parser::misplaced_contract() {
    if (!at_kw("requires") && !at_kw("ensures")) return false;
    if (sym_at_is(1, ":=")) return false;
    std::string kw = peek().text;
    add_error(rules::code(Rule::contract_decl_1), here(),
              "`" + kw + "` must come directly under a function's signature, before its first statement",
              "move the `" + kw + "` line up to just below the `fn` line");
    skip_statement();
    return true;
}

}  // namespace zyl::syntax

// Recovery (skipping statements and blocks), names, blocks and generic
// parameter lists.
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

// Recovery after a statement that couldn't be read: drops the rest of its line and the blocks
// indented under it, so that their lines aren't read as statements of the enclosing block.
void Parser::skip_statement() {
    while (!ends_line(peek())) i++;
    eat_newline();
    while (tag() == TokTag::Indent) {
        skip_block();
        // An `elif` or `else` here belongs to the skipped statement. Its header goes too, and the
        // loop then drops its block.
        if (at_kw("elif") || at_kw("else")) {
            while (!ends_line(peek())) i++;
            eat_newline();
        }
    }
}

// Counts nested indents, so the cursor ends just after the Dedent that matches the first Indent.
// At Eof it stops without consuming.
void Parser::skip_block() {
    if (tag() != TokTag::Indent) return;
    i++;
    int64_t depth = 1;
    while (depth > 0) {
        if (tag() == TokTag::Eof) return;
        Token t = bump();
        if (t.tok.tag == TokTag::Indent) depth++;
        else if (t.tok.tag == TokTag::Dedent) depth--;
    }
}

std::optional<ast::Ident> Parser::take_name(std::string_view what, const std::string& rule) {
    const Tok& t = peek();
    if (t.tag == TokTag::Ident) {
        // Built in the optional that hands it on: names are everywhere.
        ast::Pos pos = here();
        i++;
        return std::optional<ast::Ident>(std::in_place, t.text.str(), pos);
    }
    // On both failure paths the cursor isn't moved here; a caller that wants to go on must skip by
    // itself.
    if (t.tag == TokTag::Kw && !is_as_word(t.text)) {
        keyword_as_name(i);
        return std::nullopt;
    }
    unexpected(what, rule);
    return std::nullopt;
}

// Where only a member's name can stand, a keyword is taken as a plain name instead of being
// reported.
std::optional<ast::Ident> Parser::member_name(std::string_view what, const std::string& rule) {
    const Tok& t = peek();
    if (t.tag == TokTag::Kw && !text_is(t, TokTag::Kw, "uhwhatnow?")) {
        ast::Pos pos = here();
        i++;
        return std::optional<ast::Ident>(std::in_place, t.text.str(), pos);
    }
    return take_name(what, rule);
}

std::optional<ast::Ident> Parser::fn_name(bool member) {
    if (member) return member_name("a function name after `fn`", rules::code(Rule::gram_fn_1));
    return take_name("a function name after `fn`", rules::code(Rule::gram_fn_1));
}

std::optional<std::string> Parser::kw_name_at(int64_t n) const {
    const Tok& t = peek_at(n);
    if (t.tag != TokTag::Kw || text_is(t, TokTag::Kw, "uhwhatnow?")) return std::nullopt;
    return t.text;
}

// Joins the parts into one Ident that keeps the position of the first, so `a.b.c` is a single
// name. A `.` with no identifier after it is left for the caller.
std::optional<ast::Ident> Parser::dotted_name(std::string_view what, const std::string& rule) {
    auto first = take_name(what, rule);
    if (!first) return std::nullopt;
    while (at_sym(".") && tag_of(1) == TokTag::Ident) {
        i++;
        first->name += "." + bump().tok.text;
    }
    return first;
}

// Gives nullopt when the header's tail is refused or the nesting is too deep. A missing indent is
// reported but gives an empty body, so the caller can still build its node.
std::optional<Stmts> Parser::block(std::string_view after, const std::string& rule) {
    if (!eat_newline()) {
        switch (header_tail(after)) {
            case HeaderTail::Colon: break;
            case HeaderTail::Reported: return std::nullopt;
            case HeaderTail::Nothing: unexpected("end of line after " + std::string(after), rule); return std::nullopt;
        }
    }
    if (tag() == TokTag::Indent) {
        // Tested while the cursor is still on the Indent, because `skip_block` does nothing
        // anywhere else. The limit also bounds the recursion through nested blocks.
        if (block_nest >= BLOCK_DEPTH_LIMIT) {
            add_error(rules::code(Rule::gram_syntax_1), here(),
                      "this block is nested more than " + std::to_string(BLOCK_DEPTH_LIMIT) + " levels deep",
                      "move the inner part into a function of its own");
            skip_block();
            return std::nullopt;
        }
        i++;
        block_nest++;
        Stmts body = block_rest();
        block_nest--;
        return body;
    }
    add_error(rule, here(), "expected an indented block after " + std::string(after), "indent the block by 4 spaces");
    return Stmts{};
}

// Expects the Indent to be consumed already and eats the matching Dedent. A statement that fails
// adds nothing, and reading goes on with what follows.
Stmts Parser::block_rest() {
    auto out = stmt_pool.list();
    while (true) {
        TokTag t = tag();
        if (t == TokTag::Dedent || t == TokTag::Eof) break;
        if (t == TokTag::Newline) {
            i++;
            continue;
        }
        int64_t before = i;
        if (auto s = statement()) {
            out->push_back(std::move(*s));
            // Statements left in `queued` go right after the one just read, in order; clearing the
            // queue keeps them from being added again.
            for (auto& q : queued) out->push_back(std::move(q));
            queued.clear();
        }
        if (i == before) i++;  // never stall on a token no reader takes
    }
    eat_dedent();
    return out.take();
}

// What ends a type parameter.
static const char* const PARAMS_END = "`]` or `,` in the type parameters";

// Starts on the `[` and, on success, ends after the `]`. `[K Hash + Ord, const N int]` gives K
// with the bounds Hash and Ord, then N marked const with `int` stored as its one bound.
std::optional<std::vector<ast::GenericParam>> Parser::generic_params() {
    i++;  // [
    std::vector<ast::GenericParam> out;
    while (!at_sym("]")) {
        bool is_const = false;
        // `const` arrives as an ordinary identifier, so it marks a constant only with two more
        // identifiers behind it. In `[const T]` it is itself the parameter's name, with T as its
        // bound.
        if (tag() == TokTag::Ident && peek().text == "const" && tag_of(1) == TokTag::Ident &&
            tag_of(2) == TokTag::Ident) {
            is_const = true;
            i++;
        }
        auto name = take_name("a type parameter name", rules::code(Rule::gen_decl_1));
        if (!name) return std::nullopt;
        // `[T: Ord]`, the bound's colon of other languages.
        if (at_sym(":") && tag_of(1) == TokTag::Ident) {
            ast::Pos colon = here();
            // In `[T: Ord]` the space after the colon stays when the colon goes; in `[T:Ord]` the
            // colon becomes a space, or the two names would run together.
            bool spaced = tok_pos(i + 1).col > colon.col + 1;
            size_t reported = diags.size();
            unexpected(PARAMS_END, rules::code(Rule::gen_decl_1));
            // Without a newly added diagnostic, `back()` would be an earlier, unrelated one, or
            // there would be none at all.
            if (diags.size() > reported) {
                diags.back().help =
                    "a bound follows its type parameter with no `:`: `" + name->name + " " + tok_text(peek_at(1)) + "`";
                attach("remove the `:`", {fix::replace(colon, ":", spaced ? "" : " ")});
            }
            // Past the colon, the bound is read as if it had been written correctly.
            i++;
        }
        std::vector<ast::Ident> bounds;
        if (tag() == TokTag::Ident) {
            auto b = dotted_name("a trait", rules::code(Rule::gen_bound_1));
            if (!b) return std::nullopt;
            bounds.push_back(*b);
            while (eat_sym("+")) {
                auto more = dotted_name("a trait after `+`", rules::code(Rule::gen_bound_1));
                if (!more) return std::nullopt;
                bounds.push_back(*more);
            }
        }
        out.push_back(ast::GenericParam{name->name, name->pos, std::move(bounds), is_const});
        // After a comma the loop tests for `]` again, so a trailing comma is accepted.
        if (!eat_sym(",")) break;
    }
    // `[K Hash Ord]`: a second bound written without the `+`.
    bool second_bound = !at_sym("]") && tag() == TokTag::Ident && !out.empty() && !out.back().bounds.empty();
    ast::Pos at = here();
    std::string word = second_bound ? tok_text(peek()) : "";
    size_t reported = diags.size();
    if (!expect_sym("]", PARAMS_END, rules::code(Rule::gen_decl_1))) {
        if (second_bound && diags.size() > reported) {
            Diag& d = diags.back();
            d.help = "a parameter's bounds are joined by `+`: `" + out.back().name + " " +
                     out.back().bounds.back().name + " + " + word + "`";
            d.fixed = true;
            d.fix = "join the bounds with `+`";
            // For `[K Hash Ord]` the insertion lands before `Ord` and gives `[K Hash + Ord]`.
            d.edits = {fix::insert(at, "+ ")};
        }
        return std::nullopt;
    }
    return out;
}

}  // namespace zyl::syntax

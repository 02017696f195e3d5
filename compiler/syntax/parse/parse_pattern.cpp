// Patterns of `match` arms.
#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

// Parses match-arm patterns by recursive descent, one method per level of binding strength.
// `pattern` guards the depth and hands over to `pattern_alts`, which splits on `|`;
// `single_pattern` handles ranges, and `plain_pattern` reads one literal, name or parenthesised
// form. Variant fields and tuple elements go back through `pattern`, so any pattern can sit inside
// them. The methods share the token index `i`, which moves past what was accepted, and the
// `pattern_nest` counter. A nullopt result is passed straight up and abandons the whole pattern.
bool range_end(const ast::Pattern& p) {
    auto* l = std::get_if<ast::Pattern::Literal>(&p.v);
    return l && (l->value.kind() == ast::Literal::Kind::IntLit || l->value.kind() == ast::Literal::Kind::CharLit);
}

// Wraps a literal value as a pattern located at `pos`, which for a negative number is the minus
// sign.
ast::Pattern literal(ast::Literal value, ast::Pos pos) { return ast::Pattern{ast::Pattern::Literal{std::move(value), pos}}; }

// Integer literals are carried as decimal text rather than as a number, so -9223372036854775808
// can be stored the same way as 5.
ast::Literal int_lit(std::string text) { return ast::Literal{ast::Literal::IntLit{std::move(text)}}; }

// The decimal text of the negated value, without overflow for the smallest.
std::string negated(int64_t v) {
    // Zero is handled apart, because the last line would turn it into "-0".
    if (v == 0) return "0";
    // For a negative value the sign is cut from the text instead of negating the number: -5
    // becomes "-5" and then "5".
    if (v < 0) {
        std::string s = std::to_string(v);
        return s.substr(1);
    }
    return "-" + std::to_string(v);
}

}  // namespace

// Entry point for a whole arm's pattern and for each nested one. During the outermost call
// `pattern_nest` is 1, a value `pattern_list` relies on to tell an arm's own pattern from an inner
// one.
std::optional<ast::Pattern> Parser::pattern() {
    // Patterns nest through parentheses only; the guard keeps absurd nesting
    // from exhausting the stack.
    if (pattern_nest >= PATTERN_DEPTH_LIMIT) {
        // This exit comes before the increment, so it must not decrement the counter.
        add_error(rules::code(Rule::gram_syntax_1), here(),
                  "this pattern is nested more than " + std::to_string(PATTERN_DEPTH_LIMIT) + " levels deep",
                  "match the outer value first and the inner part in a second `match`");
        return std::nullopt;
    }
    pattern_nest++;
    // The result is held in a variable so that the decrement also runs when parsing failed;
    // returning directly would leave the counter too high for later patterns.
    auto out = pattern_alts();
    pattern_nest--;
    return out;
}

// A pattern without `|` is returned as it is; an Alt therefore holds at least two entries. Ranges
// bind tighter than `|`: `0..=9 | 20` gives an Alt of a Range and a Literal, located at the `0`.
std::optional<ast::Pattern> Parser::pattern_alts() {
    ast::Pos pos = here();
    auto first = single_pattern();
    if (!first) return std::nullopt;
    if (!at_sym("|")) return first;
    std::vector<ast::Pattern> alts;
    alts.push_back(std::move(*first));
    while (eat_sym("|")) {
        auto next = single_pattern();
        if (!next) return std::nullopt;
        alts.push_back(std::move(*next));
    }
    return ast::Pattern{ast::Pattern::Alt{std::move(alts), pos}};
}

// Reads one plain pattern and, if `..` or `..=` follows, a second one as the upper end.
// `'a'..='z'` gives an inclusive Range, `0..10` an exclusive one.
std::optional<ast::Pattern> Parser::single_pattern() {
    ast::Pos pos = here();
    auto lo = plain_pattern();
    if (!lo) return std::nullopt;
    bool inclusive = at_sym("..=");
    if (!inclusive && !at_sym("..")) return lo;
    // The lower end is checked only once a range operator is seen, since any plain pattern may
    // stand alone. Negative ends pass, because `plain_pattern` has already folded the minus into
    // the literal.
    if (!range_end(*lo)) {
        range_pattern_error(pos);
        return std::nullopt;
    }
    i++;
    ast::Pos hpos = here();
    // A missing upper end is caught before `plain_pattern` would meet `=>` or `if` and report a
    // generic unexpected token. A `.` here means three dots were written, as in `0...9`; replacing
    // that last dot with `=` yields `0..=9`.
    if (at_sym("=>") || at_sym(".") || at_kw("if")) {
        bool dot = at_sym(".");
        add_error(rules::code(Rule::expr_match_12), hpos, "a range needs both ends, written with two dots",
                  "write `lo..=hi` for both ends, e.g. `0..=9`; `_` covers the rest", dot ? "write `..=`" : "");
        if (dot) attach("write `..=`", {fix::span(hpos, {hpos.line, hpos.col + 1}, "=")});
        return std::nullopt;
    }
    auto hi = plain_pattern();
    if (!hi) return std::nullopt;
    if (!range_end(*hi)) {
        add_error(rules::code(Rule::expr_match_12), hpos,
                  "the end of a range pattern must be an integer or character literal",
                  "write `lo..hi` or `lo..=hi` with literal ends");
        return std::nullopt;
    }
    // Both `std::get` calls depend on the `range_end` checks above, which established that each
    // side holds a Literal. Only the kinds are tested there; the two values are not compared.
    ast::Literal l = std::get<ast::Pattern::Literal>(lo->v).value;
    ast::Literal h = std::get<ast::Pattern::Literal>(hi->v).value;
    return ast::Pattern{ast::Pattern::Range{std::move(l), std::move(h), inclusive, pos}};
}

// Reads one pattern without `|` or a range, choosing by the tag of the current token. A bare name
// other than `_` comes out as a Variant with no bindings list; names that bind are made in
// `pattern_list` and `tuple_pattern`.
std::optional<ast::Pattern> Parser::plain_pattern() {
    ast::Pos pos = here();
    const Tok& t = peek();
    const char* expected = "a pattern (a variant name or `_`)";
    switch (t.tag) {
    case TokTag::Ident: {
        std::string first = t.text;
        i++;
        if (first == "_") return ast::Pattern{ast::Pattern::Wildcard{pos}};
        std::vector<std::string> path{first};
        // Dots and path colons are both accepted and end up joined with dots: `A.B.C` gives the
        // name `C` and the qualifier `A.B`, while a lone `C` has no qualifier.
        while (eat_sym(".") || eat_path_colons()) {
            auto n = take_name("a variant name after `.`", rules::code(Rule::expr_match_4));
            if (!n) return std::nullopt;
            path.push_back(n->name);
        }
        std::string name = path.back();
        std::optional<std::string> qualifier;
        if (path.size() >= 2) {
            path.pop_back();
            qualifier = text::join(path, ".");
        }
        if (eat_sym("(")) return pattern_list(std::move(qualifier), std::move(name), pos);
        return ast::Pattern{ast::Pattern::Variant{std::move(qualifier), std::move(name), std::nullopt, pos}};
    }
    case TokTag::Kw:
        if (t.text == "true" || t.text == "false") {
            bool value = t.text == "true";
            i++;
            return literal(ast::Literal{ast::Literal::BoolLit{value}}, pos);
        }
        unexpected(expected, rules::code(Rule::expr_match_4));
        // `none =>`, an optional matched as other languages match theirs.
        if (t.text == "none" && !diags.empty() && diags.back().help.empty())
            diags.back().help = "a `match` doesn't take an optional apart: `if v := x` runs its block when the value "
                                "is there, with an `else` for `none`; or give a fallback, `match (x else d)`";
        return std::nullopt;
    case TokTag::Sym:
        if (t.text == "(") return tuple_pattern(pos);
        // The minus is a token of its own, so the sign and the number are consumed together. A
        // minus before anything but an integer is reported as unexpected.
        if (t.text == "-" && tag_of(1) == TokTag::Int) {
            int64_t v = peek_at(1).i();
            i += 2;
            return literal(int_lit(negated(v)), pos);
        }
        // The magnitude 9223372036854775808 is one more than an int64_t can hold, so it has its
        // own tag and its text is written out here instead of going through `negated`.
        if (t.text == "-" && tag_of(1) == TokTag::IntMin) {
            i += 2;
            return literal(int_lit("-9223372036854775808"), pos);
        }
        unexpected(expected, rules::code(Rule::expr_match_4));
        return std::nullopt;
    case TokTag::Str: {
        std::string s = t.text;
        i++;
        return literal(ast::Literal{ast::Literal::StrLit{std::move(s)}}, pos);
    }
    case TokTag::Interp:
        add_error(rules::code(Rule::expr_match_7), pos, rules::message(Rule::expr_match_7),
                  "bind the part and test it in a guard: `Lit(v) if v == 1.5 =>`, `(v, _) if v == 1.5 =>`; a float itself is compared with `if x == 1.5`");
        return std::nullopt;
    case TokTag::Char: {
        std::string c = text::from_code(t.ch());
        i++;
        return literal(ast::Literal{ast::Literal::CharLit{std::move(c)}}, pos);
    }
    case TokTag::Int: {
        std::string v = std::to_string(t.i());
        i++;
        return literal(int_lit(std::move(v)), pos);
    }
    // Reached only without a leading minus. After `intmin_error` a literal 0 is returned instead
    // of nullopt, so parsing of the arm continues.
    case TokTag::IntMin:
        i++;
        intmin_error(pos);
        return literal(int_lit("0"), pos);
    case TokTag::Float:
        add_error(rules::code(Rule::expr_match_7), pos, rules::message(Rule::expr_match_7),
                  "bind the part and test it in a guard: `Lit(v) if v == 1.5 =>`, `(v, _) if v == 1.5 =>`; a float itself is compared with `if x == 1.5`",
                  "test the float in a guard");
        attach("test the float in a guard", {fix::float_guard_fix(pos)});
        return std::nullopt;
    default:
        unexpected(expected, rules::code(Rule::expr_match_4));
        return std::nullopt;
    }
}

// Parses the items after a variant's `(`, which the caller has already consumed. The items decide
// the result: any `field: pattern` gives a StructPat, otherwise any real sub-pattern gives a
// Nested, and bare names alone give a Variant with bindings. `V()` ends as a Variant with an empty
// bindings list, unlike plain `V`, which has none.
std::optional<ast::Pattern> Parser::pattern_list(std::optional<std::string> qualifier, std::string name, ast::Pos pos) {
    std::vector<std::string> labels;
    std::vector<ast::Pattern> fields;
    std::vector<ast::Ident> bindings;
    std::vector<ast::Pos> item_pos;
    bool labelled = false;
    bool positional = false;
    // The caller has just eaten the `(`, so it is the token before `i`; the deletion offered for
    // `V(..)` starts here.
    ast::Pos paren = tok_pos(i - 1);
    while (!at_sym(")")) {
        // Rust's `V(..)` and `V(x, ..)`: here a variant's name alone
        // matches it whatever its fields hold.
        if (at_sym("..")) {
            // Inside a tuple or a variant's fields a bare name binds, so
            // only a qualified name or a whole arm's pattern is sure.
            bool whole = fields.empty() && bindings.empty() && sym_at(1) == ")" && (qualifier || pattern_nest == 1);
            ast::Pos at = here();
            std::string alone = qualifier || pattern_nest == 1
                                    ? "a variant's name alone matches it whatever its fields hold: `" + name + "`"
                                    : "a variant's qualified name alone matches it whatever its fields hold: `Enum." +
                                          name + "` (a bare name here binds the value)";
            add_error(rules::code(Rule::expr_match_4), at, "expected a pattern (a variant name or `_`), found `..`",
                      alone + "; to bind some fields, give each field a name or `_`: `" + name + "(a, _)`",
                      whole ? fix::REST_PATTERN : "");
            // Deletes from the `(` to one column past the `)`, turning `V(..)` into `V`. The token
            // at `i + 1` is known to be the `)` because `whole` checked it.
            if (whole) attach(fix::REST_PATTERN, {fix::delete_(paren, {tok_pos(i + 1).line, tok_pos(i + 1).col + 1})});
            return std::nullopt;
        }
        std::string next = sym_at(1);
        std::string word = tag() == TokTag::Ident ? peek().text : "";
        std::string label = word;
        // A keyword may serve as a field label, but only before `:`. `word` stays empty for it, so
        // `true` in `V(true)` is parsed as a pattern and not taken as a binding.
        if (word.empty() && tag() == TokTag::Kw) label = peek().text;
        ast::Pos at = here();
        // `item_pos`, `labels` and `fields` gain one entry per item and must stay the same length,
        // since the label check below uses one index for them.
        item_pos.push_back(at);
        if (!label.empty() && next == ":") {
            i += 2;
            auto p = pattern();
            if (!p) return std::nullopt;
            labels.push_back(label);
            fields.push_back(std::move(*p));
            labelled = true;
        } else if (!word.empty() && (next == "," || next == ")")) {
            // A bare name is recorded both as a binding and as a field, because it isn't known
            // until the list ends which form will be built. Its label is the name itself, so in
            // `V(x: 1, y)` the `y` binds field `y`.
            i++;
            bindings.push_back(ast::Ident{word, at});
            labels.push_back(word);
            if (word == "_") fields.push_back(ast::Pattern{ast::Pattern::Wildcard{at}});
            else fields.push_back(ast::Pattern{ast::Pattern::BindName{word, at}});
        } else {
            auto p = pattern();
            if (!p) return std::nullopt;
            labels.push_back("");
            fields.push_back(std::move(*p));
            positional = true;
        }
        // Leaving the loop only when no comma follows allows a trailing one: in `V(a, )` the loop
        // condition then sees the `)`.
        if (!eat_sym(",")) break;
    }
    if (!expect_sym(")", "`)` or `,` in the pattern", rules::code(Rule::expr_match_6))) return std::nullopt;
    if (labelled) {
        // Once one item is labelled, every item needs a field name. `V(x: 1, 2)` fails at the `2`,
        // whose label is empty, and `V(x: 1, _)` fails at the `_`.
        for (size_t k = 0; k < labels.size(); k++) {
            if (labels[k].empty() || labels[k] == "_") {
                add_error(rules::code(Rule::expr_match_14), item_pos[k], rules::message(Rule::expr_match_14),
                          "write `field: pattern` here, or leave the field out to match any value");
                return std::nullopt;
            }
        }
        return ast::Pattern{
            ast::Pattern::StructPat{std::move(qualifier), std::move(name), std::move(labels), std::move(fields), pos}};
    }
    // `V(x, 1)` arrives here with a BindName and a Literal in `fields`. Labels play no part in
    // this form; fields go by position.
    if (positional) {
        return ast::Pattern{ast::Pattern::Nested{std::move(qualifier), std::move(name), std::move(fields), pos}};
    }
    return ast::Pattern{ast::Pattern::Variant{std::move(qualifier), std::move(name), std::move(bindings), pos}};
}

// Parses a tuple from its `(` onward. A bare name before `,` or `)` binds the element, while `_`
// and everything else go through `pattern`, where `_` becomes a Wildcard.
std::optional<ast::Pattern> Parser::tuple_pattern(ast::Pos pos) {
    i++;  // (
    std::vector<ast::Pattern> elems;
    while (!at_sym(")")) {
        std::string next = sym_at(1);
        std::string word = tag() == TokTag::Ident ? peek().text : "";
        if (!word.empty() && word != "_" && (next == "," || next == ")")) {
            elems.push_back(ast::Pattern{ast::Pattern::BindName{word, here()}});
            i++;
        } else {
            auto p = pattern();
            if (!p) return std::nullopt;
            elems.push_back(std::move(*p));
        }
        if (!eat_sym(",")) break;
    }
    if (!expect_sym(")", "`)` or `,` in the tuple pattern", rules::code(Rule::type_tuple_6))) return std::nullopt;
    // Parentheses never merely group: `(1)` and `()` are both rejected here, as is `(1, )`, since
    // a trailing comma adds no element.
    if (elems.size() < 2) {
        add_error(rules::code(Rule::type_tuple_6), pos, "a tuple pattern has two or more elements", "write `(p, q)`");
        return std::nullopt;
    }
    return ast::Pattern{ast::Pattern::TuplePat{std::move(elems), pos}};
}

}  // namespace zyl::syntax

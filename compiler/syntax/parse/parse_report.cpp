// Parser diagnostics: plain and fixed reports, the expectation report and
// the few fixed reports several readers share.
#include "fix/fix.hpp"
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"
#include "syntax/parse/render.hpp"

namespace zyl::syntax {

// Builds the parser's diagnostics and, where the tokens are clear enough, pairs them with source
// edits. Reports are appended to `diags`, and `attach` works on the last entry, so a fix must be
// attached before anything else is reported. `unexpected` is the general report: it looks at the
// tokens around `i` for habits from other languages and falls back to "expected ..., found ...".
// The methods read `i` without changing it themselves, so moving past the bad tokens is left to
// their callers.
void Parser::add_error(const std::string& rule, ast::Pos pos, std::string message, std::string help,
                       std::string fix_title) {
    if (help.empty() && pos == any_question && pos.line > 0)
        help = "an `any` value has no optional form yet (trait.any.5): keep such values in a list, which may be "
               "empty, or in an enum with a variant for the absent case";
    // The entry starts as not fixed and without edits even when a fix title is given; `attach`
    // sets `fixed` and supplies the edits.
    diags.push_back(Diag{rule, pos, std::move(message), false, std::move(help), std::move(fix_title), {}});
}

// Replaces the title and edits of the last diagnostic instead of adding to them, so a second call
// for the same report discards the first one's edits.
void Parser::attach(std::string title, Edits edits) {
    if (diags.empty()) return;  // callers always report first
    Diag& d = diags.back();
    d.fixed = true;
    d.fix = std::move(title);
    d.edits = std::move(edits);
}

// Reports an error together with its edits. When the last diagnostic is already fixed and has the
// same rule, line and message, the new edits join it: two equal mistakes on one line give one
// diagnostic with two edits. The first report's position, help and title stay. Only the last entry
// is compared, so another report in between starts a new diagnostic.
void Parser::error_fix(const std::string& rule, ast::Pos pos, std::string message, std::string help,
                       std::string title, Edits edits) {
    if (!diags.empty()) {
        Diag& d = diags.back();
        if (d.rule == rule && d.pos.line == pos.line && d.message == message && d.fixed) {
            d.edits.insert(d.edits.end(), edits.begin(), edits.end());
            return;
        }
    }
    diags.push_back(Diag{rule, pos, std::move(message), true, std::move(help), std::move(title), std::move(edits)});
}

// The result goes right after "found " in a message, so it brings its own article or backquotes.
// Literals are named by kind, without their text.
std::string Parser::found_text(const Tok& t) const {
    switch (t.tag) {
        case TokTag::Ident: return "`" + t.text + "`";
        case TokTag::Kw: return "the keyword `" + t.text + "`";
        case TokTag::Sym: return "`" + t.text + "`";
        case TokTag::Str:
        case TokTag::Interp: return "a string";
        case TokTag::Bytes: return "a `bytes` literal";
        case TokTag::Char: return "a character";
        case TokTag::Int:
        case TokTag::IntMin: return "an integer";
        case TokTag::Float: return "a number";
        case TokTag::Newline: return "end of line";
        case TokTag::Indent: return "an indented block";
        case TokTag::Dedent: return "end of block";
        // Inside a hole the tokens run out where the hole closes, so the reader is told of the
        // brace and not of a file end.
        case TokTag::Eof: return in_hole ? "`}`" : "end of file";
    }
    return "";
}

namespace {

// Maps the type word after `as` to a method name: `usize` gives `to_int`, `u8` gives `to_u8`. An
// empty result means no conversion is known, and the caller then offers no edit.
std::string conversion_method(const std::string& w) {
    if (w == "float" || w == "f64") return "to_float";
    if (w == "int" || w == "i64" || w == "usize" || w == "isize" || w == "u64") return "to_int";
    if (w == "str" || w == "string" || w == "String") return "to_str";
    // The sized types have their own conversions.
    for (const char* t : {"i8", "i16", "i32", "u8", "u16", "u32", "f32"})
        if (w == t) return std::string("to_") + t;
    return "";
}

}  // namespace

// Tries the special cases in order, each returning once it has reported, and ends with the plain
// message. `what` is the expected thing, worded to follow "expected ".
void Parser::unexpected(std::string_view what, const std::string& rule) {
    bool after_value = false;
    if (i > 0) {
        const Tok& prev = tokens[i - 1].tok;
        std::string w = tok_tag(prev);
        after_value = w == "id" || w == "int" || w == "float" ||
                      (prev.tag == TokTag::Sym && (prev.text == ")" || prev.text == "]"));
    }
    const Tok& cur = peek();
    if (cur.tag == TokTag::Kw && is_as_word(cur.text)) {
        // Without a value in front, the word can't be a cast. Passing this test also proves `i >
        // 0`, which the reads of `tokens[i - 1]` below depend on.
        if (!after_value) {
            add_error(rules::code(Rule::bootstrap_unsupported), here(),
                      "`" + cur.text + "` is not supported by the bootstrap yet (spec ffi.decl.1)");
            return;
        }
        add_error(rules::code(Rule::gram_foreign_1), here(), "`as` is not an expression keyword in ZYL",
                  "convert with a method: `n.to_float()`, `x.to_int()` (a `float` truncates toward zero), "
                  "`n.to_str()`");
        std::string m = conversion_method(tok_text(peek_at(1)));
        // The edit runs from the end of the value to the end of the type word, so in `n as float`
        // the text ` as float` becomes `.to_float()`.
        auto from = tok_end(i - 1);
        auto to = tok_end(i + 1);
        // The value before `as` ends at a name, a literal or a closing
        // bracket; a method call binds it as tightly as `as` does.
        const Tok& before = tokens[i - 1].tok;
        bool value_end = before.tag == TokTag::Ident || before.tag == TokTag::Int || before.tag == TokTag::Float ||
                         (before.tag == TokTag::Sym && (before.text == ")" || before.text == "]"));
        // A sized integer's conversion traps where Rust's `as` keeps the low bits.
        bool narrows = text::starts_with(m, "to_i") ? m != "to_int" : text::starts_with(m, "to_u");
        if (!m.empty() && value_end && from && to)
            attach("write `." + m + "()`" + (narrows ? std::string(fix::AS_NARROW_UNSURE) : std::string()),
                   {fix::span(*from, *to, "." + m + "()")});
        return;
    }
    if (rule == rules::code(Rule::lex_stmt_1) && cur.tag == TokTag::Ident && cur.text == "unless" && postfix_if()) return;
    if (rule == rules::code(Rule::lex_stmt_1) && cur.tag == TokTag::Kw && cur.text == "if") {
        if (postfix_if()) return;
        add_error(rule, here(), "expected " + std::string(what) + ", found `if`",
                  "write the condition first: `if c then a else b` (in a larger expression `(if c then a else b)`)");
        // Python's `s := a if c else b`: the value after `:=`, `=` or
        // `return`, one `else` after the condition, no other on the line.
        int64_t q = i, start = -1, els = -1, depth = 0;
        bool plain = true;
        // Walks back from the `if` to the start of the line or block. Closing brackets raise
        // `depth` because the walk is backwards, so an `=` inside a finished bracket pair is not
        // taken for the assignment.
        for (int64_t k = q - 1; k >= 0 && !ends_line(tokens[k].tok) && tokens[k].tok.tag != TokTag::Indent &&
                                tokens[k].tok.tag != TokTag::Dedent;
             k--) {
            const Tok& t = tokens[k].tok;
            if (text_is(t, TokTag::Sym, ")") || text_is(t, TokTag::Sym, "]") || text_is(t, TokTag::Sym, "}")) depth++;
            if (text_is(t, TokTag::Sym, "(") || text_is(t, TokTag::Sym, "[") || text_is(t, TokTag::Sym, "{")) depth--;
            if (depth == 0 && (text_is(t, TokTag::Sym, ":=") || text_is(t, TokTag::Sym, "=") || text_is(t, TokTag::Kw, "return"))) {
                start = k + 1;
                break;
            }
        }
        for (int64_t k = q + 1; k < (int64_t)tokens.size() && !ends_line(tokens[k].tok); k++) {
            const Tok& t = tokens[k].tok;
            // A second `else` clears `plain`, since it would be unclear which one belongs to this
            // `if`.
            if (text_is(t, TokTag::Kw, "else")) plain = plain && els < 0, els = k;
            if (text_is(t, TokTag::Kw, "if") || text_is(t, TokTag::Kw, "then") || text_is(t, TokTag::Sym, ":")) plain = false;
        }
        // `els > q + 1` demands a condition between `if` and `else`, and the last test demands a
        // value after `else`.
        if (plain && start >= 0 && start < q && els > q + 1 && !ends_line(tokens[els + 1].tok)) {
            std::string cond = render(std::vector<Token>(tokens.begin() + q + 1, tokens.begin() + els));
            // For `s := a if c else b`, `if c then ` goes in before `a` and the text from `if` up
            // to `else` is deleted, giving `s := if c then a else b`.
            attach("write it as `if c then a else b`",
                   {fix::insert(tok_pos(start), "if " + cond + " then "), fix::delete_(tok_pos(q), tok_pos(els))});
        }
        return;
    }
    // Python's `a if c else b` inside brackets.
    if (cur.tag == TokTag::Kw && cur.text == "if" && after_value) {
        add_error(rule, here(), "expected " + std::string(what) + ", found " + found_text(cur),
                  "write the condition first: `(if c then a else b)`");
        return;
    }
    add_error(rule, here(), "expected " + std::string(what) + ", found " + found_text(cur));
}

void Parser::unexpected_indent() {
    add_error(rules::code(Rule::lex_block_1), here(), "unexpected indentation",
              "only a line that opens a block (like `if`, `for` or `fn`) can be followed by an indented line");
}

// The literal is 2^63, one more than the largest 64-bit signed value, 9223372036854775807.
void Parser::intmin_error(ast::Pos pos) {
    add_error(rules::code(Rule::lex_num_3), pos,
              "integer literal `9223372036854775808` doesn't fit in `int` (64-bit signed)");
}

void Parser::range_pattern_error(ast::Pos pos) {
    add_error(rules::code(Rule::expr_match_12), pos, "only integer and character literals can start a range pattern",
              "write `lo..hi` or `lo..=hi` with literal ends");
}

// Reports `return a, b`. `first` is the position of the first value, while `i` may already be past
// it. Either one value is `nil` in a function that can fail and the other is kept, or a tuple is
// suggested.
void Parser::return_list(ast::Pos first) {
    int64_t j = i;
    while (j < (int64_t)tokens.size() && tokens[j].pos.line == first.line && tokens[j].tok.tag != TokTag::Newline)
        j++;
    // False when the scan stopped at a token on another line or ran out of tokens; no edit is
    // offered then.
    bool one_line = j < (int64_t)tokens.size() && tokens[j].tok.tag == TokTag::Newline;
    // What the function gives: a tuple fits only a result that is one (or
    // none written yet); Go's `return nil, err` and `return v, nil` in a
    // function that can fail are its error and its value alone.
    const ast::TypeRef* ok = in_body ? body_result : nullptr;
    bool fallible = false;
    if (ok && ok->shape.kind() == ast::TypeShape::Kind::Fallible) {
        const auto& fl = std::get<ast::TypeShape::Fallible>(ok->shape.v);
        fallible = true;
        // For a fallible result the success type is what counts, and it may be absent, which
        // leaves `ok` null and rules out a tuple.
        ok = fl.ok ? &**fl.ok : nullptr;
    }
    bool tuple_fits = !in_body || !body_result || (ok && ok->shape.kind() == ast::TypeShape::Kind::TupleType);
    auto nil = [&](int64_t k) {
        const Tok& t = tokens[k].tok;
        return (t.tag == TokTag::Ident && (t.text == "nil" || t.text == "null" || t.text == "None")) ||
               (t.tag == TokTag::Kw && t.text == "none");
    };
    // Steps back from `i` to the token at `first`, stopping at index 0 at the latest.
    int64_t start = i;
    while (start > 0 && !(tok_pos(start) == first)) start--;
    if (fallible && !tuple_fits && one_line && j - start >= 3) {
        // Two values, one of them `nil`: the other is what is returned.
        int64_t comma = -1, commas = 0, depth = 0;
        // Counts commas outside brackets, so `return f(a, b), nil` has one.
        for (int64_t k = start; k < j; k++) {
            const Tok& t = tokens[k].tok;
            if (t.tag == TokTag::Sym && (t.text == "(" || t.text == "[" || t.text == "{")) depth++;
            if (t.tag == TokTag::Sym && (t.text == ")" || t.text == "]" || t.text == "}")) depth--;
            if (depth == 0 && t.tag == TokTag::Sym && t.text == ",") comma = k, commas++;
        }
        bool first_nil = commas == 1 && comma == start + 1 && nil(start);
        bool last_nil = commas == 1 && comma == j - 2 && nil(j - 1);
        // Exactly one side may be `nil`; with `nil, nil` there is no telling value to keep, and
        // the tuple report follows.
        if (first_nil != last_nil) {
            add_error(rules::code(Rule::lex_stmt_1), here(), "`return` takes one value: a function that can fail returns "
                      "its value or its error, not both",
                      "write `return value` where it succeeds and `return err` where it fails; the caller handles "
                      "the error with `f(x)?` or `f(x) else ...`",
                      first_nil ? "return the error alone" : "return the value alone");
            // `return nil, err` loses everything up to `err`; `return v, nil` loses the text from
            // the comma to the end of `nil`.
            attach(first_nil ? "return the error alone" : "return the value alone",
                   {first_nil ? fix::delete_(first, tok_pos(comma + 1))
                              : fix::delete_(tok_pos(comma), *tok_end(j - 1))});
            return;
        }
    }
    bool offer = one_line && tuple_fits;
    add_error(rules::code(Rule::lex_stmt_1), here(), "`return` takes one value: several are returned as a tuple",
              "write `return (a, b)`, with the result type `(A, B)`; the caller takes it apart with `a, b := f()`",
              offer ? "return a tuple" : "");
    // Turns `return a, b` into `return (a, b)`.
    if (offer) attach("return a tuple", {fix::insert(first, "("), fix::at_line_end(first, ")")});
}

}  // namespace zyl::syntax

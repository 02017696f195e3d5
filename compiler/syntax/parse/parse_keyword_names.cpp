// Keywords written where a name belongs: the report, the suggested name and
// the edits that rename the declaration and its later uses.
#include "host/text.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

// The next top-level item starts at a name, keyword or symbol in column 1.
bool item_start(const Token& t) {
    // Only names, keywords and symbols count, so a line break or closing dedent token in column 1
    // doesn't end the scans in `used_later` and `rename_edits`.
    return t.pos.col == 1 && (t.tok.tag == TokTag::Ident || t.tok.tag == TokTag::Kw || t.tok.tag == TokTag::Sym);
}

}  // namespace

// Words that also turn up in ordinary code as themselves. `keyword_as_name` never renames later
// uses of these, because a later `if` or `return` is more likely the real keyword than the misused
// name.
bool expression_keyword(const std::string& word) {
    static const std::set<std::string> words{"return", "break", "continue", "true", "false", "none",  "self", "else",
                                             "elif",   "and",   "or",       "not",  "if",    "while", "for",  "defer",
                                             "unsafe", "fn",    "move",     "mut",  "spawn", "yield", "as"};
    return words.count(word) > 0;
}

// A word with a row gets its synonym, `error` giving `err`; others get an underscore, so `while`
// gives `while_`.
std::string better_name(const std::string& word) {
    static const std::pair<const char*, const char*> rows[] = {
        {"error", "err"},   {"todo", "pending"}, {"any", "some"},    {"unique", "distinct"}, {"all", "every"},
        {"with", "using"},  {"par", "parallel"}, {"ref", "reference"}, {"enum", "kind"},     {"struct", "record"},
        {"use", "usage"},   {"pub", "public"},   {"in", "input"},    {"match", "matched"},   {"fn", "func"},
        {"move", "step"}};
    for (const auto& [k, v] : rows)
        if (word == k) return v;
    return word + "_";
}

// Columns count characters, not bytes, and the end is exclusive: `in` at column 5 covers columns 5
// up to 7. `pos` must be the first character of the word.
fix::Edit rename_edit(ast::Pos pos, const std::string& word, const std::string& better) {
    return fix::span(pos, ast::Pos{pos.line, pos.col + text::char_count(word)}, better);
}

// Judges a keyword by the token after it. `error + 1` reads as a name, since an operator needs a
// value before it, while `match x` doesn't, since a name can't be followed directly by another
// one. `(` is left out because `match (a)` may be a real keyword with its operand.
bool name_use_follows(const Tok& t) {
    switch (t.tag) {
        // `[any for _ in xs]` and `if par then a else b` read the name too.
        case TokTag::Kw: return t.text == "and" || t.text == "or" || t.text == "else" || t.text == "in" || t.text == "for";
        case TokTag::Ident: return t.text == "then";
        case TokTag::Sym: return t.text != "(";
        case TokTag::Newline:
        case TokTag::Dedent:
        case TokTag::Eof: return true;
        default: return false;
    }
}

namespace {

// Looks at the one token `j` and adds an edit if it is the word used as a name; walking the list
// is the caller's job. For an interpolated string it walks the tokens of each hole instead, and
// `depth` bounds that recursion for strings nested in holes.
template <typename List>
void rename_uses_at(const List& toks, int64_t j, const std::string& word, const std::string& better,
                    Edits& edits, int64_t depth) {
    const Tok& t = toks[j].tok;
    if (t.tag == TokTag::Interp) {
        if (depth >= EXPR_DEPTH_LIMIT) return;
        // Each hole has its own token list, so the neighbours checked below come from inside the
        // hole. In `"{error}"` the keyword is followed by the hole's own Eof, which counts as a
        // name use.
        for (const Part& p : t.parts())
            if (p.tag != Part::Lit)
                for (int64_t k = 0; k < (int64_t)p.tokens.size(); k++)
                    rename_uses_at(p.tokens, k, word, better, edits, depth + 1);
        return;
    }
    // The decision needs a following token, so a keyword that is last in its list is left alone.
    if (t.tag != TokTag::Kw || t.text != word || j + 1 >= (int64_t)toks.size()) return;
    // After `.` the keyword is a legal field name: `x.error` must stay when the variable `error`
    // becomes `err`.
    if (j > 0 && toks[j - 1].tok.tag == TokTag::Sym && toks[j - 1].tok.text == ".") return;
    // After a name or a closing bracket `in` is the operator or the loop's own word, as in `x in
    // xs` or `f(x) in xs`; renaming it would break the expression.
    if (word == "in" && j > 0) {
        const Tok& p = toks[j - 1].tok;
        if (p.tag == TokTag::Ident || (p.tag == TokTag::Sym && (p.text == ")" || p.text == "]"))) return;
    }
    const Tok& next = toks[j + 1].tok;
    // These symbols can also start the value being matched, as in `match -x` or `match [a, b]`.
    // Without this test `name_use_follows` would take them for operators after a name, since it
    // accepts each symbol but `(`.
    if (word == "match" && next.tag == TokTag::Sym &&
        (next.text == "-" || next.text == "[" || next.text == "{" || next.text == "|"))
        return;
    if (name_use_follows(next)) edits.push_back(rename_edit(toks[j].pos, word, better));
}

}  // namespace

void rename_uses(const std::vector<Token>& toks, int64_t j, const std::string& word, const std::string& better,
                 Edits& edits) {
    rename_uses_at(toks, j, word, better, edits, 0);
}

void rename_uses(const TokenList& toks, int64_t j, const std::string& word, const std::string& better, Edits& edits) {
    rename_uses_at(toks, j, word, better, edits, 0);
}

// Looks from the token after `k` to the next top-level item. Any keyword token with this text
// counts, real or misused, so a true result means only that a rename of the declaration alone
// might leave uses behind.
bool Parser::used_later(int64_t k, const std::string& word) const {
    for (int64_t j = k + 1; j < (int64_t)tokens.size(); j++) {
        const Token& t = tokens[j];
        if (t.tok.tag == TokTag::Eof || item_start(t)) return false;
        if (t.tok.tag == TokTag::Kw && t.tok.text == word) return true;
    }
    return false;
}

// The declaration at `k` comes first and is renamed without looking at its neighbours; later
// tokens must pass the checks of `rename_uses_at`. The scan ends with the item, so an equal word
// in the next function is untouched.
Edits Parser::rename_edits(int64_t k, const std::string& word, const std::string& better) const {
    Edits out{rename_edit(tokens[k].pos, word, better)};
    for (int64_t j = k + 1; j < (int64_t)tokens.size(); j++) {
        const Token& t = tokens[j];
        if (t.tok.tag == TokTag::Eof || item_start(t)) break;
        rename_uses(tokens, j, word, better, out);
    }
    return out;
}

// Reports the keyword at token `k` and picks how much of a rename to offer: none where uses can't
// be told apart or reached, the declaration alone where nothing else uses it, or the declaration
// with its later uses in the same item.
void Parser::keyword_as_name(int64_t k) {
    std::string word = tok_text(tokens[k].tok);
    ast::Pos pos = tokens[k].pos;
    std::string better = better_name(word);
    std::string message = "`" + word + "` is a keyword and can't be used as a name";
    std::string help = "choose a different name, such as `" + better +
                       "`; a keyword is a name only as a field, after `.` or as a label (lex.kw.3)";
    // `for i, mut x in xs`: the word marks a name, it isn't one; a renamed
    // `mut_ x` would read no better.
    if ((word == "mut" || word == "move") && k + 1 < (int64_t)tokens.size() && tokens[k + 1].tok.tag == TokTag::Ident &&
        k > 0 && tokens[k - 1].tok.tag == TokTag::Sym && tokens[k - 1].tok.text == ",") {
        add_error(rules::code(Rule::lex_kw_1), pos, message,
                  "`" + word + "` can't mark one of several names: `for mut x in xs` changes the elements through its "
                  "one name; with several, loop `for a, b in xs` and change the list through an index");
        return;
    }
    // A later occurrence could be either the keyword or the intended name, so the edit is offered
    // only when there is none; renaming just the declaration would otherwise leave the uses
    // behind.
    if (expression_keyword(word)) {
        if (used_later(k, word)) {
            add_error(rules::code(Rule::lex_kw_1), pos, message, help);
        } else {
            error_fix(rules::code(Rule::lex_kw_1), pos, message, help, "rename `" + word + "` to `" + better + "` here",
                      {rename_edit(pos, word, better)});
        }
        return;
    }
    // Reached only by words outside `expression_keyword`. `sub_expression` copies this set into
    // the parser of each hole, so the word is known there too.
    kw_names.insert(word);
    if (k > 0 && tokens[k - 1].tok.tag == TokTag::Kw &&
        (tokens[k - 1].tok.text == "fn" || tokens[k - 1].tok.text == "struct" || tokens[k - 1].tok.text == "enum" ||
         tokens[k - 1].tok.text == "trait")) {
        // A declared function or type is used by calls and by other items,
        // even other files when it is `pub`, which the rename of one item
        // can't reach (`select(xs)` would stay): only a name used nowhere
        // else is renamed.
        bool is_pub = k > 1 && tokens[k - 2].tok.tag == TokTag::Kw && tokens[k - 2].tok.text == "pub";
        // The error is still reported, only without edits: a partial rename would leave callers
        // with the old name.
        if (is_pub || used_elsewhere(k, word)) {
            add_error(rules::code(Rule::lex_kw_1), pos, message, help);
            return;
        }
        error_fix(rules::code(Rule::lex_kw_1), pos, message, help, "rename `" + word + "` to `" + better + "`",
                  {rename_edit(pos, word, better)});
        return;
    }
    // What is left are names such as variables and parameters, whose uses lie within the same
    // item, so the rename follows them to its end.
    error_fix(rules::code(Rule::lex_kw_1), pos, message, help, "rename `" + word + "` to `" + better + "`",
              rename_edits(k, word, better));
}

// Searches the whole token list, before `k` as well as after, since a function may be called above
// its declaration. Real keyword uses count too: `fn match` gets no fix if a `match` statement
// stands anywhere in the text. Skipping `k` keeps the declaration from counting as its own use.
bool Parser::used_elsewhere(int64_t k, const std::string& word) const {
    for (int64_t j = 0; j < (int64_t)tokens.size(); j++) {
        if (j == k) continue;
        const Tok& t = tokens[j].tok;
        bool member = j > 0 && tokens[j - 1].tok.tag == TokTag::Sym && tokens[j - 1].tok.text == ".";
        if (t.tag == TokTag::Kw && t.text == word && !member) return true;
        if (t.tag == TokTag::Interp) {
            for (const Part& p : t.parts())
                if (p.tag != Part::Lit)
                    for (const Token& h : p.tokens)
                        if (h.tok.tag == TokTag::Kw && h.tok.text == word) return true;
        }
    }
    return false;
}

// Reads a list of names from token `j` up to `:=` and returns the indices of the keywords in it.
// For `a, error := f()` with `a` at 10 it returns 12. Anything but names, commas and the final
// `:=` gives an empty list, as does a list without keywords.
std::vector<int64_t> Parser::keyword_names_declared(int64_t j) const {
    std::vector<int64_t> out;
    while (j + 1 < (int64_t)tokens.size()) {
        const Tok& t = tokens[j].tok;
        // A keyword that `is_as_word` accepts falls through to the next test, where it isn't an
        // Ident either, so the whole list is given up.
        if (t.tag == TokTag::Kw && !is_as_word(t.text)) out.push_back(j);
        else if (t.tag != TokTag::Ident) return {};
        const Tok& n = tokens[j + 1].tok;
        if (n.tag == TokTag::Sym && n.text == ",") j += 2;
        else if (n.tag == TokTag::Sym && n.text == ":=") return out;
        else return {};
    }
    return {};
}

}  // namespace zyl::syntax

// Messages of error types: the literal after an error struct's header or an
// error enum's variant becomes a generated `impl ToStr`, spliced into the
// token list right after the declaration.
#include <algorithm>

#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

const std::vector<std::string>& MESSAGE_WORDS() {
    static const std::vector<std::string> words{"msg", "message", "why", "reason", "text", "detail", "what"};
    return words;
}

namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

void names_into(const Tok& tok, std::vector<std::string>& out, int64_t depth) {
    if (tok.tag != TokTag::Interp || depth > EXPR_DEPTH_LIMIT) return;
    for (const Part& p : tok.parts()) {
        if (p.tag == Part::Lit) continue;
        for (const Token& t : p.tokens) {
            if (t.tok.tag == TokTag::Ident) out.push_back(t.tok.text);
            else if (t.tok.tag == TokTag::Interp) names_into(t.tok, out, depth + 1);
        }
    }
}

}  // namespace

std::vector<std::string> names_in(const Tok& tok) {
    std::vector<std::string> out;
    names_into(tok, out, 0);
    return out;
}

std::vector<std::string> text_names(const Tok& tok) {
    std::vector<std::string> out;
    if (tok.tag != TokTag::Interp) return out;
    for (const Part& p : tok.parts()) {
        if (p.tag == Part::Lit) continue;
        int64_t idents = 0;
        int64_t others = 0;
        std::string word;
        for (const Token& t : p.tokens) {
            TokTag g = t.tok.tag;
            if (g == TokTag::Newline || g == TokTag::Indent || g == TokTag::Dedent || g == TokTag::Eof) continue;
            if (g == TokTag::Ident) {
                idents++;
                word = t.tok.text;
            } else {
                others++;
            }
        }
        if (idents == 1 && others == 0 && contains(MESSAGE_WORDS(), word) && !contains(out, word)) out.push_back(word);
    }
    return out;
}

std::optional<Token> Parser::error_message(bool is_error) {
    if (tag() != TokTag::Str && tag() != TokTag::Interp) return std::nullopt;
    Token t = bump();
    if (!is_error) {
        add_error(rules::code(Rule::err_msg_1), t.pos, rules::message(Rule::err_msg_1),
                  "declare it with `error struct` or `error enum`, or write `impl ToStr`");
        return std::nullopt;
    }
    return t;
}

bool Parser::message_fields(const std::string& name, ast::Pos pos, const std::vector<ast::Field>& fields,
                            const Token& message) {
    std::vector<std::string> missing;
    for (const std::string& n : text_names(message.tok)) {
        bool declared = std::any_of(fields.begin(), fields.end(), [&](const ast::Field& f) { return f.name == n; });
        if (!declared) missing.push_back(n);
    }
    if (missing.empty()) return false;
    int64_t indent_col = pos.col;
    // The tokens of the declaration's line: back from the cursor to its
    // position, then along the line both ways; a scan of the whole list for
    // each such error would make a file of them quadratic.
    // The tokens before the declaration's line may have been released.
    int64_t lowest = int64_t(tokens.released());
    int64_t at = std::min<int64_t>(i, int64_t(tokens.size()) - 1);
    while (at >= lowest && !(tokens[at].pos == pos)) --at;
    auto on_line = [&](int64_t k) {
        if (tokens[k].pos.line != pos.line) return false;
        if (tokens[k].pos.col < indent_col) indent_col = tokens[k].pos.col;
        return true;
    };
    if (at < lowest) {
        for (int64_t k = lowest; k < int64_t(tokens.size()); k++) on_line(k);
    } else {
        for (int64_t k = at; k >= lowest && on_line(k); k--) {
        }
        for (int64_t k = at + 1; k < int64_t(tokens.size()) && on_line(k); k++) {
        }
    }
    std::string pad(size_t(indent_col + 3), ' ');
    std::string insert;
    std::string shown;
    for (const std::string& m : missing) {
        insert += "\n" + pad + m + " str";
        shown += (shown.empty() ? "`" : ", `") + m + " str`";
    }
    error_fix(rules::code(Rule::err_msg_3), message.pos,
              "the message of `" + name + "` shows `" + missing[0] + "`, but `" + name + "` has no field of that name",
              "declare the field on the next line: " + shown, "declare the field",
              {fix::after_expr_fix(message.pos, insert)});
    return true;
}

void Parser::splice_messages(const std::string& name, ast::Pos pos, bool generic,
                             const std::vector<MessageEntry>& entries, const std::optional<Token>& message) {
    int64_t with = 0;
    for (const MessageEntry& e : entries) with += e.message ? 1 : 0;
    if (!message && with == 0) return;
    if (generic) {
        add_error(rules::code(Rule::err_msg_2), pos, "`" + name + "` has type parameters, so it can't have messages",
                  "write `impl ToStr` for it instead");
        return;
    }
    if (with > 0 && with < int64_t(entries.size())) {
        for (const MessageEntry& e : entries) {
            if (e.message) continue;
            add_error(rules::code(Rule::err_msg_2), pos,
                      "some variants of `" + name + "` have a message but `" + e.name + "` doesn't",
                      "give every variant a message, or none (and write `impl ToStr`)");
            return;
        }
    }
    std::vector<Token> g;
    auto put = [&](TokTag tag, std::string text = "") { g.push_back(Token{Tok::with_text(tag, std::move(text)), pos}); };
    auto layout = [&](TokTag tag) { g.push_back(Token{Tok::of(tag), pos}); };
    put(TokTag::Kw, "impl");
    put(TokTag::Ident, "ToStr");
    put(TokTag::Kw, "for");
    put(TokTag::Ident, name);
    layout(TokTag::Newline);
    layout(TokTag::Indent);
    put(TokTag::Kw, "fn");
    put(TokTag::Ident, "to_str");
    put(TokTag::Sym, "(");
    put(TokTag::Kw, "self");
    put(TokTag::Sym, ")");
    put(TokTag::Ident, "str");
    layout(TokTag::Newline);
    layout(TokTag::Indent);
    if (message) {
        g.push_back(*message);
        layout(TokTag::Newline);
    } else {
        put(TokTag::Kw, "match");
        put(TokTag::Kw, "self");
        layout(TokTag::Newline);
        layout(TokTag::Indent);
        for (const MessageEntry& e : entries) {
            if (!e.message) continue;
            put(TokTag::Ident, e.name);
            if (!e.fields.empty()) {
                std::vector<std::string> shown = names_in(e.message->tok);
                put(TokTag::Sym, "(");
                for (const std::string& f : e.fields) {
                    if (!(g.back().tok.tag == TokTag::Sym && g.back().tok.text == "(")) put(TokTag::Sym, ",");
                    put(TokTag::Ident, contains(shown, f) ? f : "_");
                }
                put(TokTag::Sym, ")");
            }
            put(TokTag::Sym, "=>");
            g.push_back(*e.message);
            layout(TokTag::Newline);
        }
        layout(TokTag::Dedent);
    }
    layout(TokTag::Dedent);
    layout(TokTag::Dedent);
    tokens.insert(size_t(i), std::move(g));
}

}  // namespace zyl::syntax

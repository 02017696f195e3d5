// Parser state, entries, token kinds, the cursor and the small operator tables.
#include "host/text.hpp"
#include "syntax/lex/lexer.hpp"
#include "syntax/parse/each_fn.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

Parser::Parser(std::vector<Token> toks) {
    // The cursor relies on a final Eof; a caller's list without one gets it.
    if (toks.empty() || toks.back().tok.tag != TokTag::Eof) {
        ast::Pos p = toks.empty() ? ast::Pos{1, 1} : ast::Pos(toks.back().pos);
        toks.push_back(Token{Tok::of(TokTag::Eof), p});
    }
    tokens = TokenList(std::move(toks));
}

std::set<std::string> generic_names(const std::vector<Token>& tokens) {
    std::set<std::string> out{"List", "Map", "Set", "Channel", "Mutex", "Atomic", "TaskGroup"};
    // Texts compare by their numbers: this looks at every token of a file.
    static const TokText fn("fn"), struct_("struct"), enum_("enum"), open("[");
    for (size_t k = 2; k < tokens.size(); k++) {
        const Tok& c = tokens[k].tok;
        if (c.tag != TokTag::Sym || c.text != open) continue;
        const Tok& a = tokens[k - 2].tok;
        const Tok& b = tokens[k - 1].tok;
        if (a.tag == TokTag::Kw && (a.text == fn || a.text == struct_ || a.text == enum_) && b.tag == TokTag::Ident)
            out.insert(b.text);
    }
    return out;
}

namespace {

// Room for the function list: a `fn` before a name starts one (local
// functions are few, function types have no name), and an error type with
// messages gets its `to_str`; so the list of these wide records does not
// double as it grows and keep the unused half. An `impl` may be derived
// later, its methods put in among the others: room for two each, so that
// doesn't copy the whole list either (room never written isn't touched).
size_t fn_room(const std::vector<Token>& tokens) {
    size_t n = 0;
    static const TokText error("error"), fn("fn"), impl("impl");
    for (size_t k = 1; k < tokens.size(); k++) {
        const Tok& a = tokens[k - 1].tok;
        if (a.tag != TokTag::Kw) continue;
        if (a.text == error || (a.text == fn && tokens[k].tok.tag == TokTag::Ident)) n++;
        else if (a.text == impl) n += 2;
    }
    return n;
}

}  // namespace

ZYL_COPY_MEMBERS_DEFS(Parsed)

Parsed parse_tokens_with(const std::vector<Token>& tokens, const std::set<std::string>& extra) {
    return parse_tokens_with(std::vector<Token>(tokens), extra);
}

namespace {

// Where the functions of a parse_tokens_each_fn go. Its parser is named, so
// that a parse started on the way (a derived impl's) keeps its own list.
struct FnSink {
    const Parser* owner = nullptr;
    const std::function<void(ast::FnDecl&)>* each = nullptr;
    int64_t count = 0;
};
thread_local FnSink* active_sink = nullptr;

struct SinkScope {
    FnSink* saved = active_sink;
    explicit SinkScope(FnSink* s) {
        if (s->each) active_sink = s;
    }
    ~SinkScope() { active_sink = saved; }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;
};

}  // namespace

int64_t add_fn(Parser& p, ast::FnDecl&& f) {
    FnSink* s = active_sink;
    if (s && s->owner == &p) {
        (*s->each)(f);
        return s->count++;
    }
    p.fns.push_back(std::move(f));
    return static_cast<int64_t>(p.fns.size()) - 1;
}

namespace {

Parsed parse_all(std::vector<Token>&& tokens, const std::set<std::string>& extra,
                 const std::function<void(ast::FnDecl&)>* each, const NameSet* generic = nullptr) {
    Parsed out;
    if (!generic) {
        out.generic_types = generic_names(tokens);
        out.generic_types.insert(extra.begin(), extra.end());
    }
    size_t room = each ? 0 : fn_room(tokens);
    Parser p(std::move(tokens));
    p.fns.reserve(room);
    p.generic_types = generic ? *generic : NameSet(out.generic_types);
    {
        FnSink sink{&p, each, 0};
        SinkScope scope(&sink);
        p.top_level();
    }
    out.prog.fns = std::move(p.fns);
    out.prog.structs = std::move(p.structs);
    out.prog.enums = std::move(p.enums);
    out.prog.traits = std::move(p.traits);
    out.prog.impls = std::move(p.impls);
    out.prog.consts = std::move(p.consts);
    out.prog.uses = std::move(p.uses);
    out.prog.public_.assign(p.public_lines.begin(), p.public_lines.end());
    out.prog.asks = std::move(p.asks);
    out.prog.else_ops = std::move(p.else_ops);
    out.diags = std::move(p.diags);
    return out;
}

}  // namespace

Parsed parse_tokens_with(std::vector<Token>&& tokens, const std::set<std::string>& extra) {
    return parse_all(std::move(tokens), extra, nullptr);
}

Parsed parse_tokens_generic(std::vector<Token>&& tokens, const NameSet& generic) {
    return parse_all(std::move(tokens), {}, nullptr, &generic);
}

Parsed parse_tokens_each_fn(std::vector<Token>&& tokens, const std::function<void(ast::FnDecl&)>& each) {
    return parse_all(std::move(tokens), {}, &each);
}

Parsed parse_tokens(const std::vector<Token>& tokens) { return parse_tokens_with(tokens, {}); }

Parsed parse_tokens(std::vector<Token>&& tokens) { return parse_tokens_with(std::move(tokens), {}); }

namespace {
const std::string& no_text() {
    static const std::string none;
    return none;
}
}  // namespace

const std::string& tok_tag(const Tok& t) {
    static const std::string words[] = {"id",  "kw",    "sym",   "str", "bytes",  "interp", "char",
                                        "int", "intmin", "float", "nl",  "indent", "dedent", "eof"};
    return words[static_cast<int>(t.tag)];
}

const std::string& tok_text(const Tok& t) {
    if (t.tag == TokTag::Ident || t.tag == TokTag::Kw || t.tag == TokTag::Sym) return t.text;
    return no_text();
}

bool is_as_word(const std::string& s) { return s == "as"; }

bool ends_line(const Tok& t) {
    return t.tag == TokTag::Newline || t.tag == TokTag::Indent || t.tag == TokTag::Dedent || t.tag == TokTag::Eof;
}

std::optional<ast::BinOp> compound_op(const std::string& s) {
    using B = ast::BinOp;
    static constexpr std::pair<std::string_view, B> rows[] = {
        {"+=", B::Add}, {"-=", B::Sub}, {"*=", B::Mul}, {"/=", B::Div}, {"%=", B::Rem}};
    for (const auto& [k, v] : rows)
        if (s == k) return v;
    return std::nullopt;
}

std::string bit_compound_op(const std::string& s) {
    static constexpr std::pair<std::string_view, const char*> rows[] = {
        {"&=", "&"}, {"|=", "|"}, {"^=", "^"}, {"<<=", "<<"}, {">>=", ">>"}};
    for (const auto& [k, v] : rows)
        if (s == k) return v;
    return "";
}

std::optional<ast::BinOp> comparison_op(const std::string& s) {
    using B = ast::BinOp;
    static constexpr std::pair<std::string_view, B> rows[] = {{"==", B::Eq}, {"!=", B::Ne}, {"<", B::Lt},
                                                     {"<=", B::Le}, {">", B::Gt},  {">=", B::Ge}};
    // Asked after most operands: the first character rules out the rest.
    if (s.empty() || s.size() > 2 || (s[0] != '=' && s[0] != '!' && s[0] != '<' && s[0] != '>')) return std::nullopt;
    for (const auto& [k, v] : rows)
        if (s == k) return v;
    return std::nullopt;
}

std::string bit_method(const std::string& s) {
    static constexpr std::pair<std::string_view, const char*> rows[] = {
        {"&", "bit_and"}, {"^", "bit_xor"}, {"<<", "shl"}, {">>", "shr"}, {"|", "bit_or"}};
    if (s.empty() || s.size() > 2 || (s[0] != '&' && s[0] != '^' && s[0] != '<' && s[0] != '>' && s[0] != '|'))
        return "";
    for (const auto& [k, v] : rows)
        if (s == k) return v;
    return "";
}

bool arith_or_cmp(const std::string& s) {
    static constexpr std::string_view rows[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "..", "..="};
    for (std::string_view r : rows)
        if (s == r) return true;
    return false;
}

bool in_trait(const ast::Within& w) { return w.kind() == ast::Within::Kind::InTrait; }

bool upper_name(const Expr& e) {
    auto* n = std::get_if<Expr::Name>(&e.v);
    if (!n || n->name.empty()) return false;
    size_t at = 0;
    return is_upper(text::decode(n->name, at));
}

std::optional<std::string> expr_name(const Expr& e) {
    if (auto* n = std::get_if<Expr::Name>(&e.v)) return n->name;
    return std::nullopt;
}

std::string tuple_var_name(const std::vector<ast::Binder>& names) {
    std::string s = "(";
    for (size_t k = 0; k < names.size(); k++) s += (k ? ", " : "") + names[k].name;
    return s + ")";
}

ast::Pos start_of(const Expr& e) {
    // Iterative: the left spine of a long chain can be deep.
    const Expr* x = &e;
    while (true) {
        if (auto* b = std::get_if<Expr::Binary>(&x->v)) x = &b->lhs.get();
        else if (auto* c = std::get_if<Expr::Call>(&x->v)) x = &c->callee.get();
        else if (auto* m = std::get_if<Expr::Member>(&x->v)) x = &m->recv.get();
        else if (auto* me = std::get_if<Expr::Method>(&x->v)) x = &me->recv.get();
        else if (auto* ix = std::get_if<Expr::Index>(&x->v)) x = &ix->recv.get();
        else break;
    }
    return std::visit(
        [](const auto& n) -> ast::Pos {
            if constexpr (requires { n.pos; }) return n.pos;
            else return n.name_pos;
        },
        x->v);
}

// Cursor.

const std::string& Parser::tag_at(int64_t n) const { return tok_tag(peek_at(n)); }

bool Parser::expect_sym(std::string_view s, std::string_view what, const std::string& rule) {
    if (eat_sym(s)) return true;
    unexpected(what, rule);
    return false;
}

std::optional<std::string> Parser::ident() const {
    if (tag() == TokTag::Ident) return peek().text;
    return std::nullopt;
}

bool Parser::after_block() const { return i > 0 && tokens[i - 1].tok.tag == TokTag::Dedent; }

bool Parser::adjacent(int64_t k) const {
    if (k < 0 || k + 1 >= (int64_t)tokens.size()) return false;
    const auto& a = tokens[k].pos;
    const auto& b = tokens[k + 1].pos;
    return a.line == b.line && b.col == a.col + 1;
}

bool Parser::line_ends_at(int64_t k) const {
    if (k + 1 >= (int64_t)tokens.size()) return true;
    const Token& n = tokens[k + 1];
    return n.pos.line > tokens[k].pos.line || n.tok.tag == TokTag::Eof;
}

std::optional<ast::Pos> Parser::tok_end(int64_t k) const {
    if (k < 0 || k >= (int64_t)tokens.size()) return std::nullopt;
    std::string t = tok_text(tokens[k].tok);
    if (t.empty()) return std::nullopt;
    return ast::Pos{tokens[k].pos.line, tokens[k].pos.col + text::char_count(t)};
}

bool Parser::attached_before(ast::Pos p) const {
    auto e = tok_end(i - 1);
    // A number keeps only its value; written in decimal, its digits end it.
    if (!e && i >= 1 && tokens[i - 1].tok.tag == TokTag::Int) {
        const Token& t = tokens[i - 1];
        e = ast::Pos{t.pos.line, t.pos.col + int64_t(std::to_string(t.tok.i()).size())};
    }
    return e && *e == p;
}

ast::Pos Parser::next_on_line() const {
    if (i + 1 < (int64_t)tokens.size() && tokens[i + 1].pos.line == tokens[i].pos.line) return tokens[i + 1].pos;
    return here();
}

// Removes the current symbol and the blanks after it, leaving one space where
// it touched the token before: `(): int` and `x:int` keep `) int`, `x int`.
fix::Edit Parser::drop_separator() const {
    ast::Pos at = here();
    return fix::span(at, after_on_line(text::char_count(tok_text(peek()))), attached_before(at) ? " " : "");
}

ast::Pos Parser::after_on_line(int64_t n) const {
    if (i + 1 < (int64_t)tokens.size() && tokens[i + 1].pos.line == tokens[i].pos.line) return tokens[i + 1].pos;
    ast::Pos p = here();
    p.col += n;
    return p;
}

}  // namespace zyl::syntax

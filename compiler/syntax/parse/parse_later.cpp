// A large text parsed with the bodies of its plain top-level functions left
// for later: each such body is found by its indentation, blanked out of the
// text the lexer reads (its lines kept, so every other position holds) but
// for one placeholder line, and lexed and parsed once the function is asked
// for, from its own lines.
#include <memory>

#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

// The placeholder a waiting body reads as: a name no text of ours uses.
const char* const PLACEHOLDER = "zyl_later_body_";

struct Span {
    size_t from = 0, to = 0;  // bytes: the header's line start to the body's last line end
    int64_t line = 0;         // the header's line, from 1
};

// What every waiting body of one text shares.
struct Shared {
    std::string text;
    NameSet generic;
};

bool blank(std::string_view l) { return l.find_first_not_of(" \t\r") == std::string_view::npos; }
bool indented(std::string_view l) { return !l.empty() && (l[0] == ' ' || l[0] == '\t'); }

// A header of one line whose brackets close on it, with no text or comment
// that a bracket count could misread, of a function with no type parameters
// or owner type (whose declarations keep a copy of the body to read).
bool plain_header(std::string_view l) {
    if (!l.starts_with("fn ")) return false;
    size_t open = l.find('(');
    if (open == std::string_view::npos || l.substr(0, open).find_first_of("[.") != std::string_view::npos) return false;
    int depth = 0;
    for (char c : l) {
        if (c == '"' || c == '\'' || c == '#' || c == '\\') return false;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
    }
    return depth == 0;
}

void shift_lines(std::vector<Token>& ts, int32_t by) {
    for (Token& t : ts) {
        t.pos.line += by;
        if (t.tok.tag == TokTag::Interp)
            if (auto* parts = t.tok.parts_mut())
                for (Part& p : *parts) shift_lines(p.tokens, by);
    }
}

class TextBody final : public ast::LaterBody {
public:
    TextBody(std::shared_ptr<const Shared> shared, Span span) : shared_(std::move(shared)), span_(span) {}
    Read read() const override {
        Read out;
        std::string own = shared_->text.substr(span_.from, span_.to - span_.from);
        Lexed lexed = lex(own);
        shift_lines(lexed.tokens, int32_t(span_.line - 1));
        Parsed parsed = parse_tokens_generic(std::move(lexed.tokens), shared_->generic);
        if (!lexed.diags.empty() || !parsed.diags.empty() || parsed.prog.fns.size() != 1) {
            const Diag* d = !lexed.diags.empty() ? &lexed.diags[0] : !parsed.diags.empty() ? &parsed.diags[0] : nullptr;
            out.problem = d ? std::to_string(d->pos.line + (lexed.diags.empty() ? 0 : span_.line - 1)) + ":" +
                                  std::to_string(d->pos.col) + ": " + d->message
                            : "the body at line " + std::to_string(span_.line) + " is no single function";
            return out;
        }
        ast::FnDecl& f = parsed.prog.fns[0];
        out.body = std::move(f.body);
        out.contracts = std::move(f.contracts);
        return out;
    }
    std::shared_ptr<void> share() const override { return std::make_shared<SharedTokenTables>(); }

private:
    std::shared_ptr<const Shared> shared_;
    Span span_;
};

bool is_placeholder(const ast::FnDecl& f) {
    if (!f.body || f.body->size() != 1) return false;
    const auto* e = std::get_if<ast::Stmt::Eval>(&f.body->front().v);
    if (!e) return false;
    const auto* n = std::get_if<ast::Expr::Name>(&e->value.v);
    return n && n->name == PLACEHOLDER;
}

}  // namespace

std::optional<Parsed> parse_later_bodies(const std::string& text, size_t threads) {
    std::vector<std::string_view> lines;
    std::vector<size_t> starts;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::string_view(text).substr(at, end - at));
        starts.push_back(at);
        at = end + 1;
    }
    std::string reduced;
    reduced.reserve(text.size() / 4);
    std::vector<std::pair<int64_t, Span>> spans;  // by the header's line
    for (size_t k = 0; k < lines.size();) {
        size_t last = k;
        // The body: the indented lines below the header, through comments
        // and blank lines between them, up to the last indented one.
        if (plain_header(lines[k]) && k + 1 < lines.size() && indented(lines[k + 1]) && !blank(lines[k + 1])) {
            std::string_view first = lines[k + 1].substr(lines[k + 1].find_first_not_of(" \t"));
            if (!first.starts_with("requires") && !first.starts_with("ensures") && !first.starts_with("#"))
                for (size_t j = k + 1; j < lines.size(); ++j) {
                    if (indented(lines[j]) && !blank(lines[j])) last = j;
                    else if (!blank(lines[j]) && lines[j][0] != '#') break;
                }
        }
        if (last == k) {
            // A comment between functions says nothing the tree keeps (a
            // doc comment does).
            if (!lines[k].starts_with("#") || lines[k].starts_with("##")) reduced += lines[k];
            if (k + 1 < lines.size()) reduced += '\n';
            ++k;
            continue;
        }
        std::string_view first = lines[k + 1];
        reduced += lines[k];
        reduced += '\n';
        reduced += first.substr(0, first.find_first_not_of(" \t"));
        reduced += PLACEHOLDER;
        reduced.append(last - k, '\n');
        if (last + 1 >= lines.size()) reduced.pop_back();
        size_t to = starts[last] + lines[last].size();
        spans.emplace_back(int64_t(k + 1), Span{starts[k], to, int64_t(k + 1)});
        k = last + 1;
    }
    Lexed lexed = lex(reduced);
    if (!lexed.diags.empty()) return std::nullopt;
    std::optional<Parsed> parsed;
    if (threads > 1) parsed = parse_tokens_in_pieces(lexed.tokens, threads);
    if (!parsed) {
        if (lexed.tokens.empty()) lexed = lex(reduced);
        parsed = parse_tokens(std::move(lexed.tokens));
    }
    if (!parsed->diags.empty()) return std::nullopt;
    auto shared = std::make_shared<Shared>();
    shared->text = text;
    shared->generic = NameSet(parsed->generic_types);
    // Every span must meet its function, or a placeholder would stand for
    // a body.
    size_t met = 0, next = 0;
    for (ast::FnDecl& f : parsed->prog.fns) {
        if (!is_placeholder(f)) continue;
        while (next < spans.size() && spans[next].first < f.pos.line) ++next;
        if (next == spans.size() || spans[next].first != f.pos.line) return std::nullopt;
        f.body.reset();
        f.later.body = std::make_shared<TextBody>(shared, spans[next].second);
        ++met;
    }
    if (met != spans.size()) return std::nullopt;
    return parsed;
}

}  // namespace zyl::syntax

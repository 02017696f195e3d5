// The lexer entry, its main loop over lines, and the operations every lexer
// file shares.
#include "syntax/lex/lexer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/fail.hpp"
#include "host/memory.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "syntax/lex/keywords.hpp"

namespace zyl::syntax {

bool is_newline(TokTag t) { return t == TokTag::Newline; }
bool is_layout(TokTag t) { return t == TokTag::Indent || t == TokTag::Dedent; }

void Lexer::push(Tok tok, ast::Pos pos) { tokens.push_back(Token{std::move(tok), pos}); }

void Lexer::push_zero(ast::Pos pos) { push(Tok::integer(0), pos); }

// Hands the settled tokens to `each`: those before the last two line ends
// or layout tokens. Every step that looks back at tokens looks only within
// the logical line being lexed, which starts after one of them, and the
// last token may be a line end that a continuation line takes back.
// Answers the count of tokens at which to try again.
size_t Lexer::hand_over(const TokenSink& each, size_t stretch) {
    size_t n = tokens.size();
    size_t k = n > 0 ? n - 1 : 0;
    int found = 0;
    while (k > 0 && found < 2) {
        --k;
        TokTag t = tokens[k].tok.tag;
        if (t == TokTag::Newline || is_layout(t)) ++found;
    }
    // A bracket open over many lines holds no line end: look again when
    // the list has doubled, so that the looks cost time linear in it.
    if (found < 2 || k == 0) return std::max(n * 2, n + stretch);
    each(std::span<const Token>(tokens.data(), k));
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(k));
    return std::max(tokens.size() * 2, tokens.size() + stretch);
}

void Lexer::error(const std::string& rule, ast::Pos pos, std::string message, std::string help) {
    report(rule, pos, std::move(message), std::move(help), false, "");
}

void Lexer::fixable(const std::string& rule, ast::Pos pos, std::string message, std::string help, std::string fix) {
    report(rule, pos, std::move(message), std::move(help), true, std::move(fix));
}

void Lexer::report(const std::string& rule, ast::Pos pos, std::string message, std::string help, bool fixed,
                   std::string fix) {
    diags.push_back(Diag{rule, pos, std::move(message), fixed, std::move(help), std::move(fix), {}});
}

void Lexer::attach(std::vector<fix::Edit> edits) {
    if (!diags.empty()) diags.back().edits = std::move(edits);
}

void Lexer::comment(Line line, int64_t start, int64_t line_no) {
    if (at(line, start) != '#') return;
    int64_t end = static_cast<int64_t>(line.size());
    while (end > start && text::is_space(line[end - 1])) --end;
    comments.push_back(Comment{{line_no, start + 1}, text_of(line, start, end)});
}

constexpr int64_t FOREIGN_SHOWN = 5;

bool Lexer::foreign_shown(ast::Pos pos) {
    if (++foreign == FOREIGN_SHOWN + 1) foreign_more = pos;
    return foreign <= FOREIGN_SHOWN;
}

void Lexer::foreign_summary() {
    if (foreign <= FOREIGN_SHOWN) return;
    int64_t more = foreign - FOREIGN_SHOWN;
    error(rules::code(Rule::bootstrap_unsupported), foreign_more,
          "from here on, " + std::to_string(more) + " more character" + (more == 1 ? " isn't" : "s aren't") +
              " part of ZYL",
          "remove them; source uses ASCII symbols, with UTF-8 text only in strings, chars and comments (lex.*)");
}

void Lexer::too_deep(ast::Pos pos) {
    error(rules::code(Rule::gram_syntax_1), pos,
          "this expression is nested more than " + std::to_string(NEST_LIMIT) + " levels deep",
          "name the inner part with `x := ...` on its own line");
}

std::string text_of(Line line, int64_t from, int64_t to) {
    // Names and symbols are short and ASCII: gather them on the stack.
    char buf[64];
    int64_t n = to - from;
    if (n <= 64) {
        for (int64_t k = 0; k < n; ++k) {
            char32_t c = line[from + k];
            if (c >= 0x80) goto wide;
            buf[k] = static_cast<char>(c);
        }
        return std::string(buf, static_cast<size_t>(n));
    }
wide:
    // Comments and long strings: the ASCII runs go in whole.
    std::string out;
    out.reserve(static_cast<size_t>(n));
    int64_t k = from;
    while (k < to) {
        int64_t run = k;
        while (run < to && line[run] < 0x80) ++run;
        if (run > k) {
            size_t old = out.size();
            out.resize(old + static_cast<size_t>(run - k));
            char* p = out.data() + old;
            for (; k < run; ++k) *p++ = static_cast<char>(line[k]);
        }
        if (k < to) text::append_utf8(out, line[k++]);
    }
    return out;
}

std::string text_of(const Chars& cs) { return text_of(Line(cs), 0, static_cast<int64_t>(cs.size())); }

bool name_char_wide(char32_t c) { return text::is_alpha(c); }

bool ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_upper(char32_t c) {
    return text::is_upper(c);
}

bool blank(Line line, int64_t from, int64_t to) {
    for (int64_t k = from; k < to; ++k)
        if (line[k] != ' ' && line[k] != '\t') return false;
    return true;
}

bool word_at(Line line, int64_t start, const char* word) {
    int64_t k = start;
    for (const char* p = word; *p; ++p, ++k)
        if (at(line, k) != static_cast<char32_t>(*p)) return false;
    return k >= static_cast<int64_t>(line.size()) || !name_char(line[k]);
}

bool names_something(Line line, int64_t k) {
    while (at(line, k) == ' ') ++k;
    char32_t c = at(line, k);
    if (c == '(') return true;
    if (c == ':') return at(line, k + 1) == '=';
    return c == '=' && at(line, k + 1) != '=';
}

SourceLines::SourceLines(const std::string& source) : src_(source) {
    const char* src = source.data();
    size_t size = source.size();
    static_assert(fs::MAX_READ_BYTES <= int64_t(UINT32_MAX));
    if (size > UINT32_MAX) fail_main("internal error: a source text of more than 4 GiB for the lexer");
    starts_.reserve(size / 24 + 1);
    stops_.reserve(size / 24 + 1);
    size_t i = 0;
    while (true) {
        // A file's unit is the smallest indentation of its code lines, so
        // only a line led by two or three spaces can make it 2 or 3.
        size_t b = i;
        while (b < size && b - i < 4 && src[b] == ' ') ++b;
        if ((b - i == 2 || b - i == 3) && b < size && src[b] != '\t' && src[b] != '\n' && src[b] != '#')
            may_rescale_ = true;
        // The line feed and the bytes past ASCII found in one pass, sixteen
        // bytes at a time where the processor can: every byte of the file
        // passes here.
        size_t stop = size;
        uint32_t high = 0;
        size_t k = i;
#ifdef __SSE2__
        const __m128i feed = _mm_set1_epi8('\n');
        for (; k + 16 <= size; k += 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
            auto nl = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, feed)));
            auto hi = static_cast<uint32_t>(_mm_movemask_epi8(b));
            if (nl) {
                int at = __builtin_ctz(nl);
                high |= hi & ((1u << at) - 1);
                stop = k + static_cast<size_t>(at);
                break;
            }
            high |= hi;
        }
        if (stop == size)
#endif
            for (; k < size; ++k) {
                if (src[k] == '\n') {
                    stop = k;
                    break;
                }
                high |= static_cast<unsigned char>(src[k]) & 0x80;
            }
        bool ascii = high == 0;
        starts_.push_back(static_cast<uint32_t>(i));
        stops_.push_back(static_cast<uint32_t>(stop));
        wide_.push_back(!ascii);
        // A broken sequence at the end of a line may take the line feed.
        if (!ascii)
            while (i < stop) text::decode(source, i);
        else
            i = stop;
        if (i >= size) break;
        ++i;  // the line feed
    }
}

Line SourceLines::operator[](int64_t k) const {
    if (k != last_) {
        last_line_ = place(k);
        last_ = k;
    }
    return last_line_;
}

void SourceLines::release() const {
    used_ = 0;
    last_ = -1;
}

Line SourceLines::place(int64_t k) const {
    size_t from = starts_[k], stop = stops_[k];
    // A line has no more characters than bytes; the widening below may
    // write up to 15 more past its end.
    size_t most = stop - from + 16;
    Block* b = used_ > 0 ? &blocks_[used_ - 1] : nullptr;
    if (!b || b->cap - b->fill < most) {
        constexpr size_t BLOCK = size_t(1) << 14;
        if (used_ < blocks_.size() && blocks_[used_].cap >= most) {
            b = &blocks_[used_];
        } else {
            blocks_.resize(used_);
            size_t cap = std::max(BLOCK, most);
            blocks_.push_back(Block{std::unique_ptr<char32_t[]>(new char32_t[cap]), cap, 0});
            b = &blocks_.back();
        }
        b->fill = 0;
        ++used_;
    }
    char32_t* out = b->data.get() + b->fill;
    size_t n = 0;
    if (!wide_[k]) {
        // Sixteen bytes widened at a time where the processor can: every
        // byte of the file passes here.
        const char* s = src_.data() + from;
        n = stop - from;
        size_t j = 0;
#ifdef __SSE2__
        // Whole chunks up to the end of the text, the last one past the line.
        const char* text_end = src_.data() + src_.size();
        const __m128i zero = _mm_setzero_si128();
        for (; j < n && s + j + 16 <= text_end; j += 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
            __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
            auto* o = reinterpret_cast<__m128i*>(out + j);
            _mm_storeu_si128(o, _mm_unpacklo_epi16(lo, zero));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lo, zero));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(hi, zero));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(hi, zero));
        }
#endif
        for (; j < n; ++j) out[j] = static_cast<unsigned char>(s[j]);
    } else {
        size_t i = from;
        while (i < stop) out[n++] = text::decode(src_, i);
    }
    b->fill += n;
    if (n > 0 && out[n - 1] == '\r') --n;
    return Line(out, n);
}

// Whether every `end` of the text stands alone on its line, as Ruby's and
// Lua's block ends do: a program of this language that names a value `end`
// binds it somewhere, and its lone `end` is that value.
static bool ends_only_close_blocks(const std::string& source) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t k = source.find("end"); k != std::string::npos; k = source.find("end", k + 3)) {
        if ((k > 0 && word(source[k - 1])) || (k + 3 < source.size() && word(source[k + 3]))) continue;
        // A comment line says what it likes.
        size_t head = source.rfind('\n', k);
        head = head == std::string::npos ? 0 : head + 1;
        while (head < k && (source[head] == ' ' || source[head] == '\t')) ++head;
        if (source[head] == '#') continue;
        size_t a = k, b = k + 3;
        while (a > 0 && (source[a - 1] == ' ' || source[a - 1] == '\t')) --a;
        while (b < source.size() && (source[b] == ' ' || source[b] == '\t' || source[b] == '\r')) ++b;
        if ((a > 0 && source[a - 1] != '\n') || (b < source.size() && source[b] != '\n')) return false;
    }
    return true;
}

ScaledLex lex_scaled(const std::string& source, int64_t scale, const TokenSink* each) {
    Lexer lx;
    lx.scale = scale;
    std::vector<int64_t> indents{0};
    SourceLines lines(source);
    // A stretch handed over at a time stays in the caches: fresh pages for
    // a whole file's tokens cost more than lexing them.
    constexpr size_t STRETCH = size_t(1) << 12;
    bool streams = each && scale == 1 && !lines.may_rescale();
    size_t hand_at = STRETCH;
    if (streams) {
        lx.tokens.reserve(2 * STRETCH);
    } else {
        // Dense code has a token for every three bytes or fewer; pages of
        // the reserve that stay unused are never touched, while growing
        // past it would copy every token.
        lx.tokens.reserve(source.size() / 2 + 4);
        mem::prefer_large_pages(lx.tokens.data(), lx.tokens.capacity() * sizeof(Token));
    }
    int64_t n = lines.size();
    int64_t li = 0;
    bool continues = false;
    std::optional<bool> ruby_ends;
    while (li < n) {
        if (streams && lx.tokens.size() >= hand_at) hand_at = lx.hand_over(*each, STRETCH);
        lines.release();
        Line line = lines[li];
        int64_t line_no = li + 1;
        int64_t len = static_cast<int64_t>(line.size());
        int64_t lead = 0;
        while (lead < len && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
        if (lead == len || line[lead] == '#') {
            if (lead < len && at(line, lead + 1) == '[' && text::is_alpha(at(line, lead + 2)))
                lx.rust_attribute(line, lead, line_no);
            lx.comment(line, lead, line_no);
            ++li;
            continue;
        }
        // Ruby's and Lua's `end` alone on a line closes the block its
        // indentation already ends; it goes, and the line reads as blank.
        if (lx.open.empty() && !continues && len - lead >= 3 && text_of(line, lead, lead + 3) == "end" &&
            blank(line, lead + 3, len) && (ruby_ends ? *ruby_ends : *(ruby_ends = ends_only_close_blocks(source)))) {
            lx.fixable(rules::code(Rule::gram_foreign_1), {line_no, lead + 1}, "ZYL has no `end`",
                       "a block ends where its indentation ends", "delete the line");
            lx.attach({fix::line_delete({line_no, 1})});
            ++li;
            continue;
        }
        // Inside another language's braced block too, where the lines are statements.
        if (li > 0 && !continues &&
            std::all_of(lx.open.begin(), lx.open.end(), [](const Open& o) { return o.c == '{'; }))
            lx.allman_brace(line, lead, lines[li - 1], line_no);
        if (lead == 0 && li > 0 && (!lx.open.empty() || continues) && starts_declaration(line)) {
            lx.declaration_break(lines, li);
            continues = false;
        }
        bool joined = lx.continuation(line, lead, continues);
        if (lx.open.empty() && !joined) {
            lx.indentation(line, lead, line_no, indents);
            lx.stmt_lead = text_of(line, 0, lead);
        } else if (lx.scale > 1 && !joined && lead > 0 && line[0] == ' ' &&
                   std::all_of(lx.open.begin(), lx.open.end(), [](const Open& o) { return o.c == '{'; })) {
            // Another language's braced block is re-indented with the rest,
            // or a later round would find its lines at the old width and
            // scale the file again.
            bool spaced = true;
            for (int64_t k = 0; k < lead; ++k) spaced = spaced && line[k] == ' ';
            if (spaced) lx.widths.push_back(Indentation{line_no, lead, lead});
        }
        size_t count = lx.tokens.size();
        int64_t cur = li;
        auto triple = lx.lex_line(line, lead, line_no);
        while (triple) {
            Resume r = lx.multiline(lines, cur, triple->start, triple->raw);
            cur = r.line;
            triple = lx.lex_line(lines[cur], r.col, cur + 1);
        }
        lx.end_line(lines[cur], cur + 1, count, joined, continues);
        li = cur + 1;
    }
    lx.end_file(lines, indents);
    lx.foreign_summary();
    int64_t unit = lx.indent_diags();
    Lexed out;
    out.tokens = std::move(lx.tokens);
    out.diags = std::move(lx.diags);
    out.comments = std::move(lx.comments);
    return ScaledLex{std::move(out), unit};
}

ZYL_COPY_MEMBERS_DEFS(Lexed)

namespace {
std::atomic<int64_t> lexed_texts{0};
}  // namespace

int64_t lex_count() { return lexed_texts.load(std::memory_order_relaxed); }

Lexed lex(const std::string& source) {
    lexed_texts.fetch_add(1, std::memory_order_relaxed);
    ScaledLex first = lex_scaled(source, 1);
    if (first.unit > 0) return lex_scaled(source, first.unit).lexed;
    return std::move(first.lexed);
}

Lexed lex_each(const std::string& source, const TokenSink& each) {
    // A first pass that streamed can't have found a unit: it streams only
    // where no code line is led by two or three spaces.
    ScaledLex first = lex_scaled(source, 1, &each);
    Lexed out = first.unit > 0 ? lex_scaled(source, first.unit).lexed : std::move(first.lexed);
    each(out.tokens);
    out.tokens = {};
    return out;
}

}  // namespace zyl::syntax

// The translator: a header's defines, enumerators and function declarations
// become module lines; typedefs only teach it type names. A name is declared
// once, the first time it is met.
#include "cheader/cheader.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

namespace {

// Only the first character is decoded, so a name that opens with a non-ASCII letter passes. The
// empty string is refused before the decode.
bool starts_ident(const std::string& s) {
    size_t i = 0;
    return !s.empty() && ident_start(text::decode(s, i));
}

bool starts_digit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

bool contains(const Toks& toks, const std::string& t) {
    for (const std::string& x : toks)
        if (x == t) return true;
    return false;
}

// Takes one declaration gathered by module_text. A typedef goes to add_typedef; the rest is
// offered to prototype, and what that can't express, such as a variable or a record, is dropped
// without a message.
void translate(const Toks& decl, State& st, bool windows) {
    // The `;` after a record's body ends a declaration for which nothing was gathered.
    if (decl.empty()) return;
    if (decl[0] == "typedef") {
        add_typedef(decl, st.aliases, windows);
        return;
    }
    auto p = prototype(decl, st.aliases, windows);
    // Functions share `seen` with constants, so a function whose name a define or enumerator
    // already took is left out.
    if (p && !st.seen.count(p->first)) {
        st.seen.insert(p->first);
        st.lines.push_back(p->second);
    }
}

}  // namespace

// Words that neither a constant nor a function may be called. usable_name and prototype leave such
// a declaration out instead of renaming it.
const std::set<std::string>& RESERVED() {
    static const std::set<std::string> t = {
        "and",  "any",   "as",    "break", "continue", "defer",  "elif",   "else",  "ensures", "enum",   "error",
        "extern", "false", "fn",  "for",   "if",       "impl",   "in",     "invariant", "match", "move", "mut",
        "none", "not",   "or",    "par",   "pub",      "ref",    "requires", "return", "select", "self", "spawn",
        "struct", "todo", "trait", "true", "unique",   "unsafe", "use",    "while", "with"};
    return t;
}

// `seen` makes the first definition win: after `#define N 1`, a second `#define N 2` is refused
// and N stays 1.
bool usable_name(const std::string& name, const std::set<std::string>& seen) {
    return starts_ident(name) && !RESERVED().count(name) && !text::starts_with(name, "__") && !seen.count(name);
}

// Keeps three records in step: `seen` blocks a second declaration, `ints` lets later defines and
// enumerators compute with the value, and `lines` holds the output. A refused name enters none of
// them.
void add_const(const std::string& name, int64_t value, State& st) {
    if (!usable_name(name, st.seen)) return;
    st.seen.insert(name);
    st.ints[name] = value;
    st.lines.push_back("pub " + name + " := " + std::to_string(value));
}

// Tries the body as a string, then as a number with a decimal point, then as an integer
// expression. A body that fits none gives no line and leaves its name out of `seen`, so a later
// declaration can still take it.
void add_define(const std::string& name, const Toks& body, State& st) {
    if (body.empty() || !usable_name(name, st.seen)) return;
    Toks b = unparen(body);
    if (b.size() == 1 && !b[0].empty() && b[0][0] == '"') {
        auto s = c_string(b[0]);
        if (!s) return;
        st.seen.insert(name);
        st.lines.push_back("pub " + name + " := \"" + *s + "\"");
        return;
    }
    std::string sign;
    Toks digits = b;
    // The lexer makes `-` a token of its own, so `-1.5` arrives as two. The sign is set aside here
    // and put back before the converted number.
    if (b.size() == 2 && b[0] == "-") {
        sign = "-";
        digits = Toks(b.begin() + 1, b.end());
    }
    // The point decides the path: `2.5` is handled here, while `10` goes on to the integer
    // evaluator.
    if (digits.size() == 1 && starts_digit(digits[0]) && digits[0].find('.') != std::string::npos) {
        auto f = float_text(digits[0]);
        if (!f) return;
        st.seen.insert(name);
        st.lines.push_back("pub " + name + " := " + sign + *f);
        return;
    }
    Ev e = ev_bin(body, 0, 0, st.ints);
    // The evaluator must also have reached the end of the body. Otherwise a body that only starts
    // with an integer expression would be declared as that integer.
    if (e.ok && e.pos == body.size()) add_const(name, e.v, st);
}

// Counts as C does: `{A, B = 5, C}` declares 0, 5 and 6. `known` tells whether the running value
// in `next` can be relied on.
void add_enum(const Toks& inside, State& st) {
    int64_t next = 0;
    bool known = true;
    for (const Toks& raw : split_params(inside)) {
        Toks part = clean(raw);
        // A trailing comma leaves an empty last part, which must not use up a number.
        if (part.empty()) continue;
        if (part.size() > 1) {
            if (part[1] == "=") {
                auto v = eval_int(Toks(part.begin() + 2, part.end()), st.ints);
                // If an initializer can't be evaluated, its enumerator and those counted from it
                // are left out until the next one that can. In `{A = ..., B, C = 3}` with A
                // unreadable, only C is declared.
                known = v.has_value();
                if (v) next = *v;
            } else {
                known = false;
            }
        }
        if (!known) continue;
        // A name that add_const refuses still uses up its number, so the enumerators after it keep
        // their C values.
        add_const(part[0], next, st);
        // Keeps within range: initializers are, and steps are few.
        next++;
    }
}

// Teaches `aliases` a name and writes no line. The last token is the name and those before it are
// the type, so an array typedef, which ends in `]`, is passed over. A repeated typedef replaces
// the earlier entry.
void add_typedef(const Toks& decl, Aliases& aliases, bool windows) {
    Toks d = clean(Toks(decl.begin() + 1, decl.end()));
    if (auto fp = fn_pointer_name(d)) {
        // The name is empty for an unnamed pointer such as `int (*)(int)`, which leaves nothing to
        // register.
        if (!fp->empty()) aliases[*fp] = "*u8";
        return;
    }
    if (d.size() < 2 || contains(d, "(")) return;
    const std::string& name = d.back();
    if (!starts_ident(name)) return;
    auto t = parse_type(Toks(d.begin(), d.end() - 1), aliases, windows);
    // A record by value and plain `void` get no alias. Pointers to such a name still work, because
    // parse_type maps an unknown name with a star to `*u8`.
    if (!t || t->empty()) return;
    aliases[name] = *t;
}

// Splits the declaration at its first `(`: the token before it is the name, and what precedes that
// is the return type. `int puts(const char *s)` becomes `pub extern c fn puts(a0 *u8) i32`. One
// part that can't be expressed drops the whole function.
std::optional<std::pair<std::string, std::string>> prototype(const Toks& decl, const Aliases& aliases, bool windows) {
    Toks d = clean(decl);
    size_t p = 0;
    while (p < d.size() && d[p] != "(") p++;
    // A return type and a name must both stand before the parenthesis, hence at least two tokens.
    if (p >= d.size() || p < 2) return std::nullopt;
    const std::string& name = d[p - 1];
    if (RESERVED().count(name) || text::starts_with(name, "__") || !starts_ident(name)) return std::nullopt;
    size_t close = after_group(d, p) - 1;
    // after_group gives the list's size for an unclosed group, so the token found must be checked
    // to be the closing parenthesis.
    if (close <= p || close >= d.size() || d[close] != ")") return std::nullopt;
    // An empty result means `void` and is written as no return type; only none drops the function.
    auto ret = parse_type(Toks(d.begin(), d.begin() + long(p - 1)), aliases, windows);
    if (!ret) return std::nullopt;
    Toks params(d.begin() + long(p + 1), d.begin() + long(close));
    std::vector<std::string> texts;
    bool variadic = false;
    int64_t ints = 0, floats = 0;
    if (!(params.empty() || (params.size() == 1 && params[0] == "void"))) {
        for (const Toks& part : split_params(params)) {
            // The lexer splits an ellipsis into three `.` tokens. It needs a typed parameter
            // before it and ends the list.
            if (part.size() == 3 && part[0] == "." && part[1] == "." && part[2] == ".") {
                if (texts.empty()) return std::nullopt;
                variadic = true;
                break;
            }
            if (contains(part, ".")) return std::nullopt;
            auto t = param_type(part, aliases, windows);
            if (!t) return std::nullopt;
            (*t == "f32" || *t == "float" ? floats : ints)++;
            // Parameters are named by position, so unnamed ones and names that are reserved words
            // need no special care.
            texts.push_back("a" + std::to_string(texts.size()) + " " + *t);
        }
    }
    // The two counts are separate, so six integers or pointers together with eight floats still
    // pass. Variadic arguments aren't counted.
    if (ints > 6 || floats > 8) return std::nullopt;
    if (variadic) texts.push_back("...");
    std::string line = "pub extern c fn " + name + "(" + text::join(texts, ", ") + ")";
    if (!ret->empty()) line += " " + *ret;
    return std::make_pair(name, line);
}

// Accepts `enum {`, `enum color {` and both forms after `typedef`. The length limit keeps out a
// longer head, such as a function returning an enum.
bool is_enum_head(const Toks& d) {
    if (d.empty()) return false;
    if (d[0] == "enum") return d.size() <= 2;
    return d[0] == "typedef" && (d.size() == 2 || d.size() == 3) && d[1] == "enum";
}

// Each outer turn gathers one declaration and translates it. Typedefs and constants take effect in
// text order, so a type must be taught before the prototype that uses it. The result is empty when
// nothing could be declared.
std::string module_text(const std::string& text, bool windows) {
    Toks toks = tokens(text);
    State st;
    st.aliases = scalar_name(windows);
    size_t i = 0;
    while (i < toks.size()) {
        Toks decl;
        int64_t depth = 0;
        bool ended = false;
        while (i < toks.size() && !ended) {
            const std::string& t = toks[i];
            if (t == "#define") {
                // A define is handled where it is met, even in the middle of a declaration; the
                // tokens already in `decl` stay and gathering goes on after the `#end` mark.
                size_t end = directive_end(toks, i);
                if (i + 1 < end) add_define(toks[i + 1], Toks(toks.begin() + long(i + 2), toks.begin() + long(end)), st);
                i = end < toks.size() ? end + 1 : end;
                continue;
            }
            // Bodies are skipped with their closing brace, so one met here closes a linkage block
            // that was entered below.
            if (t == "}" && depth == 0) {
                i++;
                ended = true;
                break;
            }
            if (t == "(" || t == "[") depth++;
            if (t == ")" || t == "]") depth--;
            if (t == ";" && depth == 0) {
                i++;
                ended = true;
                break;
            }
            if (t == "{" && depth == 0) {
                // The lexer drops the "C" literal, which leaves a lone `extern` before the brace.
                if (decl.size() == 1 && decl[0] == "extern") {
                    // extern "C" { ... }: its contents are top-level declarations.
                    decl.clear();
                    i++;
                    continue;
                }
                size_t after = after_group(toks, i);
                Toks head = clean(decl);
                if (is_enum_head(head)) {
                    size_t close = after > 0 ? after - 1 : after;
                    add_enum(Toks(toks.begin() + long(i + 1), toks.begin() + long(std::min(close, toks.size()))), st);
                    Toks tail;
                    size_t k = after;
                    while (k < toks.size() && toks[k] != ";" && toks[k] != "{" && toks[k] != "}") {
                        if (toks[k] == "#define") {
                            size_t end = directive_end(toks, k);
                            k = end < toks.size() ? end + 1 : end;
                            continue;
                        }
                        tail.push_back(toks[k]);
                        k++;
                    }
                    if (k < toks.size() && toks[k] == ";") k++;
                    // In `typedef enum { A } color;` the name comes after the body, so it is taken
                    // from the tail and not by add_typedef.
                    if (!decl.empty() && decl[0] == "typedef" && !tail.empty()) st.aliases[tail.back()] = "i32";
                    after = k;
                }
                i = after;
                ended = true;
                break;
            }
            decl.push_back(t);
            i++;
        }
        translate(decl, st, windows);
    }
    if (st.lines.empty()) return "";
    return text::join(st.lines, "\n") + "\n";
}

}  // namespace zyl::cheader

// Text left on a statement's line that another language would have taken:
// `assert x`, `go f()`, `a, b = b, a`, `x: int = 5`, `::` paths, `new`,
// `c ? a : b`, `=>` function literals, struct braces, Go's `[]T{a, b}` and
// macro calls.
#include <algorithm>
#include <cctype>
#include <set>
#include "host/text.hpp"
#include "syntax/parse/render.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

// Inlined: the literal's word is then a constant, not made at each call.
[[gnu::always_inline]] inline bool sym_is(const Token& t, const char* s) {
    return t.tok.tag == TokTag::Sym && t.tok.text == s;
}
[[gnu::always_inline]] inline bool id_is(const Token& t, const char* s) {
    return t.tok.tag == TokTag::Ident && t.tok.text == s;
}
bool line_end(const Token& t) { return t.tok.tag == TokTag::Newline || t.tok.tag == TokTag::Eof; }

// `|a, b|`: the names of an arrow function's head, tokens [first, arrow).
std::string arrow_head(const TokenList& ts, int64_t first, int64_t arrow) {
    std::string head = "|";
    bool more = false;
    for (int64_t k = first; k < arrow; k++)
        if (ts[k].tok.tag == TokTag::Ident) {
            head += (more ? ", " : "") + ts[k].tok.text;
            more = true;
        }
    return head + "|";
}

// The type of a one-token literal, "" for any other token.
std::string literal_type(const Token& t) {
    switch (t.tok.tag) {
    case TokTag::Int: case TokTag::IntMin: return "int";
    case TokTag::Float: return "float";
    case TokTag::Str: case TokTag::Interp: return "str";
    case TokTag::Char: return "char";
    default: return t.tok.text == "true" || t.tok.text == "false" ? "bool" : "";
    }
}

}  // namespace

// JavaScript's object literal `{a: 1, b: 2}` from token k, every entry a
// bare name and a colon: where it ends (past its `}`), its keys' tokens
// added to keys; -1 for another value.
static int64_t object_end(const TokenList& ts, int64_t k, int64_t end, std::vector<int64_t>& keys) {
    auto sym = [&](int64_t j, const char* x) { return ts[j].tok.tag == TokTag::Sym && ts[j].tok.text == x; };
    if (!sym(k, "{")) return -1;
    int64_t depth = 0, j = k;
    size_t had = keys.size();
    for (; j < end; ++j) {
        if (sym(j, "{") || sym(j, "(") || sym(j, "[")) depth++;
        else if (sym(j, "}") || sym(j, ")") || sym(j, "]")) {
            if (--depth == 0) break;
        }
        bool entry = depth == 1 && (j == k || sym(j, ","));
        if (!entry) continue;
        if (j + 2 >= end || ts[j + 1].tok.tag != TokTag::Ident || !sym(j + 2, ":")) return -1;
        keys.push_back(j + 1);
    }
    return j >= end || keys.size() == had ? -1 : j + 1;
}

static std::optional<std::vector<int64_t>> object_keys(const TokenList& ts, int64_t from, int64_t end) {
    std::vector<int64_t> keys;
    if (end - from < 2 || ts[from].pos.line != ts[end - 1].pos.line || object_end(ts, from, end, keys) != end)
        return std::nullopt;
    return keys;
}

std::optional<std::vector<std::string>> declared_fields(const TokenList& ts, const std::string& name) {
    int64_t n = (int64_t)ts.size();
    for (int64_t k = 0; k + 2 < n; ++k) {
        if (!(ts[k].tok.tag == TokTag::Kw && ts[k].tok.text == "struct" && ts[k + 1].tok.text == name)) continue;
        int64_t j = k + 2;
        if (sym_is(ts[j], ":") && j + 1 < n) ++j;  // Python's `struct Rect:`, its own mistake beside this one
        if (ts[j].tok.tag != TokTag::Newline || j + 1 >= n || ts[j + 1].tok.tag != TokTag::Indent) return std::nullopt;
        std::vector<std::string> fields;
        for (j += 2; j < n && ts[j].tok.tag != TokTag::Dedent; ++j)
            if (ts[j].tok.tag == TokTag::Ident && (ts[j - 1].tok.tag == TokTag::Newline || ts[j - 1].tok.tag == TokTag::Indent))
                fields.push_back(ts[j].tok.text);
            else if (ts[j].tok.tag == TokTag::Indent || ts[j].tok.tag == TokTag::Kw)
                return std::nullopt;
        return fields;
    }
    return std::nullopt;
}

bool declares_new(const TokenList& ts) {
    for (size_t k = 1; k + 1 < ts.size(); ++k) {
        if (ts[k].tok.text != "new" || !sym_is(ts[k + 1], "(")) continue;
        if (ts[k - 1].tok.text == "fn") return true;                                  // Rust's `fn new(`
        if (k >= 3 && sym_is(ts[k - 1], ".") && ts[k - 3].tok.text == "fn") return true;  // `fn T.new(`
    }
    return false;
}

PunnedArgs punned_args(const TokenList& ts, int64_t open, int64_t close, const std::string& name) {
    PunnedArgs out;
    std::vector<std::pair<int64_t, int64_t>> args;  // each argument's tokens [from, to)
    int64_t depth = 0, from = open + 1;
    for (int64_t k = open + 1; k < close; ++k) {
        const std::string& t = ts[k].tok.tag == TokTag::Sym ? ts[k].tok.text.str() : "";
        if (t == "(" || t == "[" || t == "{") depth++;
        else if (t == ")" || t == "]" || t == "}") depth--;
        else if (t == "," && depth == 0) {
            args.push_back({from, k});
            from = k + 1;
        } else if (t == ":" && depth == 0 && k == from + 1) {
            return out;  // labelled: every reading names the fields
        }
    }
    if (from < close) args.push_back({from, close});
    auto fields = declared_fields(ts, name);
    for (size_t a = 0; a < args.size(); ++a) {
        out.starts.push_back(args[a].first);
        if (args[a].second != args[a].first + 1 || ts[args[a].first].tok.tag != TokTag::Ident) continue;
        const std::string& w = ts[args[a].first].tok.text;
        if (!fields) {
            out.moved = true;
            continue;
        }
        auto at = std::find(fields->begin(), fields->end(), w);
        if (at != fields->end() && size_t(at - fields->begin()) != a) out.moved = true;
    }
    if (fields && fields->size() == args.size()) out.fields = *fields;
    return out;
}

// The braces of JavaScript's object literals `{a: 1, b: 2}` making up the
// value [from, end) on one line, alone or as the elements of a list, where
// the written type is a struct's name or a list of it; with whether the
// file declares that struct with exactly the literals' keys as its fields.
std::optional<std::pair<std::vector<int64_t>, bool>> object_literals(const TokenList& ts, int64_t from, int64_t end,
                                                                     const std::string& written) {
    bool list = written.rfind("List[", 0) == 0 && written.back() == ']';
    std::string name = list ? written.substr(5, written.size() - 6) : written;
    if (name.empty() || !(name[0] >= 'A' && name[0] <= 'Z') ||
        !std::all_of(name.begin(), name.end(), [](char ch) { return std::isalnum((unsigned char)ch) || ch == '_'; }))
        return std::nullopt;
    auto sym = [&](int64_t k, const char* x) { return ts[k].tok.tag == TokTag::Sym && ts[k].tok.text == x; };
    if (end - from < 2 || ts[from].pos.line != ts[end - 1].pos.line) return std::nullopt;
    // One object from k: its keys, and where it ends (after its `}`).
    std::vector<std::vector<std::string>> keys;
    auto object = [&](int64_t k) -> int64_t {
        std::vector<int64_t> at;
        int64_t after = object_end(ts, k, end, at);
        std::vector<std::string> ks;
        for (int64_t a : at) ks.push_back(ts[a].tok.text);
        keys.push_back(ks);
        return after;
    };
    std::vector<int64_t> braces;
    if (!list) {
        if (object(from) != end) return std::nullopt;
        braces.push_back(from);
    } else {
        if (!sym(from, "[") || !sym(end - 1, "]")) return std::nullopt;
        for (int64_t k = from + 1; k < end - 1;) {
            int64_t after = object(k);
            if (after < 0) return std::nullopt;
            braces.push_back(k);
            k = after;
            if (sym(k, ",")) ++k;
            else if (k != end - 1) return std::nullopt;
        }
        if (braces.empty()) return std::nullopt;
    }
    std::vector<std::string> fields = declared_fields(ts, name).value_or(std::vector<std::string>{});
    std::sort(fields.begin(), fields.end());
    bool same = !fields.empty();
    for (auto& ks : keys) {
        std::sort(ks.begin(), ks.end());
        same = same && ks == fields;
    }
    return std::pair(braces, same);
}


// Whether the type written in [from, to) names a trait the file declares
// (`xs: List[Shape]`): a value's own type is then never the one meant.
static std::string named_trait(const TokenList& ts, int64_t from, int64_t to) {
    int64_t n = (int64_t)ts.size();
    for (int64_t k = from; k < to; ++k) {
        if (ts[k].tok.tag != TokTag::Ident) continue;
        for (int64_t j = 0; j + 1 < n; ++j)
            if (ts[j].tok.tag == TokTag::Kw && ts[j].tok.text == "trait" && ts[j + 1].tok.text == ts[k].tok.text)
                return ts[k].tok.text;
    }
    return "";
}

// Ruby's `(1..4).each`: its `..` takes the end in, ZYL's `..=` does.
// The receiver [from, dot) in parentheses; each top-level `..` becomes `..=`.
static void ruby_range_ends(const TokenList& ts, int64_t from, int64_t dot, std::vector<fix::Edit>& edits) {
    if (dot - from < 3 || !sym_is(ts[from], "(") || !sym_is(ts[dot - 1], ")")) return;
    int64_t depth = 0;
    for (int64_t k = from; k < dot; ++k) {
        if (sym_is(ts[k], "(") || sym_is(ts[k], "[")) ++depth;
        if (sym_is(ts[k], ")") || sym_is(ts[k], "]")) --depth;
        if (depth == 0 && k != dot - 1) return;
        if (depth == 1 && sym_is(ts[k], ".."))
            edits.push_back(fix::span(ts[k].pos, ast::Pos{ts[k].pos.line, ts[k].pos.col + 2}, "..="));
    }
}

std::string evident_type(const TokenList& ts, int64_t from, int64_t to) {
    if (to - from == 1) return literal_type(ts[from]);
    if (to - from == 2 && sym_is(ts[from], "-")) {
        std::string t = literal_type(ts[from + 1]);
        return t == "int" || t == "float" ? t : "";
    }
    if (to - from >= 3 && sym_is(ts[from], "[") && sym_is(ts[to - 1], "]")) {
        std::string elem;
        for (int64_t k = from + 1; k < to - 1; k += 2) {
            std::string t = literal_type(ts[k]);
            if (t.empty() || (!elem.empty() && t != elem)) return "";
            if (k + 1 < to - 1 && !sym_is(ts[k + 1], ",")) return "";
            elem = t;
        }
        return "List[" + elem + "]";
    }
    const Token& head = ts[from];
    if (head.tok.tag == TokTag::Ident && !head.tok.text.empty() && head.tok.text[0] >= 'A' && head.tok.text[0] <= 'Z' &&
        to - from >= 3 && sym_is(ts[from + 1], "(") && sym_is(ts[to - 1], ")")) {
        int64_t depth = 0;
        for (int64_t k = from + 1; k < to; ++k) {
            if (sym_is(ts[k], "(")) ++depth;
            if (sym_is(ts[k], ")") && --depth == 0 && k != to - 1) return "";
        }
        return head.tok.text;
    }
    return "";
}

namespace {

// A Rust type's words, `>>` split in two, as this language writes it.
std::string rust_type_words(const std::vector<std::string>& w, size_t from, size_t to) {
    if (to - from == 1) {
        static const std::pair<const char*, const char*> names[] = {
            {"i64", "int"}, {"isize", "int"}, {"usize", "int"}, {"f64", "float"}, {"bool", "bool"}, {"char", "char"},
            {"String", "str"}, {"int", "int"}, {"float", "float"}, {"str", "str"}, {"i32", "i32"}, {"u32", "u32"},
            {"u8", "u8"}, {"u64", "u64"}, {"i8", "i8"}, {"i16", "i16"}, {"u16", "u16"},
            // Swift's and Kotlin's names of the same types.
            {"Int", "int"}, {"Long", "int"}, {"Double", "float"}, {"Bool", "bool"}, {"Boolean", "bool"},
            // Java's boxed `Integer`.
            {"Integer", "int"}};
        for (auto [rust, zyl] : names)
            if (w[from] == rust) return zyl;
        // The program's own type keeps its name.
        const std::string& t = w[from];
        bool own = !t.empty() && t[0] >= 'A' && t[0] <= 'Z' &&
                   std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
        return own && t != "Self" ? t : "";
    }
    if (w[from] == "&") return rust_type_words(w, from + 1, to);
    // The types between brackets at [open, to - 1), each as written here;
    // none when one isn't known.
    auto inner = [&](size_t open) {
        std::vector<std::string> args;
        int64_t depth = 0;
        size_t start = open;
        for (size_t k = open; k < to; ++k) {
            bool last = k == to - 1;
            if (!last && (w[k] == "<" || w[k] == "(")) ++depth;
            if (!last && (w[k] == ">" || w[k] == ")")) --depth;
            if (last || (depth == 0 && w[k] == ",")) {
                std::string a = k == start ? "" : rust_type_words(w, start, k);
                if (a.empty()) return std::vector<std::string>{};
                args.push_back(a);
                start = k + 1;
            }
        }
        return args;
    };
    auto joined = [](const std::vector<std::string>& args) {
        std::string out = args[0];
        for (size_t k = 1; k < args.size(); ++k) out += ", " + args[k];
        return out;
    };
    // A tuple, `(String, i32)`, is written alike.
    if (to - from >= 4 && w[from] == "(" && w[to - 1] == ")") {
        std::vector<std::string> args = inner(from + 1);
        return args.empty() ? "" : "(" + joined(args) + ")";
    }
    // `Vec<T>`, `HashMap<K, V>`, `HashSet<T>` and their B-tree kin, nested.
    if (to - from < 4 || w[from + 1] != "<" || w[to - 1] != ">") return "";
    // Rust's `Option<T>` and Java's `Optional<T>`: an optional, `T?`.
    if (w[from] == "Option" || w[from] == "Optional") {
        std::vector<std::string> args = inner(from + 2);
        return args.size() == 1 && args[0].back() != '?' ? args[0] + "?" : "";
    }
    static const std::pair<const char*, const char*> kinds[] = {
        {"Vec", "List"}, {"VecDeque", "List"}, {"HashMap", "Map"}, {"BTreeMap", "Map"}, {"HashSet", "Set"}, {"BTreeSet", "Set"}};
    std::string kind;
    for (auto [rust, zyl] : kinds)
        if (w[from] == rust) kind = zyl;
    if (kind.empty()) return "";
    std::vector<std::string> args = inner(from + 2);
    if (args.size() != (kind == "Map" ? 2u : 1u)) return "";
    return kind + "[" + joined(args) + "]";
}

}  // namespace

std::string rust_type_text(const TokenList& ts, int64_t from, int64_t to) {
    std::vector<std::string> w;
    for (int64_t k = from; k < to; ++k) {
        const std::string& t = ts[k].tok.text;
        if (sym_is(ts[k], ">>")) {
            w.push_back(">");
            w.push_back(">");
        } else {
            w.push_back(t);
        }
    }
    return w.empty() ? "" : rust_type_words(w, 0, w.size());
}

bool typed_by_context(const TokenList& ts, int64_t type_from, int64_t type_to, int64_t value_to) {
    // Other languages' float, sized and number types too (Swift's `Double`,
    // Go's `float32`, TypeScript's `number`, whose 7 / 2 is 3.5).
    static const std::set<std::string> CONTEXT_TYPES = {
        "float",  "f32",    "f64",     "double", "i8",     "i16",    "i32",    "i64",     "u8",     "u16",
        "u32",    "u64",    "?",       "Double", "Float",  "Float32", "Float64", "CGFloat", "float32", "float64",
        "Int8",   "Int16",  "Int32",   "UInt8",  "UInt16", "UInt32", "UInt64", "UInt",    "Short",  "Byte",
        "int8",   "int16",  "int32",   "uint8",  "uint16", "uint32", "uint64", "uint",    "byte",   "number"};
    for (int64_t k = type_from; k < type_to; ++k)
        if (CONTEXT_TYPES.count(ts[k].tok.text)) return true;
    for (int64_t k = type_to + 1; k < value_to; ++k) {
        const std::string& t = ts[k].tok.text;
        if (t == "none" || t == "None" || t == "null" || t == "nil") return true;
        bool open = sym_is(ts[k], "[") || sym_is(ts[k], "{");
        if (open && k + 1 < value_to && (sym_is(ts[k + 1], "]") || sym_is(ts[k + 1], "}"))) return true;
    }
    return untyped_literal(ts, type_to + 1, value_to);
}

bool untyped_literal(const TokenList& ts, int64_t from, int64_t to) {
    for (int64_t k = from; k + 2 < to; ++k) {
        bool starts = k > 0 && (sym_is(ts[k - 1], "=") || sym_is(ts[k - 1], "[") || sym_is(ts[k - 1], "(") ||
                                sym_is(ts[k - 1], ",") || sym_is(ts[k - 1], ":") || sym_is(ts[k - 1], "{"));
        if (starts && sym_is(ts[k], "|") && ts[k + 1].tok.tag == TokTag::Ident &&
            (sym_is(ts[k + 2], "|") || sym_is(ts[k + 2], ",")))
            return true;
    }
    return false;
}

namespace {

int64_t end_of_line(const TokenList& ts, int64_t k) {
    int64_t n = static_cast<int64_t>(ts.size());
    while (k < n && !line_end(ts[k])) ++k;
    return k;
}

}  // namespace

// Rust's `s.parse::<i64>()`: the text's own conversions name their type,
// and other type arguments go in brackets. Only a target that is `int` or
// `float` itself keeps the meaning when renamed; a sized one is offered.
void Parser::turbofish(const std::string& method, ast::Pos at) {
    int64_t n = (int64_t)tokens.size();
    ast::Pos colons = here();
    int64_t k = i + 3, depth = 1;
    std::string ty;
    for (; k < n && depth > 0 && !line_end(tokens[k]); k++) {
        const Token& t = tokens[k];
        if (sym_is(t, "<")) depth++;
        else if (sym_is(t, ">")) depth--;
        else if (sym_is(t, ">>")) depth -= 2;
        if (depth > 0) ty += tok_text(t.tok);
    }
    static const std::set<std::string> ints{"i64", "isize", "usize", "i32", "i16", "i8", "u64", "u32", "u16", "u8"};
    bool as_int = method == "parse" && ints.count(ty), as_float = method == "parse" && (ty == "f64" || ty == "f32");
    bool empty_call = depth == 0 && k + 1 < n && sym_is(tokens[k], "(") && sym_is(tokens[k + 1], ")");
    if (as_int || as_float) {
        std::string to = as_int ? "to_int" : "to_float";
        add_error(rules::code(Rule::gram_foreign_1), colons, "ZYL has no `parse::<" + ty + ">()`",
                  "`s." + to + "()` reads the text as " + (as_int ? "an `int`" : "a `float`") +
                      " and gives `none` when it isn't one: take it with `v := s." + to +
                      "() else d`, or `else return ...`",
                  "");
        if (empty_call) {
            auto end = tok_end(k + 1);
            bool same = ty == "i64" || ty == "isize" || ty == "f64";
            if (end && same) attach("write `." + to + "()`", {fix::span(at, *end, to + "()")});
            else if (end) {
                attach("write `." + to + "()`", {fix::span(at, *end, to + "()")});
                diags.back().guess = true;
            }
        }
    } else if (method == "collect") {
        add_error(rules::code(Rule::gram_foreign_1), colons, "ZYL has no `collect::<...>()`",
                  "list methods give lists: `xs.map(|x| x * 2)` is a `List`, and `[f(x) for x in xs]` builds one", "");
    } else {
        add_error(rules::code(Rule::gram_foreign_1), colons, "ZYL writes no `::<...>` before a call",
                  "type arguments go in brackets after the name, `" + method + "[" + ty +
                      "](...)`, and most calls infer them",
                  "");
        // Whether the call infers the same type is for its types to say.
        if (depth == 0 && k < n && sym_is(tokens[k], "(")) {
            attach("drop the `::<" + ty + ">`", {fix::span(colons, tokens[k].pos, "")});
            diags.back().guess = true;
        }
    }
    while (i < n && !line_end(tokens[i])) i++;
}

bool Parser::assign_ahead(int64_t k) const {
    int64_t depth = 0;
    for (; k >= 0 && k < (int64_t)tokens.size() && !line_end(tokens[k]); k++) {
        const Token& t = tokens[k];
        if (sym_is(t, "(") || sym_is(t, "[")) depth++;
        else if (sym_is(t, ")") || sym_is(t, "]")) depth--;
        else if (sym_is(t, "=") && depth == 0) return true;
    }
    return false;
}

std::optional<int64_t> Parser::arrow_params(int64_t k0) const {
    if (k0 >= 1 && k0 - 1 < (int64_t)tokens.size() && tokens[k0 - 1].tok.tag == TokTag::Ident) return k0 - 1;
    if (k0 < 2 || !sym_is(tokens[k0 - 1], ")")) return std::nullopt;
    for (int64_t k = k0 - 2; k >= 0; k--) {
        if (sym_is(tokens[k], "(")) return k;
        if (tokens[k].tok.tag != TokTag::Ident && !sym_is(tokens[k], ",")) return std::nullopt;
    }
    return std::nullopt;
}

// `v := f() else e => 0`: no function literal, the fallback. A body that
// doesn't read the name is the fallback as it stands; one that does handles
// the error in the block of `else e`.
bool Parser::else_arrow(int64_t k0) {
    int64_t n = (int64_t)tokens.size();
    if (k0 < 2 || tokens[k0 - 1].tok.tag != TokTag::Ident || tokens[k0 - 2].tok.tag != TokTag::Kw ||
        tokens[k0 - 2].tok.text != "else")
        return false;
    ast::Pos pos = tok_pos(k0);
    std::string name = tokens[k0 - 1].tok.text.str();
    bool reads = false;
    int64_t k = k0 + 1;
    // A hole of an interpolated text may read it too: taken as read.
    for (; k < n && !line_end(tokens[k]); k++)
        reads = reads || tokens[k].tok.tag == TokTag::Interp ||
                (tokens[k].tok.tag == TokTag::Ident && tokens[k].tok.text == name);
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes a function literal `|x| x + 1`, not `=>`",
              "after `else` a value is the fallback (`else 0`); to use the error, name it (`else " + name +
                  "`) and handle it in the lines indented below",
              "");
    if (!reads && k0 + 1 < k) attach("drop `" + name + " =>`", {fix::span(tokens[k0 - 1].pos, tokens[k0 + 1].pos, "")});
    return true;
}

bool Parser::stray_after_statement(int64_t start) {
    int64_t k0 = i;
    int64_t n = (int64_t)tokens.size();
    if (start < 0 || start >= n || k0 <= 0 || k0 >= n) return false;
    ast::Pos pos = tok_pos(k0);
    std::string cur = sym_at(0);
    const Token& first = tokens[start];
    const Token& before = tokens[k0 - 1];
    auto tok_is_ident = [&](int64_t k) { return k >= 0 && k < n && tokens[k].tok.tag == TokTag::Ident; };

    // Kotlin's `val s = when (x) {`: the value is a `match`, as a statement's
    // `when` is (habit_stmts.cpp); the arms' rewriting is left to the user.
    if (cur == "{")
        for (int64_t k = start + 1; k + 1 < k0; ++k)
            if ((sym_is(tokens[k - 1], ":=") || sym_is(tokens[k - 1], "=")) && tok_is_ident(k) &&
                tokens[k].tok.text == "when" && sym_is(tokens[k + 1], "(")) {
                add_error(rules::code(Rule::gram_foreign_1), tokens[k].pos, "ZYL has no `when`",
                          "`when (x)` is `match x`, an expression too: `s := match x` with one `value => result` arm a "
                          "line below it (`a | b =>` for several values, `_ =>` for `else`), and no braces",
                          "");
                return true;
            }

    // C's chained assignment `a = b = 0`: `b` first, then `a` from it, each
    // on its own line.
    if (cur == "=" && k0 == start + 3 && tok_is_ident(start) && sym_is(tokens[start + 1], "=") && tok_is_ident(start + 2)) {
        int64_t end = k0 + 1;
        bool plain = end < n && !line_end(tokens[end]);
        for (; end < n && !line_end(tokens[end]); ++end)
            if (sym_is(tokens[end], "=") || sym_is(tokens[end], ";")) plain = false;
        add_error(rules::code(Rule::lex_stmt_1), pos, "ZYL assigns one name at a time: `a = b = 0` is no statement",
                  "assign the last name first and the others from it, one a line: `b = 0`, then `a = b`", "");
        if (plain)
            attach("assign one name a line",
                   {fix::delete_(first.pos, tokens[start + 2].pos),
                    fix::at_line_end(pos, "\n" + std::string(size_t(first.pos.col - 1), ' ') + first.tok.text.str() + " = " +
                                              tokens[start + 2].tok.text.str())});
        return true;
    }

    // 0. Kotlin's trailing lambda closing on its line, `xs.filter { it > 0 }`
    // or `{ a, b -> a + b }`: the literal in the call's parentheses. After
    // a capitalised name (`Tok.Pair { a: 1 }`) the braces build a variant.
    if (cur == "{" && before.tok.tag == TokTag::Ident && k0 >= 2 && sym_is(tokens[k0 - 2], ".") &&
        !upper_ident(before.tok))
        if (auto close = matching(k0); close && *close > k0 + 1 && tok_pos(*close).line == pos.line) {
            int64_t body = k0 + 1, arrow = -1;
            for (int64_t k = k0 + 1; k < *close && arrow < 0; ++k)
                if (sym_is(tokens[k], "->")) arrow = k;
            std::string names = "it";
            bool named = true;
            // The names from..to, separated by commas.
            auto read_names = [&](int64_t from, int64_t to) {
                names.clear();
                named = (to - from) % 2 == 1;
                for (int64_t k = from; k < to && named; ++k) {
                    bool name_place = (k - from) % 2 == 0;
                    named = name_place ? tok_is_ident(k) : sym_is(tokens[k], ",");
                    names += name_place ? tokens[k].tok.text.str() : std::string(", ");
                }
            };
            // Ruby's block, `{ |x| x.name }`, names its parameters between bars.
            int64_t bar = -1;
            if (sym_is(tokens[k0 + 1], "|"))
                for (int64_t k = k0 + 2; k < *close && bar < 0; ++k)
                    if (sym_is(tokens[k], "|")) bar = k;
            if (bar > k0 + 2) {
                read_names(k0 + 2, bar);
                body = bar + 1;
                arrow = -2;
                // `xs.each { |x| total += x }` on its own line: a loop over the
                // elements, its body on the line below.
                bool whole = *close + 1 >= n || ends_line(tokens[*close + 1].tok);
                if (named && bar == k0 + 3 && before.tok.text == "each" && whole && body < *close &&
                    !body_indent(start).empty()) {
                    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL loops over the elements with `for`",
                              "write `for x in xs` with the body on the lines below", "");
                    std::vector<fix::Edit> edits{fix::insert(first.pos, "for " + names + " in "),
                                                 fix::span(tok_pos(k0 - 2), tok_pos(body), "\n" + body_indent(start)),
                                                 fix::trim_before(tok_pos(*close))};
                    ruby_range_ends(tokens, start, k0 - 2, edits);
                    attach("write a `for` loop", std::move(edits));
                    return true;
                }
            }
            if (arrow >= 0) {
                read_names(k0 + 1, arrow);
                body = arrow + 1;
            }
            // Kotlin's scope functions, `x?.let { ... }`: no method takes the
            // literal; the block runs with the value where it is there.
            static const std::set<std::string> scoped{"let", "also", "apply", "run", "takeIf", "takeUnless"};
            if (scoped.count(before.tok.text.str())) {
                add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL has no `" + before.tok.text.str() + "` blocks",
                          "`x?.let { ... }` is `if it := x` with the block's lines indented below it; `x.let { ... }` of a "
                          "value that is always there is a binding, `it := x`, and the lines after it",
                          "");
                return true;
            }
            add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL passes a function literal inside the call's parentheses",
                      "write `xs.filter(|x| x > 0)`: the parameters between bars, then the body", "");
            if (named && body < *close)
                attach("write `(|" + names + "| ...)`",
                       {fix::make_edit(pos, pos, std::nullopt, "trim_before", "(|" + names + "| "),
                        fix::delete_(ast::Pos{pos.line, pos.col + 1}, tok_pos(body)),
                        fix::make_edit(tok_pos(*close), tok_pos(*close), std::nullopt, "trim_before", ")")});
            return true;
        }

    // 0b. Ruby's `xs.each do |x|` over the block below: a loop; so are
    // `m.each do |k, v|`, `xs.each_with_index do |x, i|`, `n.times do |i|`
    // and `s.each_char do |c|`.
    if (before.tok.tag == TokTag::Ident && k0 >= 2 && sym_is(tokens[k0 - 2], ".") &&
        tokens[k0].tok.tag == TokTag::Ident && tokens[k0].tok.text == "do" && k0 + 4 < n && sym_is(tokens[k0 + 1], "|")) {
        const std::string method = before.tok.text.str();
        std::vector<std::string> names;
        int64_t bar = k0 + 2;
        while (bar < n && tok_is_ident(bar)) {
            names.push_back(tokens[bar].tok.text.str());
            ++bar;
            if (bar < n && sym_is(tokens[bar], ",")) ++bar;
            else break;
        }
        bool closed = bar + 1 < n && sym_is(tokens[bar], "|") && tokens[bar + 1].tok.tag == TokTag::Newline;
        std::string head, suffix, prefix;
        if (closed && method == "each" && names.size() == 1) head = names[0];
        else if (closed && (method == "each" || method == "each_pair") && names.size() == 2) head = names[0] + ", " + names[1];
        else if (closed && method == "each_with_index" && names.size() == 2) {
            head = names[1] + ", " + names[0];
            suffix = ".enumerate()";
        } else if (closed && method == "times" && names.size() == 1) {
            head = names[0];
            prefix = "0..";
        } else if (closed && method == "each_char" && names.size() == 1) {
            head = names[0];
            suffix = ".chars()";
        }
        if (!head.empty()) {
            add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL loops over the elements with `for`",
                      "write `for x in xs` over the indented body", "");
            if (auto e = tok_end(bar)) {
                std::vector<fix::Edit> edits{fix::insert(first.pos, "for " + head + " in " + prefix),
                                             fix::span(tok_pos(k0 - 2), *e, suffix)};
                ruby_range_ends(tokens, start, k0 - 2, edits);
                attach("write a `for` loop", std::move(edits));
            }
            return true;
        }
    }

    // 1. A macro call.
    if (cur == "!" && before.tok.tag == TokTag::Ident && touches(k0) && (sym_at_is(1, "(") || sym_at_is(1, "[")))
        return macro_call(k0);

    // 1b. Java's and C#'s `int n = 5;`, `var xs = ...`: the type before the name.
    if (first.tok.tag == TokTag::Ident && k0 == start + 1 && tok_is_ident(k0) && k0 + 2 < n && sym_is(tokens[k0 + 1], "=")) {
        static const std::pair<const char*, const char*> words[] = {
            {"int", "int"},      {"long", "int"},    {"short", "int"},  {"byte", "int"},   {"double", "float"},
            {"float", "float"},  {"String", "str"},  {"string", "str"}, {"boolean", "bool"}, {"bool", "bool"},
            {"char", "char"},    {"var", ""},        {"auto", ""}};
        const std::string& w = first.tok.text;
        const char* meant = nullptr;
        for (auto [c, z] : words)
            if (w == c) meant = z;
        if (meant) {
            int64_t eq = k0 + 1, end = eq + 1;
            while (end < n && !line_end(tokens[end]) && !sym_is(tokens[end], ";")) ++end;
            if (end == eq + 1) return false;
            std::string seen = evident_type(tokens, eq + 1, end);
            const std::string& name = tokens[k0].tok.text;
            add_error(rules::code(Rule::expr_bind_1), first.pos, "ZYL declares `" + name + "` with `:=`, the type after it or none",
                      "write `" + name + " := value`; the type is the value's own (`mut " + name +
                          " := value` for one that changes)",
                      "");
            ast::Pos ep = tokens[eq].pos;
            // A name changed further on is `mut` at once: the check that
            // would ask for it later waits for every syntax error to go.
            Edits edits{fix::span(first.pos, tokens[k0].pos, assigned_later(k0) ? "mut " : ""),
                        fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":=")};
            for (auto& e : line_semicolon(eq)) edits.push_back(e);
            bool whole_float = std::string(meant) == "float" && seen == "int" && end == eq + 2 &&
                               tokens[eq + 1].tok.tag == TokTag::Int && end < n && tokens[end].pos.line == tokens[eq + 1].pos.line &&
                               tokens[end].pos.col - tokens[eq + 1].pos.col == int64_t(std::to_string(tokens[eq + 1].tok.i()).size());
            if (whole_float) {
                edits.push_back(fix::insert(tokens[end].pos, ".0"));
                attach("declare it with `:=` and write the number as a `float`", edits);
            } else if (!*meant || seen == meant) {
                attach("declare it with `:=`", edits);
            } else {
                attach("declare it with `:=` and let the value give the type", edits);
            }
            return true;
        }
    }

    // The statement's end after the `=` at eq (its `;` or the line's), and
    // whether the value is `new ArrayList<>()`, `new List<Account>()` or
    // `new HashMap<String, Integer>()`: a collection made with nothing given.
    auto statement_end = [&](int64_t eq) {
        int64_t end = eq + 1;
        while (end < n && !line_end(tokens[end]) && !sym_is(tokens[end], ";")) ++end;
        return end;
    };
    auto made_empty = [&](int64_t eq, int64_t end) {
        bool made = end - eq >= 4 && id_is(tokens[eq + 1], "new") && tokens[eq + 2].tok.tag == TokTag::Ident &&
                    sym_is(tokens[end - 2], "(") && sym_is(tokens[end - 1], ")");
        for (int64_t k = eq + 3; made && k < end - 2; ++k)
            made = tokens[k].tok.tag == TokTag::Ident || sym_is(tokens[k], "<") || sym_is(tokens[k], ">") ||
                   sym_is(tokens[k], ",") || sym_is(tokens[k], ">>");
        return made;
    };

    // 1c. Java's and C#'s `List<Shape> shapes = new ArrayList<>();`, its type
    // already written `List[Shape]`: the typed constructor.
    if (first.tok.tag == TokTag::Ident && k0 >= start + 4 && sym_is(tokens[start + 1], "[") && sym_is(before, "]") &&
        tok_is_ident(k0) && k0 + 1 < n && sym_is(tokens[k0 + 1], "=") &&
        (first.tok.text == "List" || first.tok.text == "Map" || first.tok.text == "Set")) {
        int64_t eq = k0 + 1, end = statement_end(eq);
        bool made = made_empty(eq, end);
        std::string written;
        for (int64_t k = start; k < k0; ++k) written += tokens[k].tok.text.str() + (sym_is(tokens[k], ",") ? " " : "");
        const std::string& name = tokens[k0].tok.text;
        // A literal value: an empty one is the typed constructor, one with
        // elements takes their type (`[1, 2]` under `List[float]` would be
        // of `int`s, so it is offered).
        bool literal = end > eq + 1 && (sym_is(tokens[eq + 1], "[") || sym_is(tokens[eq + 1], "{"));
        bool empty = literal && end == eq + 3 && (sym_is(tokens[eq + 2], "]") || sym_is(tokens[eq + 2], "}"));
        bool given = literal && !empty && matching(eq + 1) == end - 1;
        add_error(rules::code(Rule::expr_bind_1), first.pos, "ZYL declares `" + name + "` with `:=`, the type after it or none",
                  given ? "write `" + name + " := value`: a literal takes its type from its elements, and an empty "
                          "collection names it, `" + written + "()`"
                        : "write `" + name + " := " + written + "()`: an empty collection names its type in its constructor",
                  "");
        auto ve = tok_end(end - 1);
        ast::Pos ep = tokens[eq].pos;
        if ((made || empty) && ve) {
            Edits edits{fix::delete_(first.pos, tokens[k0].pos), fix::span(ep, *ve, ":= " + written + "()")};
            for (auto& e : line_semicolon(eq)) edits.push_back(e);
            attach("declare it with `:=` and the type as a constructor", edits);
        } else if (given) {
            // A name changed further on is `mut` at once: the check that
            // would ask for it later waits for every syntax error to go.
            Edits edits{fix::span(first.pos, tokens[k0].pos, assigned_later(k0) ? "mut " : ""),
                        fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":=")};
            for (auto& e : line_semicolon(eq)) edits.push_back(e);
            attach("declare it with `:=` and let the value give the type", edits);
        }
        return true;
    }

    // 2. `assert` without parentheses.
    if (id_is(first, "assert") && k0 == start + 1) {
        ast::Pos sp = first.pos;
        add_error(rules::code(Rule::gram_foreign_1), sp, "`assert` is a call: its condition goes in parentheses",
                  "write `assert(a == b)`; `assert_eq(a, b)` shows both values when it fails", "");
        int64_t e = k0;
        while (e + 1 < n && !line_end(tokens[e + 1])) e++;
        if (tokens[e].pos.line == sp.line)
            attach("put the condition in parentheses",
                   {fix::span(ast::Pos{sp.line, sp.col + 6}, pos, "("), fix::at_line_end(pos, ")")});
        return true;
    }

    // 3. `go f()`.
    if (id_is(first, "go") && k0 == start + 1 && tok_is_ident(k0)) {
        add_error(rules::code(Rule::gram_foreign_1), first.pos, "ZYL starts a task with `spawn`, not `go`",
                  "a task must be waited or added to a group: declare `mut g := TaskGroup()` before the loop that "
                  "starts the tasks and write `g.add(spawn f(x))` in it; the end of the group's block waits for "
                  "its tasks (`g.wait_all()?` waits sooner), where Go's `main` leaves goroutines running; "
                  "`go func() {...}()` becomes a declared function spawned the same way (conc.task.5)");
        if (tokens[k0].tok.text != "func")
            attach("spawn it into a group (the end of its block waits for the task)", {fix::go_task_fix(first.pos)});
        else
            attach("declare the literal as a function of the channels it uses, and `go` its call",
                   {fix::go_literal_fix(first.pos)});
        return true;
    }

    // 1d. Java's `Map<String, Integer> m = new HashMap<>();`, whose comma
    // reads as a multiple assignment: the typed constructor.
    if (first.tok.tag == TokTag::Ident && cur == "," && start + 1 < n && sym_is(tokens[start + 1], "<")) {
        int64_t close = start + 1, depth = 0;
        for (; close < n && !line_end(tokens[close]); ++close) {
            if (sym_is(tokens[close], "<")) ++depth;
            if (sym_is(tokens[close], ">") && --depth == 0) break;
            if (sym_is(tokens[close], ">>") && (depth -= 2) <= 0) break;
        }
        std::string ty = close < n && depth == 0 ? braced_type(tokens, start, close + 1) : "";
        int64_t eq = close + 2, end = eq < n ? statement_end(eq) : n;
        bool made = !ty.empty() && ty != "-" && tok_is_ident(close + 1) && eq < n && sym_is(tokens[eq], "=") &&
                    made_empty(eq, end);
        auto ve = made ? tok_end(end - 1) : std::nullopt;
        // `Map<String, Integer> m = Map.of("a", 1)`: a declaration still,
        // no multiple assignment; its value is for the user to write.
        bool declared = close < n && depth == 0 && tok_is_ident(close + 1) && eq < n && sym_is(tokens[eq], "=");
        if (declared && !ve) {
            const std::string& name = tokens[close + 1].tok.text;
            bool known = !ty.empty() && ty != "-";
            add_error(rules::code(Rule::expr_bind_1), first.pos,
                      "ZYL declares `" + name + "` with `:=`, the type after it or none",
                      "write `" + name + " := value`" +
                          (known ? ": a map literal is `{\"a\": 1}` and a list literal `[1, 2]`, their types those of "
                                   "their elements; an empty one names them, `" + ty + "()`"
                                 : ", the type the value's own; a function literal is `|x int| x * 2`"),
                      "");
            return true;
        }
        if (ve) {
            const std::string& name = tokens[close + 1].tok.text;
            add_error(rules::code(Rule::expr_bind_1), first.pos,
                      "ZYL declares `" + name + "` with `:=`, the type after it or none",
                      "write `" + name + " := " + ty + "()`: an empty collection names its type in its constructor", "");
            Edits edits{fix::span(first.pos, *ve, name + " := " + ty + "()")};
            for (auto& e : line_semicolon(eq)) edits.push_back(e);
            attach("declare it with `:=` and the type as a constructor", edits);
            return true;
        }
    }

    // 4 and 5. Multiple assignment.
    if (first.tok.tag == TokTag::Ident && cur == "," && k0 >= start + 1 && assign_ahead(k0)) {
        if (k0 == start + 1) {
            add_error(rules::code(Rule::gram_foreign_1), first.pos, "ZYL has no multiple assignment",
                      "swap through a temporary (`t := a`, `a = b`, `b = t`), or swap list elements with "
                      "`xs.swap(i, j)`; `a, b := f()` takes a tuple apart",
                      "");
            attach("assign through a temporary", {fix::tuple_temp_fix(first.pos)});
        } else {
            add_error(rules::code(Rule::gram_foreign_1), first.pos, "ZYL has no multiple assignment",
                      "swap two list elements with `xs.swap(i, j)`, or through a temporary (`t := a`, `a = b`, "
                      "`b = t`); `a, b := f()` takes a tuple apart",
                      "");
            attach("write `.swap`", {fix::tuple_swap_fix(first.pos)});
        }
        return true;
    }

    // `a, b` as a block's last line, `x := a, b`, `x = a, b` and `yield a, b`:
    // the value of several parts is a tuple, as `return a, b` is.
    if (cur == "," && k0 > start) {
        int64_t e = k0;
        while (e < n && !line_end(tokens[e])) e++;
        bool last = e < n && tokens[e].tok.tag == TokTag::Newline &&
                    (e + 1 >= n || tokens[e + 1].tok.tag == TokTag::Dedent || tokens[e + 1].tok.tag == TokTag::Eof);
        int64_t from = start, depth = 0;
        for (int64_t k = start; k < k0; k++) {
            if (sym_is(tokens[k], "(") || sym_is(tokens[k], "[") || sym_is(tokens[k], "{")) depth++;
            else if (sym_is(tokens[k], ")") || sym_is(tokens[k], "]") || sym_is(tokens[k], "}")) depth--;
            else if (depth == 0 && (sym_is(tokens[k], ":=") || sym_is(tokens[k], "="))) from = k + 1;
        }
        if (first.tok.tag == TokTag::Kw) {
            if (first.tok.text == "yield" && from == start) from = start + 1;
            else if (first.tok.text != "mut" || from == start) from = -1;
        }
        // `Map<String, Int>()`: the comma parts type arguments, no tuple.
        if (from >= start && angle_arguments(from, k0, e)) return true;
        if (from > start || (from == start && last)) {
            add_error(rules::code(Rule::lex_stmt_1), pos, "a value of several parts is a tuple",
                      "write `(a, b)`, with the type `(A, B)`; `a, b := f()` takes one apart", "write a tuple");
            attach("write a tuple", {fix::insert(tokens[from].pos, "("), fix::at_line_end(tokens[from].pos, ")")});
            return true;
        }
    }

    // 6. A declaration with a type annotation: `n: int = 5`, or Go's and
    // this language's order without the colon, `n i8 := 5`.
    auto type_word = [&](int64_t k) {
        static const char* const words[] = {"int", "float", "str", "bool", "char", "bytes", "i8", "i16", "i32",
                                            "i64", "u8", "u16", "u32", "u64", "f32", "f64", "List", "Map", "Set"};
        if (k < n && tokens[k].tok.tag == TokTag::Kw && tokens[k].tok.text == "any") return true;
        if (!tok_is_ident(k)) return false;
        const std::string& w = tokens[k].tok.text;
        return (w[0] >= 'A' && w[0] <= 'Z') || std::any_of(std::begin(words), std::end(words), [&](const char* x) { return w == x; });
    };
    // `mut n: int = 5` as well, after its `mut`.
    const bool muted = first.tok.tag == TokTag::Kw && first.tok.text == "mut" && start + 1 < n &&
                       tokens[start + 1].tok.tag == TokTag::Ident;
    const Token& named = muted ? tokens[start + 1] : first;
    const int64_t nstart = muted ? start + 1 : start;
    bool spaced = false;
    if (named.tok.tag == TokTag::Ident && k0 == nstart + 1 && type_word(k0))
        for (int64_t k = k0; k < n && !line_end(tokens[k]) && !spaced; k++)
            spaced = sym_is(tokens[k], "=") || sym_is(tokens[k], ":=");
    if (named.tok.tag == TokTag::Ident && (cur == ":" || spaced) && k0 == nstart + 1) {
        const std::string& name = named.tok.text;
        // The type's first token: after the colon, or the word after the name.
        int64_t ty0 = spaced ? k0 : k0 + 1;
        int64_t eq = -1;
        for (int64_t k = k0; k < n && !line_end(tokens[k]); k++)
            if (sym_is(tokens[k], "=") || sym_is(tokens[k], ":=")) {
                eq = k;
                break;
            }
        // `m: Option<int> = None`: the absent value is `none`, and dropping the
        // type would leave nothing to infer it from.
        bool absent = eq >= 0 && eq + 1 < n &&
                      (tokens[eq + 1].tok.tag == TokTag::Ident || tokens[eq + 1].tok.tag == TokTag::Kw) &&
                      (eq + 2 >= n || line_end(tokens[eq + 2])) &&
                      (tokens[eq + 1].tok.text == "None" || tokens[eq + 1].tok.text == "none" ||
                       tokens[eq + 1].tok.text == "null" || tokens[eq + 1].tok.text == "nil");
        bool empty = eq >= 0 && eq + 2 < n && (sym_is(tokens[eq + 1], "[") || sym_is(tokens[eq + 1], "{")) &&
                     (sym_is(tokens[eq + 2], "]") || sym_is(tokens[eq + 2], "}"));
        // Dropping the type keeps the meaning only where the value shows that
        // type by itself: `xs: List[any Shape] = [a, b]` would lose the element
        // type, `x: float = 5` would make an `int`.
        std::string written, shown, seen;
        bool evident = false;
        ast::Pos whole{0, 0};  // the end of a whole number written for a `float` or a sized type
        if (eq >= 0) {
            for (int64_t k = ty0; k < eq; ++k) {
                bool word = tokens[k].tok.tag == TokTag::Ident || tokens[k].tok.tag == TokTag::Kw;
                bool after_word = k > ty0 && (tokens[k - 1].tok.tag == TokTag::Ident || tokens[k - 1].tok.tag == TokTag::Kw);
                // `fn(int) int`, `fn(str) int ! E`: a result type stands apart.
                bool after_close = k > ty0 && (sym_is(tokens[k - 1], ")") || sym_is(tokens[k - 1], "!"));
                if ((word && (after_word || after_close)) || sym_is(tokens[k], "!")) shown += " ";
                shown += tokens[k].tok.text;
                if (sym_is(tokens[k], ",")) shown += " ";
                // `f64` and `i64` are `float` and `int` by other names, as
                // other languages' `double`, `boolean` and `string` are.
                const std::string& w = tokens[k].tok.text;
                written += w == "f64" || w == "double" ? "float"
                           : w == "i64"                  ? "int"
                           : w == "boolean"              ? "bool"
                           : w == "string" || w == "String" ? "str"
                                                         : w;
            }
            int64_t end = eq + 1;
            while (end < n && !line_end(tokens[end])) ++end;
            seen = eq + 1 < end ? evident_type(tokens, eq + 1, end) : "";
            evident = seen == written;
            // `x: float = 5`: written `5.0` the value keeps the type. Only a
            // number written as its decimal digits, which the token's extent
            // shows.
            int64_t lit = end - 1;
            // A sized type takes the number only where it fits (a conversion
            // that traps would hide what the check could have said).
            int64_t top = written == "i8"    ? 127
                          : written == "u8"  ? 255
                          : written == "i16" ? 32767
                          : written == "u16" ? 65535
                          : written == "i32" ? 2147483647
                          : written == "u32" ? 4294967295
                          : written == "u64" || written == "f32" ? INT64_MAX
                                                                  : -1;
            bool sized = top >= 0 && lit == eq + 1 && tokens[lit].tok.tag == TokTag::Int && tokens[lit].tok.i() <= top;
            if ((written == "float" || sized) && seen == "int" && lit + 1 < n &&
                tokens[lit].tok.tag == TokTag::Int && tokens[lit + 1].pos.line == tokens[lit].pos.line &&
                tokens[lit + 1].pos.col - tokens[lit].pos.col == int64_t(std::to_string(tokens[lit].tok.i()).size()))
                whole = ast::Pos{tokens[lit].pos.line, tokens[lit + 1].pos.col};
        }
        std::string trait = eq >= 0 && shown.find("any ") == std::string::npos ? named_trait(tokens, ty0, eq) : "";
        std::string help;
        if (!trait.empty())
            help = "`" + trait + "` is a trait, not a type: a value of any type implementing it is an `any " + trait +
                   "`, and a list of them starts as `List[any " + trait + "]()` and grows with `push`";
        else if (absent)
            help = "a value that is absent at first is `none`: write `mut " + name +
                   " := none`, and the first assignment to it fixes its type (`T?`)";
        else if (eq < 0 || empty || evident)
            help = std::string("write `") + (muted ? "mut " : "") + name + " := value`; the type is inferred. An empty collection names its type in the "
                   "value: `List[int]()`";
        else
            help = std::string("write `") + (muted ? "mut " : "") + name + " := value`; the type is then the value's own, which may not be `" + shown +
                   "`" +
                   (text::starts_with(written, "List[any") ? ": a list of `any` values starts as `" + shown +
                                                         "()` and grows with `push`"
                    : untyped_literal(tokens, eq + 1, end_of_line(tokens, eq + 1))
                        ? ": a function literal then names its parameters' types, as `|x int| x + 1`"
                        : ": make sure the value has that type");
        if (spaced)
            add_error(rules::code(Rule::lex_stmt_1), pos, "expected end of line after the statement, found " + found_text(tokens[k0].tok),
                      "a binding names no type: " + help, "");
        else
            add_error(rules::code(Rule::expr_bind_1), named.pos,
                      eq >= 0 ? "`" + name + "` is declared with a type annotation, which a binding doesn't take"
                              : "`" + name + "` is declared with a type and no value: a binding takes a value",
                      help, "");
        if (absent || !trait.empty() || (spaced && empty)) {
        } else if (empty) {
            attach("declare it with `:=` and the type as a constructor", {fix::empty_decl_fix(named.pos)});
        } else if (eq >= 0) {
            // A value of another evident type than the one written would
            // change what the name holds (`n: int? = 3`, `s: str = 5`): no
            // fix then, since `zyl fix` applies what it is given.
            ast::Pos ep = tokens[eq].pos;
            ast::Pos from = spaced ? ast::Pos{named.pos.line, named.pos.col + int64_t(text::char_count(name))} : pos;
            fix::Edit colon = fix::span(from, ast::Pos{ep.line, ep.col + int64_t(tokens[eq].tok.text.size())}, " :=");
            auto objects = spaced ? std::nullopt : object_literals(tokens, eq + 1, end_of_line(tokens, eq + 1), written);
            if (evident) {
                attach("declare it with `:=`", {colon});
            } else if (auto keys = !spaced && text::starts_with(written, "Map[str,") ? object_keys(tokens, eq + 1, end_of_line(tokens, eq + 1))
                                                                          : std::nullopt) {
                // JavaScript's keys are texts: `m: Map[str, int] = {a: 1}`.
                Edits edits{colon};
                for (int64_t k : *keys)
                    edits.push_back(fix::span(tokens[k].pos, ast::Pos{tokens[k].pos.line, tokens[k].pos.col + text::char_count(tokens[k].tok.text.str())},
                                              "\"" + tokens[k].tok.text.str() + "\""));
                attach("declare it with `:=` and quote the keys", edits);
                diags.back().guess = typed_by_context(tokens, ty0, eq, end_of_line(tokens, eq + 1));
            } else if (objects) {
                Edits edits{colon};
                std::string struct_name = text::starts_with(written, "List[") ? written.substr(5, written.size() - 6) : written;
                for (int64_t k : objects->first) edits.push_back(fix::brace_call_fix(tokens[k].pos, struct_name));
                attach(OBJECT_CALL_TITLE, edits);
                diags.back().guess = !objects->second;
            } else
            if (whole.line > 0 && written == "float")
                attach("declare it with `:=` and write the number as a `float`", {colon, fix::insert(whole, ".0")});
            else if (whole.line > 0)  // `n: i32 = 5`: the number converted keeps the sized type
                attach("declare it with `:=` and convert the number to `" + written + "`",
                       {colon, fix::insert(whole, ".to_" + written + "()")});
            else if (seen.empty() && shown.find("any ") == std::string::npos &&  // no value shows an `any` type
                     !typed_by_context(tokens, ty0, eq, end_of_line(tokens, eq + 1)))
                attach("declare it with `:=` and let the value give the type", {colon});
            // A name changed further on is `mut` at once: the check that
            // would ask for it later waits for every syntax error to go.
            if (diags.back().fixed && (diags.back().pos == named.pos || diags.back().pos == pos) && !muted && assigned_later(start))
                diags.back().edits.insert(diags.back().edits.begin(), fix::insert(named.pos, "mut "));
        }
        return true;
    }

    // 7. `::` paths.
    if (cur == ":" && sym_at_is(1, ":") && adjacent(k0)) {
        error_fix(rules::code(Rule::gram_foreign_1), pos, "ZYL writes paths with `.`, not `::`",
                  "write `Color.Red`, `std.fs`", "write `.`", {fix::span(pos, ast::Pos{pos.line, pos.col + 2}, ".")});
        // Rust's turbofish `Box::<i64>`: a `.` before `<` reads as nothing;
        // the type arguments go in brackets, which only the reader knows.
        if (sym_at_is(2, "<")) diags.back().guess = true;
        return true;
    }

    // 8. `new`. Java's and C#'s `new int[n]` is an array of n zeros: a
    // comprehension of the zero of a number or `bool` type, and no fix for
    // another element type (`int[3]` alone is no value).
    // C#'s `new List[int]()` once its angles are brackets: the typed
    // constructor itself, built by calling it.
    if (id_is(before, "new") && tok_is_ident(k0) && k0 + 1 < n && sym_is(tokens[k0 + 1], "[") &&
        upper_ident(tokens[k0].tok))
        if (auto close = matching(k0 + 1); close && *close + 1 < n && sym_is(tokens[*close + 1], "(") &&
                                           adjacent(*close + 1)) {
            error_fix(rules::code(Rule::gram_foreign_1), before.pos, "ZYL has no `new`",
                      "a value is built by calling its type: `" + tokens[k0].tok.text.str() + "[...](...)`",
                      "remove `new`", Edits{fix::delete_(before.pos, tokens[k0].pos)});
            return true;
        }
    if (id_is(before, "new") && tok_is_ident(k0) && k0 + 1 < n && sym_is(tokens[k0 + 1], "[")) {
        static const std::pair<const char*, const char*> zeros[] = {
            {"int", "0"},      {"long", "0"},     {"short", "0"}, {"byte", "0"},
            {"double", "0.0"}, {"float", "0.0"},  {"boolean", "false"}, {"bool", "false"}};
        const char* zero = nullptr;
        for (auto [w, z] : zeros)
            if (tokens[k0].tok.text == w) zero = z;
        auto close = matching(k0 + 1);
        bool whole = close && *close > k0 + 2 && tok_pos(*close).line == pos.line &&
                     (*close + 1 >= n || line_end(tokens[*close + 1]) || sym_is(tokens[*close + 1], ";") ||
                      sym_is(tokens[*close + 1], ")") || sym_is(tokens[*close + 1], ","));
        add_error(rules::code(Rule::gram_foreign_1), before.pos, "ZYL has no `new`",
                  "a list of n equal values is a comprehension: `[0 for _ in 0..n]`; it grows with `push`", "");
        if (zero && whole) {
            Edits edits{fix::span(before.pos, tok_pos(k0 + 2), std::string("[") + zero + " for _ in 0..")};
            for (auto& e : line_semicolon(*close)) edits.push_back(e);
            attach(std::string("write `[") + zero + " for _ in 0..n]`", edits);
        }
        return true;
    }
    if (id_is(before, "new") && tok_is_ident(k0)) {
        // `new Map<string, number>()`: the type arguments in square
        // brackets too, when only names, commas and angles stand in them.
        Edits edits{fix::delete_(before.pos, pos)};
        int64_t depth = 0, k = k0 + 1;
        for (; k < n && sym_is(tokens[k0 + 1], "<") && tokens[k].pos.line == pos.line; ++k) {
            const Token& t = tokens[k];
            if (sym_is(t, "<") || sym_is(t, ">") || sym_is(t, ">>")) {
                std::string w = t.tok.text;
                depth += w == "<" ? 1 : w == ">" ? -1 : -2;
                if (depth < 0) break;
                edits.push_back(fix::span(t.pos, {t.pos.line, t.pos.col + int64_t(w.size())},
                                          w == "<" ? "[" : w == ">" ? "]" : "]]"));
                if (depth == 0) break;
            } else if (t.tok.tag != TokTag::Ident && !sym_is(t, ",") && !sym_is(t, ".")) {
                break;
            }
        }
        bool typed = edits.size() > 1 && depth == 0 && k + 1 < n && sym_is(tokens[k + 1], "(");
        if (!typed) edits.resize(1);
        bool unsure = positional_labels(typed ? k + 1 : k0 + 1, tokens[k0].tok.text, edits);
        error_fix(rules::code(Rule::gram_foreign_1), before.pos, "ZYL has no `new`",
                  std::string("construct a struct by calling its name: `Point(x: 1, y: 2)`") +
                      (typed ? "; type arguments go in square brackets" : ""),
                  typed ? "remove `new` and write the type arguments in square brackets" : "remove `new`", std::move(edits));
        if (unsure) diags.back().guess = true;
        return true;
    }

    // 8b. C#'s and Kotlin's `Player? top = f()`: a nullable type before the
    // name, no conditional. The value may need the written type (`null`).
    if (first.tok.tag == TokTag::Ident && k0 == start + 2 && sym_is(before, "?") && tok_is_ident(k0) && k0 + 2 < n &&
        sym_is(tokens[k0 + 1], "=") && !line_end(tokens[k0 + 2])) {
        const std::string& name = tokens[k0].tok.text;
        add_error(rules::code(Rule::expr_bind_1), first.pos, "ZYL declares `" + name + "` with `:=`, the type after it or none",
                  "write `" + name + " := value`; the type is the value's own, and a value that may be absent is an "
                  "optional, `T?`, by itself",
                  "");
        ast::Pos ep = tokens[k0 + 1].pos;
        Edits edits{fix::delete_(first.pos, tokens[k0].pos), fix::span(ep, ast::Pos{ep.line, ep.col + 1}, ":=")};
        for (auto& e : line_semicolon(k0 + 1)) edits.push_back(e);
        attach("declare it with `:=` and let the value give the type", edits);
        return true;
    }

    // 9. `c ? a : b`. What follows the `?` may be read with it, as its own
    // text (`c ? "yes" : "no"`), a sum (`c ? -x : x`) or a call (`c ? (a) :
    // b`), so the line may stop only at the `:`: its `?` is the last one
    // outside brackets before it.
    if (cur == ":" && sym_is(before, "?") && elvis(k0 - 1)) return true;
    int64_t arm_q = -1;
    if (cur == ":") {
        int64_t depth = 0;
        for (int64_t k = k0 - 1; k >= start && arm_q < 0; k--) {
            const Token& t = tokens[k];
            if (sym_is(t, ")") || sym_is(t, "]") || sym_is(t, "}")) depth++;
            else if (sym_is(t, "(") || sym_is(t, "[") || sym_is(t, "{")) {
                if (depth-- == 0) break;
            } else if (depth == 0 && sym_is(t, "?") && k + 1 < k0) arm_q = k;
        }
    }
    if ((sym_is(before, "?") && tag() != TokTag::Newline) || arm_q >= 0) {
        int64_t q = arm_q >= 0 ? arm_q : k0 - 1;
        if (elvis(q)) return true;
        add_error(rules::code(Rule::gram_foreign_1), tokens[q].pos, "ZYL has no `?:` conditional operator",
                  "use an `if` expression: `x := if n > 0 then a else b`", "");
        if (auto edits = ternary_edits(start, q)) attach("write it as `if c then a else b`", *edits);
        return true;
    }

    // 10. `=>` function literals.
    if (cur == "=>") {
        if (else_arrow(k0)) return true;
        add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes a function literal `|x| x + 1`, not `=>`",
                  "put the parameters between bars and the body after them, on the same line", "");
        if (auto first_param = arrow_params(k0)) {
            std::string head = arrow_head(tokens, *first_param, k0);
            attach("write `" + head + "`", {fix::span(tokens[*first_param].pos, tok_end(k0).value_or(pos), head)});
        }
        return true;
    }

    // 11. Braces around a struct's fields, or a typed list's elements.
    if (cur == "{" && upper_ident(before.tok)) return struct_braces(k0);
    if (cur == "{" && typed_list_braces(k0)) return true;

    // 12. Go's `[]T{a, b}`: the `[]` read as an empty list, the type left.
    if (tok_is_ident(k0) && sym_is(before, "]") && k0 >= 2 && sym_is(tokens[k0 - 2], "[") && adjacent(k0 - 2) &&
        adjacent(k0 - 1))
        return go_slice_literal(k0 - 2);
    return false;
}

bool Parser::struct_braces(int64_t k0) {
    ast::Pos pos = tok_pos(k0);
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL builds a struct with parentheses, not braces",
              "write `" + tokens[k0 - 1].tok.text.str() + "(field: value, ...)`: the name, then `field: value` pairs "
              "in parentheses",
              "");
    if (auto close = matching(k0)) {
        ast::Pos cp = tokens[*close].pos;
        // `P { x: 1 }` becomes `P(x: 1)`: the blanks inside and before go
        // with the braces, a closing brace's indentation stays.
        ast::Pos from = pos, open_end{pos.line, pos.col + 1};
        if (auto e = tok_end(k0 - 1); e && e->line == pos.line) from = *e;
        if (*close > k0 + 1 && tokens[k0 + 1].pos.line == pos.line) open_end = tokens[k0 + 1].pos;
        bool own_line = tokens[*close - 1].pos.line != cp.line;
        attach("use parentheses",
               {fix::span(from, open_end, "("),
                own_line ? fix::span(cp, ast::Pos{cp.line, cp.col + 1}, ")")
                         : fix::make_edit(cp, cp, std::nullopt, "trim_before", ")")});
        // Go's `Pair{b, a}` is by position, Rust's by name: where the two
        // differ, which was meant is a guess.
        if (punned_args(tokens, k0, *close, tokens[k0 - 1].tok.text).moved) diags.back().guess = true;
    }
    return true;
}

bool Parser::angle_arguments(int64_t from, int64_t comma, int64_t end) {
    int64_t open = -1, depth = 0;
    for (int64_t k = from; k < comma; ++k) {
        if (sym_is(tokens[k], "(") || sym_is(tokens[k], "[")) depth++;
        else if (sym_is(tokens[k], ")") || sym_is(tokens[k], "]")) depth--;
        else if (depth == 0 && sym_is(tokens[k], "<") && k > from && upper_ident(tokens[k - 1].tok) &&
                 tok_end(k - 1) == std::optional<ast::Pos>(tokens[k].pos))
            open = k;
    }
    if (open < 0) return false;
    // Every angle up to the one that closes the first, each a bracket.
    int64_t close = -1, angles = 0;
    Edits edits;
    for (int64_t k = open; k < end && close < 0; ++k) {
        const ast::Pos p = tokens[k].pos;
        if (sym_is(tokens[k], "<")) {
            angles++;
            edits.push_back(fix::span(p, ast::Pos{p.line, p.col + 1}, "["));
        } else if (sym_is(tokens[k], ">") || sym_is(tokens[k], ">>")) {
            bool two = sym_is(tokens[k], ">>");
            angles -= two ? 2 : 1;
            if (angles < 0) return false;
            edits.push_back(fix::span(p, ast::Pos{p.line, p.col + (two ? 2 : 1)}, two ? "]]" : "]"));
            if (angles == 0) close = k;
        } else if (!(tokens[k].tok.tag == TokTag::Ident || sym_is(tokens[k], ",") || sym_is(tokens[k], "[") ||
                     sym_is(tokens[k], "]") || sym_is(tokens[k], "?") || sym_is(tokens[k], "."))) {
            // Names, optionals (`List<int?>`) and a module's types
            // (`Map<str, geo.Pt>`) stand inside; anything else is no type.
            return false;
        }
    }
    if (close < 0 || close + 1 >= end || !sym_is(tokens[close + 1], "(")) return false;
    error_fix(rules::code(Rule::gram_foreign_1), tokens[open].pos, "type arguments are written in `[]`, not `<>`",
              "write `Map[str, int]()`", "use brackets", std::move(edits));
    return true;
}

bool Parser::positional_labels(int64_t open, const std::string& name, std::vector<fix::Edit>& edits) const {
    if (open >= (int64_t)tokens.size() || !sym_is(tokens[open], "(")) return false;
    auto close = matching(open);
    if (!close) return false;
    PunnedArgs args = punned_args(tokens, open, *close, name);
    if (!args.moved) return false;
    if (args.fields.empty()) return true;
    for (size_t a = 0; a < args.starts.size(); ++a)
        edits.push_back(fix::insert(tokens[args.starts[a]].pos, args.fields[a] + ": "));
    return false;
}

// `Point{x: 1}` as an argument or an element, with the cursor on the brace.
bool Parser::struct_braces_in_list() {
    if (!at_sym("{") || i < 1 || !upper_ident(tokens[i - 1].tok)) return false;
    return struct_braces(i);
}

bool Parser::go_slice_literal(int64_t open) {
    int64_t k = open + 3;
    ast::Pos pos = tok_pos(open);
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes a list as `[a, b]`, not Go's `[]T{a, b}`",
              "a list literal is `[1, 2]`; an empty list names its type: `List[Point]()`", "");
    // `[]T{`, with a type of one word.
    if (k >= (int64_t)tokens.size() || !sym_is(tokens[k], "{")) return true;
    return list_in_braces(pos, open + 2, k);
}

// C#'s `List[int] { 1, 2 }` (once its `new` and `<int>` are mended), the
// cursor on the brace: the list in brackets.
bool Parser::typed_list_braces(int64_t k0) {
    if (k0 < 4 || !sym_is(tokens[k0 - 1], "]") || !sym_is(tokens[k0 - 3], "[") || !id_is(tokens[k0 - 4], "List") ||
        tokens[k0 - 2].tok.tag != TokTag::Ident)
        return false;
    ast::Pos pos = tok_pos(k0 - 4);
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes a list as `[a, b]`, not `List[T] {a, b}`",
              "a list literal is `[1, 2]`; an empty list names its type: `List[Point]()`", "");
    return list_in_braces(pos, k0 - 2, k0);
}

// The fix of a list written `T{a, b}` from `pos` on, its element type the
// one word of token `type_k` and its braces opening at token `k`.
bool Parser::list_in_braces(ast::Pos pos, int64_t type_k, int64_t k) {
    auto close = matching(k);
    if (!close) return true;
    // Go's element types in ZYL's spelling; a struct keeps its name.
    static const std::pair<const char*, const char*> names[] = {
        {"int", "int"},   {"int64", "int"},     {"string", "str"}, {"float64", "float"}, {"bool", "bool"},
        {"rune", "char"}, {"float", "float"},   {"str", "str"},    {"char", "char"}};
    const Tok& t = tokens[type_k].tok;
    std::string elem = upper_ident(t) ? t.text : "";
    for (auto [go, zyl] : names)
        if (t.text == go) elem = zyl;
    if (elem.empty()) return true;
    ast::Pos cp = tokens[*close].pos, ce{cp.line, cp.col + 1};
    if (*close == k + 1) {
        attach("write `List[" + elem + "]()`", {fix::span(pos, ce, "List[" + elem + "]()")});
        return true;
    }
    // The list takes its type from its elements: certain when each is a
    // literal of the type written, or the type is a struct's. Whole numbers
    // in a list of floats are written as floats (`[]float64{1, 2.5}` is
    // `[1.0, 2.5]`: `[1, 2.5]` would not check, `[1, 2]` would be ints).
    bool sure = true;
    Edits floats;
    for (int64_t j = k + 1; j < *close && elem == "float"; j++) {
        if (sym_is(tokens[j], ",")) continue;
        if (tokens[j].tok.tag == TokTag::Float) continue;
        if (tokens[j].tok.tag != TokTag::Int) {
            floats.clear();
            break;
        }
        std::string digits = std::to_string(tokens[j].tok.i());
        floats.push_back(fix::replace(tokens[j].pos, digits, digits + ".0"));
    }
    Edits elems;
    for (int64_t j = k + 1; j < *close; j++) {
        // A struct's braces inside have a fix of their own. Go's bare `{1, 2}`
        // element of a struct list is that struct's, `T(1, 2)`; of any other
        // list it has no fix.
        if (sym_is(tokens[j], "{")) {
            auto inner = matching(j);
            if (!inner) return true;
            if (!upper_ident(tokens[j - 1].tok)) {
                if (!upper_ident(t)) return true;
                for (int64_t q = j + 1; q < *inner; q++)
                    if (sym_is(tokens[q], "{")) return true;
                ast::Pos ip = tokens[*inner].pos;
                elems.push_back(fix::span(tokens[j].pos, ast::Pos{tokens[j].pos.line, tokens[j].pos.col + 1}, elem + "("));
                elems.push_back(fix::span(ip, ast::Pos{ip.line, ip.col + 1}, ")"));
            }
            j = *inner;
            continue;
        }
        if (sym_is(tokens[j], ",")) continue;
        if (!upper_ident(t) && literal_type(tokens[j]) != elem && floats.empty()) sure = false;
    }
    // The blanks inside the braces go with them: `{ 1, 2 }` is `[1, 2]`.
    ast::Pos open_end{tokens[k].pos.line, tokens[k].pos.col + 1};
    if (*close > k + 1 && tokens[k + 1].pos.line == open_end.line) open_end = tokens[k + 1].pos;
    bool own_line = tokens[*close - 1].pos.line != cp.line;
    Edits edits{fix::span(pos, open_end, "["),
                own_line ? fix::span(cp, ce, "]") : fix::make_edit(cp, cp, std::nullopt, "trim_before", "]")};
    edits.insert(edits.end(), floats.begin(), floats.end());
    edits.insert(edits.end(), elems.begin(), elems.end());
    attach(sure ? "write the list in brackets" : "write the list in brackets (its elements give its type)", edits);
    return true;
}

// Kotlin's `v ?: d`, the `?` and the `:` side by side: the fallback of an
// absent value, which is `else`.
bool Parser::elvis(int64_t q) {
    if (q + 1 >= (int64_t)tokens.size() || !sym_is(tokens[q + 1], ":")) return false;
    ast::Pos qp = tokens[q].pos, cp = tokens[q + 1].pos;
    if (cp.line != qp.line || cp.col != qp.col + 1) return false;
    add_error(rules::code(Rule::gram_foreign_1), qp, "ZYL writes Kotlin's `?:` as `else`",
              "the fallback of an optional is `else`: `x else d`", "");
    attach("write `else`", {fix::span(qp, ast::Pos{cp.line, cp.col + 1}, "else")});
    return true;
}

// `c ? a : b` as an argument or a list element, with the cursor just
// after the part the expression parser took (`c?`, or `c ? "yes"`).
// vstart is the element's first token; the edits stay inside the element.
bool Parser::ternary_in_list(int64_t vstart) {
    if (i < 1 || i >= (int64_t)tokens.size() || line_end(tokens[i])) return false;
    const Token& before = tokens[i - 1];
    bool text_arm = sym_is(tokens[i], ":") && i - 2 >= vstart && sym_is(tokens[i - 2], "?") &&
                    (before.tok.tag == TokTag::Str || before.tok.tag == TokTag::Interp);
    if (!text_arm && !sym_is(before, "?")) return false;
    int64_t q = text_arm ? i - 2 : i - 1;
    if (q <= vstart) return false;
    // The element's colons and further `?`s at depth 0, up to its `,` or the
    // list's closing bracket: without a colon this is no conditional (`f(x)?
    // for x in xs` is a comprehension); with more than one `?` or colon
    // (nested conditionals) it gets no fix.
    int64_t depth = 0, colon = -1;
    bool plain = true;
    for (int64_t k = q + 1; k < (int64_t)tokens.size(); k++) {
        const Token& t = tokens[k];
        if (line_end(t) || t.tok.tag == TokTag::Indent || t.tok.tag == TokTag::Dedent) break;
        if (sym_is(t, "(") || sym_is(t, "[") || sym_is(t, "{")) depth++;
        else if (sym_is(t, ")") || sym_is(t, "]") || sym_is(t, "}")) {
            if (depth == 0) break;
            depth--;
        } else if (depth == 0 && sym_is(t, ",")) break;
        else if (depth == 0 && (sym_is(t, "?") || (sym_is(t, ":") && colon >= 0))) plain = false;
        else if (depth == 0 && sym_is(t, ":")) colon = k;
    }
    if (colon < 0) return false;
    if (elvis(q)) return true;
    add_error(rules::code(Rule::gram_foreign_1), tokens[q].pos, "ZYL has no `?:` conditional operator",
              "use an `if` expression: `x := if n > 0 then a else b`", "");
    // The condition of a function literal's body starts after its head.
    int64_t cond = closure_body(vstart, q);
    if (plain && colon > q + 1 && cond < q) {
        ast::Pos qp = tokens[q].pos, cp = tokens[colon].pos;
        attach("write it as `if c then a else b`",
               {fix::insert(tokens[cond].pos, "if "), fix::span(qp, ast::Pos{qp.line, qp.col + 1}, "then"),
                fix::span(cp, ast::Pos{cp.line, cp.col + 1}, "else")});
    }
    return true;
}

// `xs.map(x => x * 2)`: an arrow function as an argument, with the cursor
// on the `=>`; the head within the argument becomes `|x|`.
bool Parser::arrow_in_args(int64_t vstart) {
    // Java's and Kotlin's `x -> x * x` as an argument too.
    bool java = at_sym("->");
    if (!at_sym("=>") && !java) return false;
    if (!java && else_arrow(i)) return true;
    ast::Pos pos = here();
    add_error(rules::code(Rule::gram_foreign_1), pos,
              java ? "ZYL writes a function literal `|x| x + 1`, not `->`" : "ZYL writes a function literal `|x| x + 1`, not `=>`",
              "put the parameters between bars and the body after them, on the same line", "");
    if (auto first = arrow_params(i); first && *first >= vstart) {
        std::string head = arrow_head(tokens, *first, i);
        attach("write `" + head + "`", {fix::span(tokens[*first].pos, tok_end(i).value_or(pos), head)});
    }
    return true;
}

// Go's channel syntax: `chan T` (and its directions) as a type,
// `make(chan T, n)`, the send statement `ch <- v` and the receive `<-ch`.

namespace {

const char* CHAN_TYPE_HELP =
    "a `Channel[T]` both sends and receives, so Go's directions `<-chan T` and `chan<- T` are not written; make one "
    "with `Channel[T](capacity)`";

}  // namespace

bool Parser::at_go_chan_type() const {
    if (tag() == TokTag::Ident && peek().text == "chan")
        return (sym_at_is(1, "<") && sym_at_is(2, "-")) || tag_of(1) == TokTag::Ident || sym_at_is(1, "[") ||
               sym_at_is(1, "*") || sym_at_is(1, "(");
    return at_sym("<") && sym_at_is(1, "-") && tag_of(2) == TokTag::Ident && peek_at(2).text == "chan";
}

std::optional<ast::TypeRef> Parser::go_chan_type() {
    ast::Pos start = here();
    if (at_sym("<")) i += 2;
    i++;  // chan
    if (at_sym("<") && sym_at_is(1, "-")) i += 2;
    ast::Pos inner_at = here();
    auto inner = optional_type("the channel's element type", rules::code(Rule::gram_foreign_1));
    if (!inner) return std::nullopt;
    auto end = tok_end(i - 1);
    add_error(rules::code(Rule::gram_foreign_1), start, "ZYL writes a channel type `Channel[T]`", CHAN_TYPE_HELP);
    // Dropping a direction only lifts a restriction a correct program keeps.
    if (end) attach("write `Channel[...]`", {fix::span(start, inner_at, "Channel["), fix::insert(*end, "]")});
    ast::TypeRef t{ast::TypeShape{ast::TypeShape::Named{"Channel", {}}}, start};
    std::get<ast::TypeShape::Named>(t.shape.v).args.push_back(std::move(*inner));
    return t;
}

OptExpr Parser::go_make_chan(ast::Pos pos) {
    i += 3;  // make ( chan
    if (at_sym("<") && sym_at_is(1, "-")) i += 2;
    ast::Pos inner_at = here();
    auto inner = optional_type("the channel's element type", rules::code(Rule::gram_foreign_1));
    if (!inner) return std::nullopt;
    auto end = tok_end(i - 1);
    std::optional<ast::Pos> cap_at;
    bool one_or_more = false, zero = false;
    if (eat_sym(",")) {
        cap_at = here();
        if (tag() == TokTag::Int && sym_at_is(1, ")")) {
            one_or_more = peek().i() >= 1;
            zero = peek().i() == 0;
        }
        if (!expression()) return std::nullopt;
    }
    ast::Pos close = here();
    if (!expect_sym(")", "`)` after the channel's capacity", rules::code(Rule::gram_foreign_1))) return std::nullopt;
    bool unbuffered = !cap_at || zero;
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL makes a channel with `Channel[T](capacity)`",
              unbuffered ? "a channel holds at least one value: `Channel[T](1)` is the nearest to Go's unbuffered "
                           "channel, but its send returns before a receiver takes the value"
                         : "the capacity is how many values a send may leave unreceived; it must be at least 1");
    if (!end) return std::nullopt;
    Edits edits{fix::span(pos, inner_at, "Channel[")};
    if (!cap_at) edits.push_back(fix::span(close, ast::Pos{close.line, close.col + 1}, "](1)"));
    else if (zero) edits.push_back(fix::span(*end, ast::Pos{cap_at->line, cap_at->col + 1}, "](1"));
    else edits.push_back(fix::span(*end, *cap_at, "]("));
    // An unbuffered channel hands a value over at once, one of capacity 1
    // lets the sender run ahead; a capacity known only at run time may be 0.
    attach(unbuffered     ? "write `Channel[...](1)` (a send no longer waits for its receiver)"
           : one_or_more ? "write `Channel[...](n)`"
                         : "write `Channel[...](n)` (a capacity below 1 stops the program)",
           std::move(edits));
    return std::nullopt;
}

std::string go_type_text(const TokenList& ts, int64_t k, int64_t& after) {
    int64_t n = (int64_t)ts.size();
    auto sym = [&](int64_t j, const char* s) { return j < n && sym_is(ts[j], s); };
    // A one-word type; a struct keeps its name.
    auto word = [&](int64_t j) -> std::string {
        if (j >= n || ts[j].tok.tag != TokTag::Ident) return "";
        static const std::pair<const char*, const char*> names[] = {
            {"int", "int"}, {"int64", "int"}, {"string", "str"}, {"float64", "float"}, {"bool", "bool"}, {"rune", "char"}};
        const Tok& t = ts[j].tok;
        for (auto [go, zyl] : names)
            if (t.text == go) return zyl;
        return upper_ident(t) ? std::string(t.text) : "";
    };
    if (k < n && id_is(ts[k], "map") && sym(k + 1, "[") && sym(k + 3, "]")) {
        std::string key = word(k + 2);
        int64_t val_after = 0;
        std::string val = go_type_text(ts, k + 4, val_after);
        if (key.empty() || val.empty()) return "";
        after = val_after;
        return "Map[" + key + ", " + val + "]";
    }
    if (sym(k, "[") && sym(k + 1, "]")) {
        int64_t elem_after = 0;
        std::string elem = go_type_text(ts, k + 2, elem_after);
        if (elem.empty()) return "";
        after = elem_after;
        return "List[" + elem + "]";
    }
    std::string w = word(k);
    if (!w.empty()) after = k + 1;
    return w;
}

// Go's `map[string]int{"a": 1}`, the cursor on `map`: the braces alone are
// the map here. Certain where each key and value is a literal of the type
// written; `map[string]float64{"a": 1}` would hold `int`s.
bool Parser::go_map_literal() {
    int64_t n = (int64_t)tokens.size(), after = 0;
    if (!id_is(tokens[i], "map")) return false;
    std::string ty = go_type_text(tokens, i, after);
    size_t comma = ty.find(", ");
    if (ty.rfind("Map[", 0) != 0 || comma == std::string::npos || after + 1 >= n || !sym_is(tokens[after], "{") ||
        sym_is(tokens[after + 1], "}"))
        return false;
    auto close = matching(after);
    if (!close) return false;
    const std::string key = ty.substr(4, comma - 4), value = ty.substr(comma + 2, ty.size() - comma - 3);
    bool sure = true;
    Edits floats;
    for (int64_t from = after + 1; from < *close && sure;) {
        int64_t colon = -1, to = from, depth = 0;
        for (; to < *close; ++to) {
            if (sym_is(tokens[to], "(") || sym_is(tokens[to], "[") || sym_is(tokens[to], "{")) ++depth;
            if (sym_is(tokens[to], ")") || sym_is(tokens[to], "]") || sym_is(tokens[to], "}")) --depth;
            if (depth == 0 && sym_is(tokens[to], ":") && colon < 0) colon = to;
            if (depth == 0 && sym_is(tokens[to], ",")) break;
        }
        // A whole number for a float is written as one.
        bool whole = value == "float" && to == colon + 2 && tokens[colon + 1].tok.tag == TokTag::Int;
        if (whole) {
            std::string digits = std::to_string(tokens[colon + 1].tok.i());
            floats.push_back(fix::replace(tokens[colon + 1].pos, digits, digits + ".0"));
        }
        sure = colon > from && evident_type(tokens, from, colon) == key &&
               (whole || evident_type(tokens, colon + 1, to) == value);
        from = to + 1;
    }
    if (!sure) floats.clear();
    ast::Pos pos = tokens[i].pos;
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL writes a map as `{k: v}`, not Go's `map[K]V{k: v}`",
              "a map literal is `{\"a\": 1}`, its types those of its entries; an empty map names them: `" + ty + "()`", "");
    Edits edits{fix::span(pos, tokens[after].pos, "")};
    edits.insert(edits.end(), floats.begin(), floats.end());
    attach(sure ? "write the map in braces" : "write the map in braces (its entries give its types)", edits);
    i = *close + 1;
    return true;
}

std::optional<std::pair<std::string, Edits>> Parser::go_collection_edits() {
    int64_t n = (int64_t)tokens.size();
    auto sym = [&](int64_t k, const char* s) { return k < n && sym_is(tokens[k], s); };
    // Only a collection: a bare word after `make(` is no Go type here.
    auto go_type = [&](int64_t k, int64_t& after) -> std::string {
        std::string t = go_type_text(tokens, k, after);
        return t.rfind("Map[", 0) == 0 || t.rfind("List[", 0) == 0 ? t : "";
    };
    ast::Pos pos = here();
    int64_t after = 0, close = 0;
    std::string ty;
    if (id_is(tokens[i], "make") && sym(i + 1, "(")) {
        ty = go_type(i + 2, after);
        if (ty.empty()) return std::nullopt;
        // A length of 0 is empty too; another length fills the list with zeros.
        if (sym(after, ",") && after + 2 < n && tokens[after + 1].tok.tag == TokTag::Int && tokens[after + 1].tok.i() == 0)
            after += 2;
        // `make([]int, n)`: n zeros of a type that has one, by a comprehension.
        static const std::pair<const char*, const char*> zeros[] = {
            {"List[int]", "0"}, {"List[float]", "0.0"}, {"List[str]", "\"\""}, {"List[bool]", "false"}};
        const char* zero = nullptr;
        for (auto [t, z] : zeros)
            if (ty == t) zero = z;
        // The length runs to the `)` that closes `make(`, on this line; a
        // second `,` (Go's capacity) keeps the fix away.
        int64_t shut = -1;
        if (zero && sym(after, ",")) {
            int64_t depth = 0;
            for (int64_t k = after + 1; k < n && !line_end(tokens[k]); ++k) {
                if (sym(k, "(") || sym(k, "[") || sym(k, "{")) ++depth;
                if ((sym(k, ")") || sym(k, "]") || sym(k, "}")) && depth-- == 0) {
                    shut = sym(k, ")") && k > after + 1 ? k : -1;
                    break;
                }
                if (sym(k, ",") && depth == 0) break;
            }
        }
        if (shut >= 0) {
            auto end = tok_end(shut);
            if (!end) return std::nullopt;
            bool single = shut == after + 2;
            std::string len = render(std::vector<Token>(tokens.begin() + after + 1, tokens.begin() + shut));
            // `0..n + 1` is `0..(n + 1)`: `..` binds loosest, but the
            // bracket says so to a reader.
            if (!single) len = "(" + len + ")";
            std::string list = std::string("[") + zero + " for _ in 0.." + len + "]";
            i = shut + 1;
            return std::pair<std::string, Edits>{"write `" + list + "`", {fix::span(pos, *end, list)}};
        }
        if (!sym(after, ")")) return std::nullopt;
        close = after;
    } else if ((id_is(tokens[i], "Map") || id_is(tokens[i], "List") || id_is(tokens[i], "Set")) && sym(i + 1, "[")) {
        // `Map[str, int]{}`: the type is this language's already, the braces are not.
        int64_t depth = 0, k = i + 1;
        for (; k < n && !line_end(tokens[k]); ++k) {
            if (sym(k, "[")) ++depth;
            if (sym(k, "]") && --depth == 0) break;
        }
        if (k >= n || depth != 0 || !sym(k + 1, "{") || !sym(k + 2, "}") || !touches(k + 1)) return std::nullopt;
        for (int64_t j = i; j <= k; ++j) ty += std::string(tokens[j].tok.text) + (sym(j, ",") ? " " : "");
        close = k + 2;
    } else {
        // Only Go's `map[K]V` makes a type that starts "Map": any other name
        // (every name the parser reads as an operand passes here) is none.
        if (!id_is(tokens[i], "map")) return std::nullopt;
        ty = go_type(i, after);
        if (ty.empty() || ty.rfind("Map", 0) != 0 || !sym(after, "{") || !sym(after + 1, "}")) return std::nullopt;
        close = after + 1;
    }
    auto end = tok_end(close);
    if (!end) return std::nullopt;
    i = close + 1;
    return std::pair<std::string, Edits>{"write `" + ty + "()`", {fix::span(pos, *end, ty + "()")}};
}

std::optional<Edits> Parser::go_struct_edits(const std::string& name) const {
    // At `struct` of `type Name struct {`, the fields one a line, `}` alone.
    int64_t n = (int64_t)tokens.size(), k = i + 1;
    if (i < 2 || !id_is(tokens[i - 2], "type") || k >= n || !sym_is(tokens[k], "{")) return std::nullopt;
    int64_t line = tokens[k].pos.line;
    auto brace_end = tok_end(k);
    if (!brace_end || (k + 1 < n && tokens[k + 1].pos.line == line)) return std::nullopt;
    Edits out{fix::span(tokens[i - 2].pos, *brace_end, "struct " + name)};
    bool fields = false;
    for (k++; k < n && !sym_is(tokens[k], "}"); ) {
        // `Name Type` alone on an indented line, which moves to the member
        // column (Go indents with a tab).
        const Token& f = tokens[k];
        if (f.tok.tag != TokTag::Ident || f.pos.col == 1 || f.pos.line == line) return std::nullopt;
        if (f.pos.col != 5) out.push_back(fix::span(ast::Pos{f.pos.line, 1}, f.pos, "    "));
        int64_t after = 0;
        std::string ty = go_type_text(tokens, k + 1, after);
        if (ty.empty() || tokens[k + 1].pos.line != f.pos.line || (after < n && tokens[after].pos.line == f.pos.line))
            return std::nullopt;
        auto end = tok_end(after - 1);
        if (!end) return std::nullopt;
        out.push_back(fix::span(tokens[k + 1].pos, *end, ty));
        fields = true;
        line = f.pos.line;
        k = after;
    }
    if (k >= n || !fields || tokens[k].pos.col != 1 || (k + 1 < n && tokens[k + 1].pos.line == tokens[k].pos.line &&
                                                        !ends_line(tokens[k + 1].tok)))
        return std::nullopt;
    out.push_back(fix::line_delete(tokens[k].pos));
    return out;
}

bool Parser::go_send(const Expr& lhs, int64_t op_index) {
    // Only a whole statement, `ch <- v` alone on its line: elsewhere `a <-1`
    // compares, and a channel there is the checker's to report.
    ast::Pos at = tokens[op_index].pos;
    int64_t k = op_index;
    while (k > 0 && tokens[k - 1].pos.line == at.line && tokens[k - 1].tok.tag != TokTag::Newline &&
           tokens[k - 1].tok.tag != TokTag::Indent && tokens[k - 1].tok.tag != TokTag::Dedent)
        k--;
    if (tokens[k].pos != start_of(lhs)) return false;
    int64_t back = i;
    size_t reported = diags.size();
    i = op_index + 2;
    ast::Pos value_at = here();
    auto rhs = additive();
    if (!rhs || !(tag() == TokTag::Newline || tag() == TokTag::Eof || tag() == TokTag::Dedent)) {
        diags.erase(diags.begin() + int64_t(reported), diags.end());
        i = back;
        return false;
    }
    add_error(rules::code(Rule::gram_foreign_1), at, "ZYL sends on a channel with `ch.send(v)`, not `ch <- v`",
              "`ch.send(v)` waits while the channel is full and stops the program when it is closed");
    // A lone operand (a string literal too) closes after itself; a longer
    // value closes at the end of the line.
    bool lone = i == op_index + 3;
    if (auto lhs_end = tok_end(op_index - 1))
        attach("write `.send(...)`", {fix::span(*lhs_end, value_at, ".send("),
                                      lone ? fix::after_expr_fix(value_at, ")") : fix::at_line_end(at, ")")});
    return true;
}

void Parser::go_recv(ast::Pos pos) {
    i += 2;
    ast::Pos operand_at = here();
    auto v = postfix();
    add_error(rules::code(Rule::gram_foreign_1), pos, "ZYL receives from a channel with `ch.recv()`, not `<-ch`",
              "`ch.recv()` gives `T?`, `none` once the channel is closed and empty: `v := ch.recv() else break` "
              "leaves a loop there, `ch.recv() else 0` takes the zero value Go gives, and `for v in ch` takes every "
              "value; `v, ok := <-ch` is `if v := ch.recv()`");
    auto end = tok_end(i - 1);
    // `v, ok := <-ch`: the pair is the optional itself, `if v := ch.recv()`.
    int64_t arrow = i;
    while (arrow > 0 && tokens[arrow].pos != pos) arrow--;
    bool pair = arrow >= 4 && sym_is(tokens[arrow - 1], ":=") && tokens[arrow - 2].tok.tag == TokTag::Ident &&
                sym_is(tokens[arrow - 3], ",");
    if (v && end && !pair) attach("write `.recv()` (it gives `none` once the channel is closed: add `else`)",
                         {fix::delete_(pos, operand_at), fix::insert(*end, ".recv()")});
}

}  // namespace zyl::syntax

namespace zyl::syntax {

bool Parser::go_func_in_args() {
    // Go's `func(...)`, JavaScript's `function(...)`, or this language's own
    // declaration keyword used as a literal.
    std::string word(tok_text(peek()));
    bool named = (tag() == TokTag::Ident && (word == "func" || word == "function")) ||
                 (tag() == TokTag::Kw && word == "fn");
    if (!named || !sym_at_is(1, "(")) return false;
    // Go's result type or body after the parameters: a call of a `func`
    // of this program has neither.
    int64_t close = i + 1, depth = 0, n = (int64_t)tokens.size();
    for (; close < n && !line_end(tokens[close]); ++close) {
        if (sym_is(tokens[close], "(")) ++depth;
        if (sym_is(tokens[close], ")") && --depth == 0) break;
    }
    if (close + 1 >= n || !(tokens[close + 1].tok.tag == TokTag::Ident || sym_is(tokens[close + 1], "{") ||
                            sym_is(tokens[close + 1], "=>") || sym_is(tokens[close + 1], "->")))
        return false;
    std::string help = "a closure is its parameters between bars and one expression after them";
    help += word == "func" ? "; Go's `sort.Slice(xs, func(i, j int) bool {...})` is a sort by key, `xs.sort(by: |x| "
                             "x.key)` (a function that compares two values isn't taken)"
                           : ": `|x int| x * 2`; a sort takes a key, `xs.sort(by: |x| x.key)`";
    add_error(rules::code(Rule::gram_foreign_1), here(), "ZYL writes a function literal `|a, b| a + b`, not `" + word + "`",
              help, "");
    int64_t line = tok_pos(i).line, start = i;
    while (start > 0 && tok_pos(start - 1).line == line && tokens[start - 1].tok.tag != TokTag::Newline &&
           tokens[start - 1].tok.tag != TokTag::Indent && tokens[start - 1].tok.tag != TokTag::Dedent)
        --start;
    bool sort_call = start + 3 < i && id_is(tokens[start], "sort") && sym_is(tokens[start + 1], ".") &&
                     id_is(tokens[start + 2], "Slice") && sym_is(tokens[start + 3], "(");
    std::string op;
    for (int64_t k = i; sort_call && k < (int64_t)tokens.size() && tok_pos(k).line == line && !line_end(tokens[k]); ++k)
        if (sym_is(tokens[k], "<") || sym_is(tokens[k], ">")) {
            op = tokens[k].tok.text;
            break;
        }
    if (!op.empty()) {
        // Go's sort is not stable and this one is: only ties may land
        // otherwise, and descending, reversed, turns them round too.
        attach(op == "<" ? "sort by the key" : "sort by the key and reverse", {fix::go_sort_fix(tokens[start].pos, op)});
        diags.back().guess = op == ">";
    } else if (sort_call && i + 1 < (int64_t)tokens.size()) {
        int64_t last = i;
        while (last + 1 < (int64_t)tokens.size() && tok_pos(last + 1).line == line && !line_end(tokens[last + 1])) ++last;
        // Offered: a descending key is negated, which only a number takes.
        if (sym_is(tokens[last], "{")) {
            attach("sort by the pair of keys", {fix::go_sort_fix(tokens[start].pos, "lines")});
            diags.back().guess = true;
        }
    }
    return true;
}

}  // namespace zyl::syntax

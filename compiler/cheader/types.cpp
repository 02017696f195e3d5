// C types as written, mapped to the language's fixed-width integers, its two
// floats, bool and opaque pointers. Records are reached through pointers
// only; whatever else can't be expressed maps to none.
#include "cheader/cheader.hpp"
#include "host/text.hpp"

namespace zyl::cheader {

// parse_type chooses this path by a type's first word, then requires every other word to be in the
// set too.
const std::set<std::string>& SCALARS() {
    static const std::set<std::string> t = {"unsigned", "signed", "char", "short", "int",
                                            "long",     "float",  "double", "void", "_Bool"};
    return t;
}

// The names known before the header is read; its own typedefs are added to this map and can
// replace entries.
Aliases scalar_name(bool windows) {
    Aliases a;
    for (const char* n : {"size_t", "uintptr_t", "uintmax_t", "uint64_t"}) a[n] = "u64";
    for (const char* n : {"ssize_t", "ptrdiff_t", "intptr_t", "intmax_t", "int64_t", "time_t", "suseconds_t"}) a[n] = "i64";
    a["int8_t"] = "i8";
    a["uint8_t"] = "u8";
    a["int16_t"] = "i16";
    a["uint16_t"] = "u16";
    a["int32_t"] = "i32";
    a["uint32_t"] = "u32";
    a["pid_t"] = "i32";
    a["wchar_t"] = windows ? "u16" : "i32";
    for (const char* n : {"uid_t", "gid_t", "mode_t", "socklen_t", "useconds_t"}) a[n] = "u32";
    a["bool"] = "bool";
    a["off_t"] = a["clock_t"] = windows ? "i32" : "i64";
    return a;
}

// Pointers are written as leading stars, so two stars on `u8` give `**u8`.
std::string add_stars(int64_t count, const std::string& type) {
    return count > 0 ? std::string(size_t(count), '*') + type : type;
}

// Looks for words in any order, so `long unsigned int` equals `unsigned long`. An empty string
// stands for plain `void`, none for a type with no counterpart. With one star, `unsigned long`
// gives `*u32` on Windows and `*u64` elsewhere.
std::optional<std::string> scalar_type(const Toks& words, int64_t stars, bool windows) {
    auto has = [&](const char* w) {
        for (const std::string& x : words)
            if (x == w) return true;
        return false;
    };
    int64_t longs = 0;
    for (const std::string& x : words) longs += x == "long";
    bool u = has("unsigned");
    std::string base;
    if (has("void")) {
        if (stars <= 0) return std::string();
        base = "u8";
    } else if (has("_Bool")) {
        base = "bool";
    } else if (has("float")) {
        base = "f32";
    } else if (has("double")) {
        // `long double` has no counterpart, and mapping it to `float` would give it the wrong size
        // on many platforms.
        if (longs > 0) return std::nullopt;
        base = "float";
    } else if (has("char")) {
        // Behind a pointer, `char` is a byte whatever its sign, so `char *` is `*u8` while a plain
        // `char` is `i8`.
        base = u || stars > 0 ? "u8" : "i8";
    } else if (has("short")) {
        base = u ? "u16" : "i16";
    } else if (longs > 2) {
        return std::nullopt;
    } else if (longs == 2 || (longs == 1 && !windows)) {
        base = u ? "u64" : "i64";
    } else {
        base = u ? "u32" : "i32";
    }
    return add_stars(stars, base);
}

// Counts stars wherever they stand and judges the remaining words. Unknown words starting with two
// underscores are ignored as annotations, unless an alias gives them a meaning.
std::optional<std::string> parse_type(const Toks& toks, const Aliases& aliases, bool windows) {
    int64_t stars = 0;
    Toks base;
    for (const std::string& t : toks) {
        if (t == "*") {
            stars++;
        } else if (!(text::starts_with(t, "__") && !aliases.count(t))) {
            base.push_back(t);
        }
    }
    if (base.empty()) return std::nullopt;
    if (base[0] == "struct" || base[0] == "union") {
        // Only a tagged record behind a pointer passes: `struct s **` gives `**u8`, and a record
        // by value gives none.
        if (base.size() == 2 && stars > 0) return add_stars(stars, "u8");
        return std::nullopt;
    }
    if (base[0] == "enum") {
        if (base.size() == 2) return add_stars(stars, "i32");
        return std::nullopt;
    }
    if (SCALARS().count(base[0])) {
        for (const std::string& t : base)
            if (!SCALARS().count(t)) return std::nullopt;
        return scalar_type(base, stars, windows);
    }
    if (base.size() > 1) return std::nullopt;
    auto a = aliases.find(base[0]);
    if (a != aliases.end()) return add_stars(stars, a->second);
    // A name with no alias can still be pointed to, since its layout isn't needed.
    if (stars > 0) return add_stars(stars, "u8");
    return std::nullopt;
}

// Commas inside parentheses or brackets don't split, so `int (*f)(int, int), int n` has two parts.
// Empty input gives one empty part, not zero.
std::vector<Toks> split_params(const Toks& toks) {
    std::vector<Toks> parts(1);
    int64_t depth = 0;
    for (const std::string& t : toks) {
        if (t == "(" || t == "[") depth++;
        if (t == ")" || t == "]") depth--;
        if (t == "," && depth == 0) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(t);
    }
    return parts;
}

// Recognises a first group that starts with `*` and is followed directly by a second `(`. The
// result is the name, an empty string for an unnamed pointer, or none for any other shape.
std::optional<std::string> fn_pointer_name(const Toks& decl) {
    Toks d = clean(decl);
    size_t p = 0;
    while (p < d.size() && d[p] != "(") p++;
    if (p >= d.size()) return std::nullopt;
    if (p + 2 >= d.size() || d[p + 1] != "*") return std::nullopt;
    size_t close = after_group(d, p) - 1;
    if (close >= d.size() || d[close] != ")" || close + 1 >= d.size() || d[close + 1] != "(") return std::nullopt;
    // Counts the tokens between the star and the closing parenthesis. More than one, as in
    // `(*f[3])`, is refused.
    size_t inside = close - (p + 2);
    if (inside == 0) return std::string();
    if (inside > 1) return std::nullopt;
    const std::string& name = d[p + 2];
    size_t i = 0;
    if (name.empty() || !ident_start(text::decode(name, i))) return std::nullopt;
    return name;
}

// Function pointers become `*u8`. An array becomes a pointer, as C passes it: `char *argv[]` gives
// `**u8`.
std::optional<std::string> param_type(const Toks& toks, const Aliases& aliases, bool windows) {
    if (fn_pointer_name(toks)) return std::string("*u8");
    for (const std::string& t : toks)
        if (t == "(") return std::nullopt;
    Toks list = toks;
    int64_t extra = 0;
    if (!list.empty() && list.back() == "]") {
        size_t cut = 0;
        // Only the last bracket pair is removed, so a parameter with two dimensions still holds a
        // bracket and yields none.
        for (size_t k = list.size() - 1; k >= 1; k--)
            if (list[k] == "[") {
                cut = k;
                break;
            }
        list.resize(cut);
        extra = 1;
    }
    auto t = parse_type(list, aliases, windows);
    // The first attempt covers an unnamed parameter. If it fails, the last token is taken for the
    // name: `size_t n` fails as a whole and then parses as `size_t`.
    if (!t && list.size() > 1) t = parse_type(Toks(list.begin(), list.end() - 1), aliases, windows);
    if (!t || t->empty()) return std::nullopt;
    return add_stars(extra, *t);
}

}  // namespace zyl::cheader

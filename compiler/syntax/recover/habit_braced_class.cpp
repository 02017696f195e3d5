// A braced class of JavaScript, TypeScript, Java or C# made a struct: the
// fields come from their declarations or from a constructor that stores
// its parameters in order, and each method becomes `fn Name.m(self, ...)`
// after the struct, its braced body kept for the function's own fixes.
// Inside the braces the lexer gives no line breaks, so lines are told by
// the tokens' positions.
#include <charconv>

#include "fix/fix.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

bool bc_sym(const Token& t, const char* s) { return t.tok.tag == TokTag::Sym && t.tok.text == s; }
// Foreign words such as `class`, `this` or `final` may reach the parser as names or as keywords,
// so both tags are accepted here and callers need not know which words this language reserves. The
// text must match exactly, case included.
bool bc_word(const Token& t, const char* s) {
    return (t.tok.tag == TokTag::Ident || t.tok.tag == TokTag::Kw) && t.tok.text == s;
}

}  // namespace

// A written type in tokens [from, to) in this language's spelling: the
// scalars, the program's own classes, arrays and lists, sets and maps of
// them. "" otherwise; `void` is "-".
std::string braced_type(const TokenList& ts, int64_t from, int64_t to) {
    // An empty span is a refusal like any other unknown type, so a caller may pass the tokens
    // between two marks without first checking that there are some.
    if (to <= from) return "";
    if (to - from == 1) {
        if (ts[from].tok.tag != TokTag::Ident && ts[from].tok.tag != TokTag::Kw) return "";
        static const std::pair<const char*, const char*> names[] = {
            {"int", "int"},       {"Int", "int"},      {"long", "int"},     {"short", "int"},    {"Integer", "int"}, {"Long", "int"},
            {"double", "float"},  {"Double", "float"}, {"number", "float"}, {"String", "str"},  {"string", "str"},
            {"boolean", "bool"},  {"Boolean", "bool"}, {"bool", "bool"},    {"void", "-"},      {"size_t", "int"}};
        for (auto [w, here] : names)
            if (ts[from].tok.text == w) return here;
        // `float` is 32 bits in Java and C#; a class of the program keeps its name.
        return upper_ident(ts[from].tok) && ts[from].tok.text != "Object" ? std::string(ts[from].tok.text) : "";
    }
    // Arrays are peeled from the right, one `[]` for each call: `int[][]` recurses on `int[]`,
    // then on `int`, and comes back as `List[List[int]]`. At least two tokens are left here, so
    // `to - 2` cannot fall below `from`.
    if (bc_sym(ts[to - 1], "]") && bc_sym(ts[to - 2], "[")) {
        std::string e = braced_type(ts, from, to - 2);
        return e.empty() || e == "-" ? "" : "List[" + e + "]";
    }
    // The shortest generic type is four tokens, as in `List<int>`; anything shorter, or not closed
    // by `>` as its last token, is no type this function can spell.
    if (to - from < 4 || !bc_sym(ts[from + 1], "<") || !bc_sym(ts[to - 1], ">")) return "";
    static const std::pair<const char*, const char*> kinds[] = {
        {"List", "List"}, {"ArrayList", "List"}, {"Array", "List"}, {"Set", "Set"},
        {"HashSet", "Set"}, {"Map", "Map"},      {"HashMap", "Map"}, {"Dictionary", "Map"},
        {"vector", "List"}, {"set", "Set"},      {"unordered_set", "Set"}, {"map", "Map"}, {"unordered_map", "Map"}};
    std::string kind;
    for (auto [w, here] : kinds)
        if (ts[from].tok.text == w) kind = here;
    if (kind.empty()) return "";
    std::vector<std::string> args;
    int64_t depth = 0, start = from + 2;
    // The arguments are split at commas outside nested brackets, and the outer `>` at `to - 1`
    // ends the last one without being counted. For `Map<String, List<int>>` the comma gives `str`,
    // the inner `<` and `>` bring depth to 1 and back to 0, and the final `>` gives `List[int]`:
    // the result is `Map[str, List[int]]`.
    for (int64_t k = from + 2; k < to; ++k) {
        bool last = k == to - 1;
        if (!last && bc_sym(ts[k], "<")) ++depth;
        if (!last && bc_sym(ts[k], ">")) --depth;
        if (last || (depth == 0 && bc_sym(ts[k], ","))) {
            std::string a = braced_type(ts, start, k);
            if (a.empty() || a == "-") return "";
            args.push_back(a);
            start = k + 1;
        }
    }
    // The count of arguments is checked against the kind, two for a map and one for a list or set,
    // so `args[0]` and `args[1]` exist wherever the next line reads them.
    if (args.size() != (kind == "Map" ? 2u : 1u)) return "";
    return kind + "[" + args[0] + (args.size() == 2 ? ", " + args[1] : "") + "]";
}

namespace {

// `static` is left out on purpose of this list's callers: `braced_class_edits` refuses a class
// with a static member, while `static_class_edits` demands the word on each member, so both test
// for it themselves.
bool modifier(const Token& t) {
    for (const char* w : {"public", "private", "protected", "readonly", "final", "internal"})
        if (bc_word(t, w)) return true;
    return false;
}

}  // namespace

// Tells whether tokens outside [from, to) seem to change one of the named fields: `.f` followed by
// an assignment, an index, or a call of a method that changes a collection. The match is by the
// field's name alone, whatever object stands before the dot, and an index counts even when it is
// just read. A true result therefore means a possible change, which the caller uses to mark its
// edits as unsure.
bool field_changed_outside(const TokenList& ts, int64_t from, int64_t to, const std::vector<std::string>& fields) {
    int64_t n = (int64_t)ts.size();
    for (int64_t k = 0; k + 2 < n; k++) {
        if (k >= from && k < to) continue;
        if (!bc_sym(ts[k], ".") || ts[k + 1].tok.tag != TokTag::Ident ||
            std::find(fields.begin(), fields.end(), std::string(ts[k + 1].tok.text)) == fields.end())
            continue;
        const Token& after = ts[k + 2];
        if (after.tok.tag == TokTag::Sym && (after.tok.text == "=" || after.tok.text == "++" || after.tok.text == "--" ||
                                             after.tok.text == "[" || compound_op(std::string(after.tok.text))))
            return true;
        if (bc_sym(after, ".") && k + 3 < n && ts[k + 3].tok.tag == TokTag::Ident)
            for (const char* w : {"push", "pop", "append", "add", "Add", "remove", "Remove", "clear", "Clear", "insert",
                                  "Insert", "sort", "Sort", "extend", "put", "set", "update", "discard"})
                if (ts[k + 3].tok.text == w) return true;
    }
    return false;
}

// Gives the index of the `}` that matches `open`, if both braces sit on lines that can be edited
// as whole lines. The class converters delete the line of the `}`, and would take code away with
// it if something else stood there.
std::optional<int64_t> Parser::own_lines_close(int64_t open) const {
    int64_t n = (int64_t)tokens.size();
    auto close = matching(open);
    if (!close || open + 1 >= n) return std::nullopt;
    auto line = [&](int64_t j) { return tokens[std::min(j, n - 1)].pos.line; };
    // The `{` ends the header's line and the `}` stands alone on its own.
    if (line(open + 1) == line(open) || line(*close - 1) == line(*close) ||
        (*close + 1 < n && line(*close + 1) == line(*close) && !ends_line(tokens[*close + 1].tok)))
        return std::nullopt;
    return close;
}

// Turns the class or interface whose keyword is token `k` into edits, or gives nullopt when some
// part has no sure counterpart. The work goes in stages: the header, then the members into
// `fields` and `methods`, then the constructor, then missing types from calls, and last the text.
// Edits gather in a local list, so a refusal at a late stage leaves nothing half done. `unsure` is
// written just before a successful return and keeps its old value on a refusal.
std::optional<Edits> Parser::braced_class_edits(int64_t k, bool iface, std::string& unsure) const {
    int64_t n = (int64_t)tokens.size();
    // Reads past the last token give the last token again, so the look-aheads below need no bounds
    // check of their own. Just the upper end is clamped: an index below zero must be ruled out by
    // the caller.
    auto at = [&](int64_t j) -> const Token& { return tokens[std::min(j, n - 1)]; };
    auto line = [&](int64_t j) { return at(j).pos.line; };
    if (k + 2 >= n || at(k + 1).tok.tag != TokTag::Ident) return std::nullopt;
    std::string name = at(k + 1).tok.text;
    int64_t open = k + 2;
    // `implements I` (Java, TypeScript) or C#'s `: I`, of an interface of
    // this file: its methods, by name.
    std::string trait;
    std::vector<std::string> trait_fns;
    if (!iface && (bc_word(at(k + 2), "implements") || bc_sym(at(k + 2), ":")) && at(k + 3).tok.tag == TokTag::Ident &&
        bc_sym(at(k + 4), "{")) {
        trait = at(k + 3).tok.text;
        open = k + 4;
        // The search covers the whole token list, so the interface may stand before or after the
        // class. Its methods are gathered as names followed by `(`, and the loop ends at the first
        // matching interface that yields some. Without them there is no way to tell which methods
        // belong in the `impl`, so an empty result refuses the class.
        for (int64_t t = 0; t + 2 < n && trait_fns.empty(); t++) {
            if (!bc_word(at(t), "interface") || at(t + 1).tok.text != trait || !bc_sym(at(t + 2), "{")) continue;
            auto tc = matching(t + 2);
            if (!tc) return std::nullopt;
            for (int64_t u = t + 3; u < *tc; u++)
                if (at(u).tok.tag == TokTag::Ident && bc_sym(at(u + 1), "(")) trait_fns.push_back(std::string(at(u).tok.text));
        }
        if (trait_fns.empty()) return std::nullopt;
    }
    if (!bc_sym(at(open), "{")) return std::nullopt;
    auto close_o = own_lines_close(open);
    if (!close_o) return std::nullopt;
    int64_t close = *close_o;
    // The span runs from column 1 of line `l` to column 1 of the next, so it swallows the line
    // break: the text passed in must end with a newline of its own.
    auto whole_line = [&](int64_t l, std::string text) {
        return fix::span(ast::Pos{l, 1}, ast::Pos{l + 1, 1}, std::move(text));
    };
    // The end of the line that token j starts (exclusive), within the class.
    auto line_end = [&](int64_t j) {
        int64_t e = j;
        while (e < close && line(e) == line(j)) e++;
        return e;
    };
    struct Field {
        std::string name, type, def;
        int64_t line = 0;
    };
    struct Method {
        int64_t head = 0, name_k = 0, popen = 0, pclose = 0, bopen = 0, bclose = 0;
        std::string result;  // "" for none
        std::vector<std::pair<std::string, std::string>> params;  // name, type ("" untyped)
        bool ctor = false, sig = false;
    };
    std::vector<Field> fields;
    std::vector<Method> methods;
    // Set as soon as a parameter or a result without a written type is read, and not cleared when
    // calls supply the type later. It decides first which `unsure` reason is given at the end.
    bool untyped = false;
    // Java's and C#'s methods name a field alone; JavaScript's write `this.`.
    bool bare_fields = false;
    // The column, counted from 1, at which the first member starts. Each later member must start
    // there too, because `member_col - 1` serves both as the indentation of fields and as the
    // width taken off method lines. A column below 2 would leave no indentation to work with.
    int64_t member_col = -1;
    for (int64_t j = open + 1; j < close;) {
        int64_t head = j;
        if (member_col < 0) member_col = at(j).pos.col;
        if (member_col < 2) return std::nullopt;
        // A member must open its own line at the common column. Two members on one line would be
        // rewritten by edits of the same whole line, and one would overwrite the other.
        if (at(j).pos.col != member_col || (j > open + 1 && line(j) == line(j - 1))) return std::nullopt;
        while (j < close && modifier(at(j))) j++;
        if (bc_word(at(j), "static")) return std::nullopt;
        int64_t e = line_end(head);
        // The name before `(` on the line, and the type before the name.
        int64_t paren = j;
        while (paren < e && !bc_sym(at(paren), "(") && !bc_sym(at(paren), "=") && !bc_sym(at(paren), ":")) paren++;
        // The scan stopped at the first `(`, `=` or `:`, which tells a method from a field:
        // `area(): number` meets `(` first, `x: number` meets `:`, and `int x = f(1)` meets `=`,
        // so a call in an initial value is not taken for a method's header.
        if (paren < e && bc_sym(at(paren), "(")) {
            Method m;
            m.head = head;
            m.name_k = paren - 1;
            if (m.name_k < j || at(m.name_k).tok.tag != TokTag::Ident) return std::nullopt;
            std::string mname = at(m.name_k).tok.text;
            // A constructor is either JavaScript's `constructor` or a method with the class's own
            // name and no type before it. With a type in front, as in `int Point()`, `name_k` is
            // past `j` and it counts as an ordinary method.
            m.ctor = mname == "constructor" || (mname == name && m.name_k == j);
            // The methods a language calls by itself (`print` and `==` here do otherwise).
            for (const char* w : {"toString", "ToString", "equals", "Equals", "hashCode", "GetHashCode", "compareTo",
                                  "CompareTo", "valueOf", "finalize", "clone", "Dispose", "close"})
                if (mname == w) return std::nullopt;
            m.popen = paren;
            auto pc = matching(paren);
            if (!pc || line(*pc) != line(head)) return std::nullopt;
            m.pclose = *pc;
            int64_t b = m.pclose + 1;
            if (!m.ctor) {
                // The result type is looked for before the name (`int area()`), then after the
                // parentheses (`area(): number`). With neither, the method is taken to give
                // nothing and the class is marked untyped. `-` stands for "known to be nothing"
                // until the check for an unreadable type, which is the empty string, is past; then
                // it becomes empty as well.
                if (m.name_k > j) {
                    m.result = braced_type(tokens, j, m.name_k);
                } else if (bc_sym(at(b), ":")) {
                    int64_t r = b + 1;
                    while (r < e && !bc_sym(at(r), "{")) r++;
                    m.result = braced_type(tokens, b + 1, r);
                    b = r;
                } else {
                    untyped = true;
                    m.result = "-";
                }
                if (m.result.empty()) return std::nullopt;
                if (m.result == "-") m.result = "";
            } else if (m.name_k != j) {
                return std::nullopt;
            }
            // An interface's method is its signature alone.
            m.sig = iface && b == e;
            if (!m.sig) {
                // The `{` must end the header's line and the matching `}` must stand alone on a
                // later one. The header is replaced from the start of its line and the body is
                // dedented line by line, which a one-line body such as `{ return x; }` would not
                // allow.
                if (!bc_sym(at(b), "{") || b != e - 1) return std::nullopt;
                m.bopen = b;
                auto bc = matching(b);
                if (!bc || *bc >= close || line(*bc) == line(*bc - 1) || (*bc + 1 < close && line(*bc + 1) == line(*bc)))
                    return std::nullopt;
                m.bclose = *bc;
            }
            // The parameters: `T p` or `p: T` or an untyped `p`.
            for (int64_t p = m.popen + 1, start = p, depth = 0; p <= m.pclose; p++) {
                // Commas inside `<>` or `[]` belong to a type. In `(Map<String, int> m, int n)`
                // the first comma is met at depth 1 and skipped, the second at depth 0 ends a
                // parameter, and the closing parenthesis ends the last: the pairs are `m` with
                // `Map[str, int]` and `n` with `int`.
                if (p < m.pclose && (bc_sym(at(p), "<") || bc_sym(at(p), "["))) depth++;
                if (p < m.pclose && (bc_sym(at(p), ">") || bc_sym(at(p), "]"))) depth--;
                if (p < m.pclose && !(depth == 0 && bc_sym(at(p), ","))) continue;
                // An empty piece is fine just before the closing parenthesis, which covers both
                // `()` and a trailing comma; elsewhere two commas in a row refuse the class.
                if (p == start) {
                    if (p != m.pclose) return std::nullopt;
                    break;
                }
                std::string pname, ptype;
                if (p - start == 1 && at(start).tok.tag == TokTag::Ident) {
                    pname = at(start).tok.text;
                    untyped = true;
                } else if (p - start >= 3 && at(start).tok.tag == TokTag::Ident && bc_sym(at(start + 1), ":")) {
                    pname = at(start).tok.text;
                    ptype = braced_type(tokens, start + 2, p);
                    if (ptype.empty() || ptype == "-") return std::nullopt;
                } else if (p - start >= 2 && at(p - 1).tok.tag == TokTag::Ident) {
                    pname = at(p - 1).tok.text;
                    ptype = braced_type(tokens, start, p - 1);
                    if (ptype.empty() || ptype == "-") return std::nullopt;
                } else {
                    return std::nullopt;
                }
                // The rewritten method gets `self` as its first parameter, so one that already has
                // this name would clash with it.
                if (pname == "self") return std::nullopt;
                m.params.emplace_back(pname, ptype);
                start = p + 1;
            }
            methods.push_back(m);
            j = m.sig ? e : m.bclose + 1;
            continue;
        }
        // A field: `f: T;` or `T f;`, with `= literal` or not.
        if (!methods.empty()) return std::nullopt;
        Field f;
        f.line = line(head);
        // From here `eq` is the index of the `=`, or `e` when the field has no initial value, so
        // the tokens from `j` to `eq` are the declaration in either case.
        int64_t eq = j;
        while (eq < e && !bc_sym(at(eq), "=")) eq++;
        if (eq - j >= 3 && at(j).tok.tag == TokTag::Ident && bc_sym(at(j + 1), ":")) {
            f.name = at(j).tok.text;
            f.type = braced_type(tokens, j + 2, eq);
        } else if (eq - j >= 2 && at(eq - 1).tok.tag == TokTag::Ident) {
            // The `T f` order is the mark of a language whose methods may name a field without
            // `this.`. It switches on both the `self.` insertion and the check for names that hide
            // a field further down.
            bare_fields = true;
            f.name = at(eq - 1).tok.text;
            f.type = braced_type(tokens, j, eq - 1);
        } else {
            return std::nullopt;
        }
        if (f.type.empty() || f.type == "-" || f.name == "self") return std::nullopt;
        if (eq < e) {
            std::string seen = evident_type(tokens, eq + 1, e);
            // The value must be a single literal whose evident type is the declared one. An
            // initial value that would need a conversion, or a longer expression, refuses the
            // class.
            if (seen != f.type || e - eq != 2 || (at(eq + 1).tok.tag != TokTag::Int && at(eq + 1).tok.tag != TokTag::Str &&
                                                   at(eq + 1).tok.tag != TokTag::Float && !bc_word(at(eq + 1), "true") &&
                                                   !bc_word(at(eq + 1), "false")))
                return std::nullopt;
            // Written again from the value read: a number as read, a text quoted.
            const Token& v = at(eq + 1);
            if (v.tok.tag == TokTag::Int) {
                f.def = std::to_string(v.tok.i());
            } else if (v.tok.tag == TokTag::Float) {
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, v.tok.f());
                f.def = std::string(buf, r.ptr);
                // `to_chars` writes the shortest text that reads back as the same value, so 3.0
                // comes out as `3` and would then be an integer; `.0` is added to keep it a float.
                // A text with a point or an exponent needs nothing, and the `n` in the set catches
                // `inf` and `nan`.
                if (f.def.find_first_of(".en") == std::string::npos) f.def += ".0";
            } else if (v.tok.tag == TokTag::Str) {
                std::string t(v.tok.text);
                // The text has been read already, so its escapes are gone. These characters would
                // need escaping or could mean something else inside the new quotes, so a text that
                // holds one is not written back.
                if (t.find_first_of("{}\\\"\n") != std::string::npos) return std::nullopt;
                f.def = "\"" + t + "\"";
            } else {
                f.def = std::string(v.tok.text);
            }
        }
        fields.push_back(f);
        j = e;
    }
    if (methods.empty() && fields.empty()) return std::nullopt;
    // An interface of signatures is a trait.
    if (iface && !methods.empty()) {
        if (!fields.empty()) return std::nullopt;
        // The header is replaced from the keyword through the `{`, and the line of the `}` goes,
        // since a trait's extent is shown by indentation. The signatures between them are then
        // rewritten one line at a time.
        Edits out{fix::span(at(k).pos, *tok_end(open), "trait " + name), fix::line_delete(at(close).pos)};
        for (const Method& m : methods) {
            if (!m.sig || m.ctor) return std::nullopt;
            std::string head = std::string(member_col - 1, ' ') + "fn " + std::string(at(m.name_k).tok.text) + "(self";
            for (auto& [pn, pt] : m.params) head += ", " + pn + (pt.empty() ? "" : " " + pt);
            head += ")" + (m.result.empty() ? "" : " " + m.result) + "\n";
            out.push_back(whole_line(line(m.head), head));
        }
        unsure = untyped ? fix::CLASS_UNTYPED : "";
        return out;
    }
    // An interface of fields only is a struct's shape.
    if (iface) {
        for (const Field& f : fields)
            if (!f.def.empty()) return std::nullopt;
    }
    Edits out;
    out.push_back(fix::span(at(k).pos, *tok_end(open), "struct " + name));
    out.push_back(fix::line_delete(at(close).pos));
    // The constructor, first of the methods, stores each parameter in order:
    // into the declared fields, or (JavaScript) into fields it makes.
    bool types_from_calls = false;
    bool has_ctor = !methods.empty() && methods[0].ctor;
    // The constructor has to be the first method and the sole one: an overload or a constructor
    // further down refuses the class.
    for (size_t m = 1; m < methods.size(); m++)
        if (methods[m].ctor) return std::nullopt;
    if (has_ctor) {
        const Method& c = methods[0];
        bool declared = !fields.empty();
        // Counts the parameters stored so far, and so names the one the next statement must store.
        // With declared fields it is also the index of the field that must receive it.
        size_t next = 0;
        int64_t s = c.bopen + 1;
        while (s < c.bclose) {
            int64_t e = s;
            while (e < c.bclose && line(e) == line(s)) e++;
            // `this.f = p` or C#'s `F = p`.
            int64_t f = s;
            if (bc_word(at(s), "this") && bc_sym(at(s + 1), ".")) f = s + 2;
            // JavaScript's `this.f = literal` after the parameters: a field with its default.
            if (!declared && f == s + 2 && next == c.params.size() && e - f >= 3 && bc_sym(at(f + 1), "=") &&
                at(f).tok.tag == TokTag::Ident) {
                Field lit{std::string(at(f).tok.text), "", "", line(s)};
                const Token& v = at(f + 2);
                if (e - f == 3 && v.tok.tag == TokTag::Int) {
                    lit.type = "int";
                    lit.def = std::to_string(v.tok.i());
                } else if (e - f == 3 && (bc_word(v, "true") || bc_word(v, "false"))) {
                    lit.type = "bool";
                    lit.def = std::string(v.tok.text);
                } else if (e - f == 4 && bc_sym(v, "[") && bc_sym(at(f + 3), "]")) {
                    // An empty list: its elements' type from what the methods push.
                    lit.def = "[]";
                    // Looks below the constructor for a push of a new object onto this list. For
                    // `this.items.push(new Item(...))` the name after `new` is at `b + 7`,
                    // followed by `(`, so the type becomes `List[Item]`. The first such push
                    // decides; without one the element type stays unknown and the class is
                    // refused.
                    for (int64_t b = c.bclose; b + 7 < close && lit.type.empty(); b++) {
                        if (!bc_word(at(b), "this") || !bc_sym(at(b + 1), ".") || at(b + 2).tok.text != lit.name ||
                            !bc_sym(at(b + 3), ".") || !bc_word(at(b + 4), "push") || !bc_sym(at(b + 5), "("))
                            continue;
                        int64_t a = bc_word(at(b + 6), "new") ? b + 7 : b + 6;
                        if (upper_ident(at(a).tok) && bc_sym(at(a + 1), "(")) lit.type = "List[" + std::string(at(a).tok.text) + "]";
                    }
                    if (lit.type.empty()) return std::nullopt;
                    types_from_calls = true;
                } else {
                    return std::nullopt;
                }
                fields.push_back(lit);
                s = e;
                continue;
            }
            // A store is exactly three tokens, a field, `=` and the parameter whose turn it is.
            // For `constructor(x, y)` a body that stores `y` first is refused, because the
            // struct's field order would no longer match the order of the arguments at the calls.
            // A computed value such as `x + 1` is refused too.
            if (e - f != 3 || at(f).tok.tag != TokTag::Ident || !bc_sym(at(f + 1), "=") || at(f + 2).tok.tag != TokTag::Ident ||
                next >= c.params.size() || at(f + 2).tok.text != c.params[next].first)
                return std::nullopt;
            std::string fname = at(f).tok.text;
            if (declared) {
                // The declared field at the same position must be the one stored, have no default,
                // and have the parameter's type if one is written. This keeps the declaration
                // order equal to the parameter order without moving a line.
                if (next >= fields.size() || fields[next].name != fname || !fields[next].def.empty()) return std::nullopt;
                if (!c.params[next].second.empty() && c.params[next].second != fields[next].type) return std::nullopt;
                // A field stored with no `this.` would be shadowed by a parameter of its name.
                if (f == s && fname == c.params[next].first) return std::nullopt;
            } else {
                if (fname != c.params[next].first) return std::nullopt;
                fields.push_back(Field{fname, c.params[next].second, "", line(s)});
            }
            next++;
            s = e;
        }
        if (next != c.params.size()) return std::nullopt;
        if (declared) {
            // The fields the constructor fills come first, the others keep their defaults.
            for (size_t f = next; f < fields.size(); f++)
                if (fields[f].def.empty()) return std::nullopt;
            // The declared fields have lines of their own above, so the constructor goes as a
            // whole, header, body and closing brace.
            for (int64_t l = line(c.head); l <= line(c.bclose); l++) out.push_back(fix::line_delete(ast::Pos{l, 1}));
        } else {
            // Here the fields were made from the constructor's statements and carry those line
            // numbers. Just its header and closing brace are deleted; the lines between are turned
            // into field lines by `whole_line` further down.
            out.push_back(fix::line_delete(at(c.head).pos));
            out.push_back(fix::line_delete(at(c.bclose).pos));
        }
    } else if (fields.empty()) {
        return std::nullopt;
    } else if (!iface) {
        // With no constructor nothing shows how a field gets its first value, so each needs a
        // default. An interface's fields are exempt: they describe a shape and were checked above
        // to have none.
        for (const Field& f : fields)
            if (f.def.empty()) return std::nullopt;
    }
    // A struct has a field at least.
    if (fields.empty()) return std::nullopt;
    // The token spans of a call's arguments between its parentheses at
    // open and shut, split at the commas outside nested brackets.
    auto call_args = [&](int64_t open, int64_t shut) {
        std::vector<std::pair<int64_t, int64_t>> args;
        for (int64_t a = open + 1, start = a, depth = 0; a <= shut; a++) {
            if (a < shut && (bc_sym(at(a), "(") || bc_sym(at(a), "[") || bc_sym(at(a), "{"))) depth++;
            if (a < shut && (bc_sym(at(a), ")") || bc_sym(at(a), "]") || bc_sym(at(a), "}"))) depth--;
            if (a == shut || (depth == 0 && bc_sym(at(a), ","))) {
                if (a > start) args.emplace_back(start, a);
                start = a + 1;
            }
        }
        return args;
    };
    // Untyped fields take the types of `new Name(...)`'s arguments.
    bool unknown = false;
    for (const Field& f : fields) unknown = unknown || f.type.empty();
    if (unknown) {
        types_from_calls = true;
        size_t nparams = has_ctor ? methods[0].params.size() : fields.size();
        // `?` means that no call has shown a type for this position yet. It is kept apart from the
        // empty string, which `evident_type` gives when an argument shows nothing.
        std::vector<std::string> seen(nparams, "?");
        for (int64_t c = 0; c + 1 < n; c++) {
            if (c > k && c < close) continue;
            if (at(c).tok.tag != TokTag::Ident || at(c).tok.text != name || !bc_sym(at(c + 1), "(") ||
                (c > 0 && bc_sym(at(c - 1), ".")))
                continue;
            auto cc = matching(c + 1);
            if (!cc) continue;
            auto args = call_args(c + 1, *cc);
            // One call with another number of arguments, or with an evident type that differs from
            // an earlier call's, refuses the class, since a field can have one type. `new Point(1,
            // 2)` and `new Point(3, 4)` agree on `int` for both fields.
            if (args.size() != nparams) return std::nullopt;
            for (size_t a = 0; a < args.size(); a++) {
                std::string t = evident_type(tokens, args[a].first, args[a].second);
                if (t.empty()) continue;
                if (seen[a] != "?" && seen[a] != t) return std::nullopt;
                seen[a] = t;
            }
        }
        for (size_t f = 0; f < fields.size(); f++) {
            if (!fields[f].type.empty()) continue;
            // Untyped fields come from the constructor's parameters, in order and before any
            // literal field, so field `f` takes the type seen for argument `f`. A position no call
            // has shown leaves the field without a type, which a struct cannot have.
            if (f >= nparams || seen[f] == "?") return std::nullopt;
            fields[f].type = seen[f];
        }
    }
    // A method's untyped parameters take the types of the arguments of
    // `.name(...)` calls outside the class, where all that show one agree.
    for (size_t mi = has_ctor ? 1 : 0; mi < methods.size(); mi++) {
        Method& m = methods[mi];
        std::vector<std::string> seen(m.params.size(), "?");
        for (int64_t c = 1; c + 1 < n && !m.params.empty(); c++) {
            if ((c > k && c < close) || !bc_sym(at(c - 1), ".") || at(c).tok.text != at(m.name_k).tok.text ||
                !bc_sym(at(c + 1), "("))
                continue;
            auto cc = matching(c + 1);
            if (!cc) continue;
            auto args = call_args(c + 1, *cc);
            if (args.size() != m.params.size()) continue;
            for (size_t a = 0; a < args.size(); a++) {
                std::string t = evident_type(tokens, args[a].first, args[a].second);
                if (t.empty()) continue;
                // The empty string marks a disagreement and sticks: after `int` and then `str` the
                // entry is empty, and a later `int` equals neither `?` nor the entry, so it stays
                // empty. Unlike a field, such a parameter is simply left untyped and the class
                // still goes through.
                seen[a] = seen[a] == "?" || seen[a] == t ? t : "";
            }
        }
        for (size_t p = 0; p < m.params.size(); p++)
            if (m.params[p].second.empty() && !seen[p].empty() && seen[p] != "?") {
                m.params[p].second = seen[p];
                types_from_calls = true;
            }
    }
    for (const Field& f : fields) {
        // With members at column 5, an `int x = 0` becomes four spaces and `x int = 0`, on the
        // line the field was read from.
        std::string text = std::string(member_col - 1, ' ') + f.name + " " + f.type + (f.def.empty() ? "" : " = " + f.def) + "\n";
        out.push_back(whole_line(f.line, text));
    }
    // The methods, out of the struct, a level less indented; `this` is
    // `self`, and a field named alone (Java, C#) is `self.f`.
    bool changes = false;
    // Methods of a plain struct become top-level functions, so they lose the members' indentation:
    // 4 columns for members at column 5. With a trait they stay inside the `impl` block and keep
    // it.
    int64_t dedent = trait.empty() ? member_col - 1 : 0;
    size_t first_method = has_ctor ? 1 : 0;
    if (!trait.empty()) {
        // Every method is one of the interface's, declared in `impl I for C`.
        if (first_method == methods.size()) return std::nullopt;
        // Just one direction is checked: a method the interface lacks has no place in the `impl`
        // and refuses the class, but an interface method the class lacks is not looked for.
        for (size_t mi = first_method; mi < methods.size(); mi++)
            if (std::find(trait_fns.begin(), trait_fns.end(), std::string(at(methods[mi].name_k).tok.text)) == trait_fns.end())
                return std::nullopt;
        out.push_back(fix::insert(ast::Pos{line(methods[first_method].head), 1}, "impl " + trait + " for " + name + "\n"));
    }
    for (size_t mi = first_method; mi < methods.size(); mi++) {
        const Method& m = methods[mi];
        // A parameter or local of a field's name would make the bare name
        // another value's (Java, C#).
        if (bare_fields)
            for (int64_t b = m.popen + 1; b < m.bclose; b++) {
                // A lambda's parameters are names of their own.
                if (bc_sym(at(b), "->") || bc_sym(at(b), "=>")) return std::nullopt;
                if (at(b).tok.tag != TokTag::Ident || b == m.pclose) continue;
                const Token& prev = at(b - 1);
                const Token& next = at(b + 1);
                // A name counts as declared when a name or `var` stands before it, as in `int
                // count`. In the body it must also be followed by `=`, `:` or the end of the line,
                // and a closing `>` or `]` of a type may precede it. If it equals a field's name
                // the class is refused, as the bare name would otherwise be turned into
                // `self.count`.
                bool declares = prev.tok.tag == TokTag::Ident || bc_word(prev, "var");
                if (b > m.pclose)
                    declares = (declares || bc_sym(prev, ">") || bc_sym(prev, "]")) &&
                               (bc_sym(next, "=") || bc_sym(next, ":") || line(b + 1) != line(b));
                if (!declares || (b > 1 && bc_sym(at(b - 2), "."))) continue;
                for (const Field& f : fields)
                    if (f.name == at(b).tok.text) return std::nullopt;
            }
        bool mut = false;
        int64_t last_line = line(m.bopen);
        Edits body;
        // The closing brace is included so that its line is dedented with the rest. The opening
        // one is not, as the header's replacement already covers it and the edits must not
        // overlap.
        for (int64_t b = m.bopen + 1; b <= m.bclose; b++) {
            const Token& t = at(b);
            if (line(b) != last_line) {
                // `t` is the first token on a new line. If it starts within the columns to be
                // removed, dedenting would cut into code, so the class is refused.
                if (t.pos.col <= dedent) return std::nullopt;
                if (dedent > 0) body.push_back(fix::delete_(ast::Pos{t.pos.line, 1}, ast::Pos{t.pos.line, dedent + 1}));
                last_line = line(b);
            }
            if (t.tok.tag != TokTag::Ident && t.tok.tag != TokTag::Kw) continue;
            bool after_dot = bc_sym(at(b - 1), ".");
            int64_t field_at = -1;
            if (bc_word(t, "this") && bc_sym(at(b + 1), ".")) {
                body.push_back(fix::span(t.pos, *tok_end(b), "self"));
                field_at = b + 2;
            } else if (bc_word(t, "this") || bc_word(t, "self")) {
                return std::nullopt;
            } else if (bare_fields && !after_dot && !bc_sym(at(b + 1), "(")) {
                for (const Field& f : fields)
                    if (f.name == t.tok.text) {
                        body.push_back(fix::insert(t.pos, "self."));
                        field_at = b;
                    }
            }
            if (field_at < 0) continue;
            const Token& after = at(field_at + 1);
            if (after.tok.tag == TokTag::Sym &&
                (after.tok.text == "=" || after.tok.text == "++" || after.tok.text == "--" || compound_op(std::string(after.tok.text))))
                mut = true;
            if (field_at > 0 && (bc_sym(at(field_at - 1), "++") || bc_sym(at(field_at - 1), "--"))) mut = true;
            // Any index of a field asks for `mut self`, also when the element is just read:
            // whether it is assigned would show only after the closing bracket, which is not
            // looked for.
            if (bc_sym(after, "[")) mut = true;
            if (bc_sym(after, ".") && at(field_at + 2).tok.tag == TokTag::Ident)
                for (const char* w : {"push", "pop", "add", "Add", "remove", "Remove", "clear", "Clear", "set", "put",
                                      "insert", "Insert", "sort", "Sort", "reverse", "shift", "unshift", "splice"})
                    if (at(field_at + 2).tok.text == w) mut = true;
        }
        // A trait's method keeps the interface's `self`.
        if (mut && !trait.empty()) return std::nullopt;
        changes = changes || mut;
        // A method `public int add(int n) {` of `Box` becomes `fn Box.add(self, n int) int {`. In
        // an `impl` the type's name is left out, because the block already gives it.
        std::string head = trait.empty() ? "fn " + name + "." : std::string(member_col - 1, ' ') + "fn ";
        head += std::string(at(m.name_k).tok.text) + "(" + (mut ? "mut self" : "self");
        for (auto& [pn, pt] : m.params) head += ", " + pn + (pt.empty() ? "" : " " + pt);
        head += ")" + (m.result.empty() ? "" : " " + m.result) + " {";
        // The span starts at column 1, so the old indentation and modifiers go together with the
        // header. That is why the header's line needs no dedent edit of its own.
        out.push_back(fix::span(ast::Pos{line(m.head), 1}, *tok_end(m.bopen), head));
        for (auto& e : body) out.push_back(e);
    }
    // A field set through another name of the object: a struct's copy keeps its own.
    std::vector<std::string> names;
    for (const Field& f : fields) names.push_back(f.name);
    changes = changes || field_changed_outside(tokens, k, close + 1, names);
    // One reason is reported, the first that holds: types nobody wrote, then types taken from
    // calls, then changes that a struct, being a value, may not share between its holders.
    unsure = untyped ? fix::CLASS_UNTYPED
             : types_from_calls ? fix::CLASS_TYPES_UNSURE
             : changes          ? fix::CLASS_VALUE_UNSURE
                                : "";
    return out;
}

// Dissolves a class made up of static methods: its header and closing line go, the methods become
// free functions, and `Name.f(...)` becomes `f(...)` in the whole token list. One member of
// another kind, or one use of the name that is not a plain qualifier, gives nullopt.
std::optional<Edits> Parser::static_class_edits(int64_t k) const {
    int64_t n = (int64_t)tokens.size();
    auto at = [&](int64_t j) -> const Token& { return tokens[std::min(j, n - 1)]; };
    auto line = [&](int64_t j) { return at(j).pos.line; };
    if (k + 2 >= n || at(k + 1).tok.tag != TokTag::Ident || !bc_sym(at(k + 2), "{")) return std::nullopt;
    std::string name = at(k + 1).tok.text;
    int64_t open = k + 2;
    // The header is the whole line: modifiers, `class`, the name, `{`.
    for (int64_t j = k - 1; j >= 0 && line(j) == line(k); --j)
        if (!modifier(at(j)) && !bc_word(at(j), "static")) return std::nullopt;
    auto close_o = own_lines_close(open);
    if (!close_o) return std::nullopt;
    int64_t close = *close_o;
    Edits out{fix::line_delete(at(k).pos), fix::line_delete(at(close).pos)};
    int64_t member_col = at(open + 1).pos.col;
    if (member_col < 2) return std::nullopt;
    for (int64_t j = open + 1; j < close;) {
        int64_t head = j;
        if (at(j).pos.col != member_col || line(j) == line(j - 1)) return std::nullopt;
        while (j < close && modifier(at(j))) j++;
        // Modifiers may stand on either side of `static`, so they are skipped before and after it.
        // A member without the word needs an object and cannot become a free function.
        if (!bc_word(at(j), "static")) return std::nullopt;
        j++;
        while (j < close && modifier(at(j))) j++;
        int64_t e = j;
        while (e < close && line(e) == line(head)) e++;
        int64_t paren = j;
        while (paren < e && !bc_sym(at(paren), "(")) paren++;
        // A static field or a nested type: left to the hand.
        if (paren >= e || paren == j || at(paren - 1).tok.tag != TokTag::Ident) return std::nullopt;
        auto pclose = matching(paren);
        // The parameters must be followed directly by `{` at the end of the line, so a clause
        // between them, such as Java's `throws`, refuses the class.
        if (!pclose || line(*pclose) != line(head) || !bc_sym(at(e - 1), "{") || *pclose + 1 != e - 1) return std::nullopt;
        auto bclose = matching(e - 1);
        if (!bclose || *bclose >= close || line(*bclose) == line(*bclose - 1) ||
            (*bclose + 1 < close && line(*bclose + 1) == line(*bclose)))
            return std::nullopt;
        // Removes the modifiers and `static`, up to the first token after them. The result type,
        // name and parameters stay as written.
        out.push_back(fix::delete_(at(head).pos, at(j).pos));
        // `main(String[] args)`: the arguments are the program's `args()`.
        if (at(paren - 1).tok.text == "main" && *pclose > paren + 1) {
            const Tok& arg = at(*pclose - 1).tok;
            for (int64_t b = e; b < *bclose; b++)
                if (arg.tag != TokTag::Ident || at(b).tok.text == arg.text) return std::nullopt;
            out.push_back(fix::delete_(at(paren + 1).pos, at(*pclose).pos));
        }
        j = *bclose + 1;
    }
    // A level less indented, and `Main.f(...)` is `f(...)`.
    for (int64_t j = open + 1; j < close; j++) {
        if (line(j) != line(j - 1)) {
            // With members at column 5 this takes 4 columns off each line. The deletion of the
            // modifiers starts at `member_col`, where this one ends, so the two meet without
            // overlapping. A line that starts further left, which would lose code, refuses the
            // class.
            if (at(j).pos.col < member_col) return std::nullopt;
            out.push_back(fix::delete_(ast::Pos{line(j), 1}, ast::Pos{line(j), member_col}));
        }
    }
    for (int64_t j = 0; j + 2 < n; j++)
        if (j != k + 1 && at(j).tok.tag == TokTag::Ident && at(j).tok.text == name) {
            // The name must be a qualifier: followed by a dot, not itself after one, and with the
            // member on the same line. `new Main()` or a variable of that type still needs the
            // class, so it refuses the whole change.
            if (!bc_sym(at(j + 1), ".") || (j > 0 && bc_sym(at(j - 1), ".")) || line(j) != line(j + 2)) return std::nullopt;
            out.push_back(fix::delete_(at(j).pos, at(j + 2).pos));
        }
    return out;
}

// Reads a one-line declaration like Kotlin's `data class P(val x: Int, val y: Int)`, where `k` is
// the word before `class`, and replaces it with `struct P` and one indented line for each field,
// here `x int` and `y int`.
std::optional<Edits> Parser::data_class_edits(int64_t k, bool& changes) const {
    int64_t n = static_cast<int64_t>(tokens.size());
    auto at = [&](int64_t j) -> const Token& { return tokens[std::min(j, n - 1)]; };
    if (!bc_word(at(k + 1), "class") || at(k + 2).tok.tag != TokTag::Ident || !bc_sym(at(k + 3), "(")) return std::nullopt;
    std::string name = at(k + 2).tok.text, text = "struct " + name;
    int64_t line = at(k).pos.line, j = k + 4;
    changes = false;
    while (true) {
        if (bc_word(at(j), "val") || bc_word(at(j), "var")) changes = changes || bc_word(at(j++), "var");
        if (at(j).tok.tag != TokTag::Ident || !bc_sym(at(j + 1), ":")) return std::nullopt;
        std::string field = at(j).tok.text;
        int64_t from = j + 2, to = from, depth = 0;
        // The type runs to a comma or `)` at depth 0, so the comma in `Map<String, Int>` does not
        // end it. The loop also stops at the end of the line, and the check below then refuses a
        // declaration spread over several lines.
        for (; to < n && at(to).pos.line == line; ++to) {
            if (bc_sym(at(to), "<") || bc_sym(at(to), "[")) ++depth;
            if (bc_sym(at(to), ">") || bc_sym(at(to), "]")) --depth;
            if (depth == 0 && (bc_sym(at(to), ",") || bc_sym(at(to), ")"))) break;
        }
        std::string type = braced_type(tokens, from, to);
        // A default value such as `x: Int = 0` lands in the type's span, which `braced_type`
        // cannot read, so it is refused here.
        if (type.empty() || type == "-" || at(to).pos.line != line) return std::nullopt;
        text += "\n    " + field + " " + type;
        j = to + 1;
        if (bc_sym(at(to), ")")) break;
        if (bc_sym(at(j), ")")) {  // a trailing comma
            ++j;
            break;
        }
    }
    // The declaration is the whole line.
    if (at(j).pos.line == line && at(j).tok.tag != TokTag::Newline && at(j).tok.tag != TokTag::Eof) return std::nullopt;
    return Edits{fix::span(at(k).pos, *tok_end(j - 1), text)};
}

}  // namespace zyl::syntax

// Python's class, once `class` reads `struct`: an `__init__` that stores
// `self.x = x` gives the fields, and each `def m(self, ...)` becomes a
// method declared after the struct.
#include <charconv>

#include "fix/fix.hpp"
#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {

namespace {

bool cls_sym(const Token& t, const char* s) { return t.tok.tag == TokTag::Sym && t.tok.text == s; }
bool cls_word(const Token& t, const char* s) {
    return (t.tok.tag == TokTag::Ident || t.tok.tag == TokTag::Kw) && t.tok.text == s;
}

// Python's annotation in tokens [from, to) as a type here: the scalars, the
// program's own classes, and lists, sets and dicts of them. "" otherwise.
std::string py_type(const TokenList& ts, int64_t from, int64_t to) {
    // A lone token is a scalar or a name `upper_ident` accepts, which is kept as written. Any
    // other single name gives "", which callers take as no type found.
    if (to - from == 1) {
        static const std::pair<const char*, const char*> names[] = {
            {"int", "int"}, {"float", "float"}, {"str", "str"}, {"bool", "bool"}, {"bytes", "bytes"}};
        for (auto [py, here] : names)
            if (ts[from].tok.tag == TokTag::Ident && ts[from].tok.text == py) return here;
        return upper_ident(ts[from].tok) ? std::string(ts[from].tok.text) : "";
    }
    // The shortest generic is four tokens, `list [ int ]`, so anything shorter is refused before
    // the bracket checks.
    if (to - from < 4 || ts[from].tok.tag != TokTag::Ident || !cls_sym(ts[from + 1], "[") || !cls_sym(ts[to - 1], "]"))
        return "";
    static const std::pair<const char*, const char*> kinds[] = {{"list", "List"}, {"List", "List"}, {"set", "Set"},
                                                                {"Set", "Set"},   {"dict", "Map"},  {"Dict", "Map"}};
    std::string kind;
    for (auto [py, here] : kinds)
        if (ts[from].tok.text == py) kind = here;
    if (kind.empty()) return "";
    std::vector<std::string> args;
    // Splits the arguments at commas outside nested brackets and recurses on each piece. For
    // `dict[str, list[int]]` the first comma yields `str`, the inner brackets take depth to 1 and
    // back, and the closing bracket flushes `list[int]`, giving `Map[str, List[int]]`.
    int64_t depth = 0, start = from + 2;
    for (int64_t k = from + 2; k < to; ++k) {
        // The outer `]` ends the last argument. It is kept out of the depth count, which would
        // otherwise fall to -1.
        bool last = k == to - 1;
        if (!last && cls_sym(ts[k], "[")) ++depth;
        if (!last && cls_sym(ts[k], "]")) --depth;
        if (last || (depth == 0 && cls_sym(ts[k], ","))) {
            std::string a = k > start ? py_type(ts, start, k) : "";
            // One argument without a counterpart, or an empty piece as in `list[int,]`, makes the
            // whole type unknown.
            if (a.empty()) return "";
            args.push_back(a);
            start = k + 1;
        }
    }
    // A Map needs a key and a value type, the other kinds exactly one, so a bare `dict[str]` is
    // refused.
    if (args.size() != (kind == "Map" ? 2u : 1u)) return "";
    return kind + "[" + args[0] + (args.size() == 2 ? ", " + args[1] : "") + "]";
}

// The type an argument of a call shows: a literal, a conversion
// (`float(s)`), or a text method's result (`s.strip()`). "" when unclear.
std::string arg_type(const TokenList& ts, int64_t from, int64_t to) {
    std::string t = evident_type(ts, from, to);
    if (!t.empty() || to - from < 3) return t;
    if (ts[from].tok.tag == TokTag::Ident && cls_sym(ts[from + 1], "(") && cls_sym(ts[to - 1], ")")) {
        int64_t depth = 0;
        for (int64_t k = from + 1; k < to; ++k) {
            if (cls_sym(ts[k], "(")) ++depth;
            // The first parenthesis must close at the very last token. In `int(a) + f(b)` it
            // closes earlier, so `int` does not describe the whole argument.
            if (cls_sym(ts[k], ")") && --depth == 0 && k != to - 1) return "";
        }
        for (const char* conv : {"float", "int", "str"})
            if (ts[from].tok.text == conv) return conv;
        if (ts[from].tok.text == "len") return "int";
        return "";
    }
    // Matches the last four tokens, `. strip ( )`, so only a method called without arguments
    // counts.
    if (to - from >= 4 && cls_sym(ts[to - 1], ")") && cls_sym(ts[to - 2], "(") && ts[to - 3].tok.tag == TokTag::Ident &&
        cls_sym(ts[to - 4], "."))
        for (const char* m : {"strip", "lstrip", "rstrip", "trim", "lower", "upper", "to_lower", "to_upper", "title"})
            if (ts[to - 3].tok.text == m) return "str";
    return "";
}

// One `def` of the class's block.
struct PyDef {
    // All are indexes into the parser's tokens: `open` and `close` are the parameter list's
    // parentheses, and `indent` and `dedent` are the tokens that bracket the body.
    int64_t def_k = 0, name_k = 0, open = 0, close = 0, indent = 0, dedent = 0;
    std::vector<std::pair<int64_t, int64_t>> params;  // token ranges, `self` first
};

}  // namespace

// Works in three passes: split the block into `def`s, turn the lines of `__init__` into fields,
// then move the other methods out of the block. k is the block's first token and `name` the
// class's name. Any shape it can't carry over returns nullopt, so the caller gets a complete set
// of edits or none. `unsure` is written only on success.
std::optional<Edits> Parser::py_class_edits(int64_t k, const std::string& name, std::string& unsure) const {
    int64_t n = (int64_t)tokens.size();
    // Indexes past the end give the last token, so the lookaheads below, such as `at(c + 2)`, need
    // no bounds check of their own.
    auto at = [&](int64_t j) -> const Token& { return tokens[std::min(j, n - 1)]; };
    // The block's members: each a `def` with `self` first and a body.
    std::vector<PyDef> defs;
    int64_t j = k;
    while (j < n && at(j).tok.tag != TokTag::Dedent && at(j).tok.tag != TokTag::Eof) {
        if (at(j).tok.tag == TokTag::Newline) {
            j++;
            continue;
        }
        PyDef d;
        d.def_k = j;
        d.name_k = j + 1;
        d.open = j + 2;
        // Column 5 means an indent of exactly four, the width that the edits on method bodies take
        // off later. A decorator, a docstring or a class-level field fails here too.
        if (!cls_word(at(j), "def") || at(j).pos.col != 5 || at(j + 1).tok.tag != TokTag::Ident || !cls_sym(at(j + 2), "("))
            return std::nullopt;
        auto close = matching(d.open);
        if (!close) return std::nullopt;
        d.close = *close;
        // The parameter list must stay on the `def` line, because deleting the header of
        // `__init__` removes that line alone.
        if (at(d.close).pos.line != at(j).pos.line) return std::nullopt;
        // `-> T` stays for the function's own fix.
        int64_t c = d.close + 1;
        if (cls_sym(at(c), "->"))
            while (c < n && !cls_sym(at(c), ":") && !ends_line(at(c).tok)) c++;
        // The body has to be an indented block, so `def m(self): return 1` is refused.
        if (!cls_sym(at(c), ":") || at(c + 1).tok.tag != TokTag::Newline || at(c + 2).tok.tag != TokTag::Indent)
            return std::nullopt;
        d.indent = c + 2;
        // Finds the Dedent that pairs with the body's own Indent. Depth is 1 after that Indent, a
        // nested `if` block takes it to 2 and back, and the Dedent that reaches 0 ends the method.
        int64_t depth = 0, m = d.indent;
        for (; m < n; m++) {
            if (at(m).tok.tag == TokTag::Indent) depth++;
            if (at(m).tok.tag == TokTag::Dedent && --depth == 0) break;
            if (at(m).tok.tag == TokTag::Eof) return std::nullopt;
        }
        d.dedent = m;
        // Cuts the parameters at commas outside brackets, so `d: dict[str, int]` stays one piece.
        // The closing parenthesis flushes the last piece, and an empty piece, as after a trailing
        // comma, is dropped.
        int64_t bracket = 0, start = d.open + 1;
        for (int64_t p = d.open + 1; p <= d.close; p++) {
            if (p < d.close && (cls_sym(at(p), "(") || cls_sym(at(p), "["))) bracket++;
            if (p < d.close && (cls_sym(at(p), ")") || cls_sym(at(p), "]"))) bracket--;
            if (p == d.close || (bracket == 0 && cls_sym(at(p), ","))) {
                if (p > start) d.params.emplace_back(start, p);
                start = p + 1;
            }
        }
        // The first parameter must be the bare word `self`. This also guarantees that `params[0]`
        // exists when `mut ` is inserted before it.
        if (d.params.empty() || d.params[0].second - d.params[0].first != 1 || !cls_word(at(d.params[0].first), "self"))
            return std::nullopt;
        defs.push_back(d);
        j = d.dedent + 1;
    }
    // The fields come from the first member, `__init__`; Python's other
    // special methods have no plain counterpart.
    if (defs.empty() || at(defs[0].name_k).tok.text != "__init__") return std::nullopt;
    for (size_t d = 1; d < defs.size(); d++) {
        std::string m = at(defs[d].name_k).tok.text;
        // This refuses each later name of more than four characters that starts with two
        // underscores: `__str__`, a second `__init__`, and also `__helper`.
        if (m.size() > 4 && m.rfind("__", 0) == 0) return std::nullopt;
    }
    const PyDef& init = defs[0];
    // The parameters after `self`: name, annotation, default (token ranges).
    struct Param {
        std::string name;
        // A range of -1 means that the part is absent. `x: int = 3` fills both ranges, `x`
        // neither.
        int64_t ty_from = -1, ty_to = -1, def_from = -1, def_to = -1;
    };
    std::vector<Param> params;
    for (size_t p = 1; p < init.params.size(); p++) {
        auto [from, to] = init.params[p];
        Param q;
        // `*args` and `**kw` start with a symbol and are refused here.
        if (at(from).tok.tag != TokTag::Ident) return std::nullopt;
        q.name = at(from).tok.text;
        int64_t e = from + 1;
        if (e < to && cls_sym(at(e), ":")) {
            q.ty_from = e + 1;
            while (e < to && !cls_sym(at(e), "=")) e++;
            q.ty_to = e;
        }
        // The default runs to the end of the parameter's piece. Without a `=`, the name or
        // annotation must have used up every token.
        if (e < to && cls_sym(at(e), "=")) {
            q.def_from = e + 1;
            q.def_to = to;
        } else if (e != to) {
            return std::nullopt;
        }
        params.push_back(q);
    }
    // `__init__`'s lines: `self.f = f` in the parameters' order, then
    // `self.f = literal`; a field set from a parameter has its name, so a
    // call by position or by name builds the same value.
    std::vector<std::string> call_types;
    bool types_from_calls = false;
    auto param_types_from_calls = [&]() {
        if (!call_types.empty()) return;
        call_types.assign(params.size(), "?");
        // The scan starts where `__init__` ends and runs to the end of the file. A name after a
        // dot, as in `mod.Item(`, is passed over as possibly something else.
        for (int64_t c = init.dedent; c + 1 < n; c++) {
            if (at(c).tok.tag != TokTag::Ident || at(c).tok.text != name || !cls_sym(at(c + 1), "(") ||
                (c > 0 && cls_sym(at(c - 1), ".")))
                continue;
            auto close = matching(c + 1);
            if (!close) continue;
            std::vector<std::pair<int64_t, int64_t>> args;
            int64_t depth = 0, start = c + 2;
            bool named = false;
            for (int64_t a = c + 2; a <= *close; a++) {
                if (a < *close && (cls_sym(at(a), "(") || cls_sym(at(a), "[") || cls_sym(at(a), "{"))) depth++;
                if (a < *close && (cls_sym(at(a), ")") || cls_sym(at(a), "]") || cls_sym(at(a), "}"))) depth--;
                // Named arguments are not matched to parameters by position, so a call with one at
                // its top level gives no evidence at all.
                if (depth == 0 && (cls_sym(at(a), "=") || cls_sym(at(a), ":"))) named = true;
                if (a == *close || (depth == 0 && cls_sym(at(a), ","))) {
                    if (a > start) args.emplace_back(start, a);
                    start = a + 1;
                }
            }
            if (named) continue;
            for (size_t a = 0; a < args.size() && a < params.size(); a++) {
                std::string t = arg_type(tokens, args[a].first, args[a].second);
                std::string& known = call_types[a];
                // Merges this call with earlier ones. After `Item("a", 1)` and `Item("b", 2.5)`
                // the entries go from `str`, `int` to `str`, "". Once "", an entry stays so, since
                // no later type equals it.
                known = t.empty() ? "" : known == "?" || known == t ? t : "";
            }
            // A call that leaves out a parameter without a default does not fit this constructor,
            // so that parameter's type counts as unclear.
            for (size_t a = args.size(); a < params.size(); a++)
                if (params[a].def_from < 0) call_types[a] = "";
        }
    };
    Edits out;
    // The `def __init__` line goes, while its body lines are rewritten in place as the struct's
    // fields.
    out.push_back(fix::line_delete(at(init.def_k).pos));
    size_t next_param = 0;
    bool literal_seen = false;
    std::vector<std::string> field_names;
    int64_t last_line = at(init.def_k).pos.line;
    for (int64_t l = init.indent + 1; l < init.dedent;) {
        if (at(l).tok.tag == TokTag::Newline) {
            l++;
            continue;
        }
        // `self . f (: T)? = EXPR` to the end of the line.
        if (!cls_word(at(l), "self") || !cls_sym(at(l + 1), ".") || at(l + 2).tok.tag != TokTag::Ident) return std::nullopt;
        std::string field = at(l + 2).tok.text;
        field_names.push_back(field);
        int64_t eq = l + 3, ann_from = -1, ann_to = -1;
        if (cls_sym(at(eq), ":")) {
            ann_from = eq + 1;
            while (eq < init.dedent && !cls_sym(at(eq), "=") && !ends_line(at(eq).tok)) eq++;
            ann_to = eq;
        }
        if (!cls_sym(at(eq), "=")) return std::nullopt;
        int64_t end = eq + 1;
        while (end < init.dedent && !ends_line(at(end).tok)) {
            // An Indent before the line's end means that the value opens a block, which a field
            // can't hold.
            if (at(end).tok.tag == TokTag::Indent) return std::nullopt;
            end++;
        }
        if (end == eq + 1 || at(end).tok.tag != TokTag::Newline) return std::nullopt;
        std::string ty = ann_from >= 0 ? py_type(tokens, ann_from, ann_to) : "";
        ast::Pos line_start{at(l).pos.line, 1};
        // Only the next parameter in order is accepted here. One stored out of turn falls to the
        // other branch, which refuses it because its value is an identifier.
        if (end == eq + 2 && next_param < params.size() && at(eq + 1).tok.tag == TokTag::Ident &&
            at(eq + 1).tok.text == params[next_param].name) {
            // From a parameter, which must come in order, named as the field.
            const Param& p = params[next_param];
            // Fields with values of their own must follow those from parameters. Otherwise a call
            // by position would put an argument into the wrong field.
            if (p.name != field || literal_seen) return std::nullopt;
            // The sources of a type are tried from the most explicit down: the field's annotation,
            // the parameter's annotation, the default's literal, and last the calls, which mark
            // the whole fix as unsure.
            if (ty.empty() && p.ty_from >= 0) ty = py_type(tokens, p.ty_from, p.ty_to);
            if (ty.empty() && p.def_from >= 0) ty = evident_type(tokens, p.def_from, p.def_to);
            if (ty.empty()) {
                param_types_from_calls();
                ty = call_types[next_param] == "?" ? "" : call_types[next_param];
                types_from_calls = true;
            }
            if (ty.empty()) return std::nullopt;
            std::string def;
            if (p.def_from >= 0) {
                // The default must be a single literal token, so `-1`, a sign and a number, is
                // refused.
                if (p.def_to - p.def_from != 1 || evident_type(tokens, p.def_from, p.def_to).empty()) return std::nullopt;
                const Token& v = at(p.def_from);
                // A number, written as the literal was read; a text would need its quoting.
                if (v.tok.tag == TokTag::Int) {
                    def = " = " + std::to_string(v.tok.i());
                } else if (v.tok.tag == TokTag::Float) {
                    char buf[64];
                    auto r = std::to_chars(buf, buf + sizeof buf, v.tok.f());
                    std::string f(buf, r.ptr);
                    // `to_chars` writes 2.0 as `2`, which would read back as an int, so `.0` is
                    // added. A point or an exponent already marks a float, and the `n` keeps the
                    // suffix off `inf` and `nan`.
                    if (f.find_first_of(".en") == std::string::npos) f += ".0";
                    def = " = " + f;
                } else {
                    return std::nullopt;
                }
            }
            // The whole line is replaced from column 1, which also moves it from the body's indent
            // to the field's: `self.price = price` becomes `    price float`.
            out.push_back(fix::span(line_start, *tok_end(end - 1), "    " + field + " " + ty + def));
            next_param++;
        } else {
            // A value of its own: the field's default, its text kept.
            if (ty.empty()) ty = evident_type(tokens, eq + 1, end);
            // The value may name nothing, since a parameter or a local name has no meaning in a
            // field's default.
            for (int64_t v = eq + 1; v < end; v++)
                if (at(v).tok.tag == TokTag::Ident || cls_word(at(v), "self")) return std::nullopt;
            if (ty.empty()) return std::nullopt;
            literal_seen = true;
            // Replaces only the text before the `=`, so `self.items: list[int] = []` becomes `
            // items List[int] = []` with the value untouched.
            out.push_back(fix::span(line_start, at(eq).pos, "    " + field + " " + ty + " "));
        }
        last_line = at(end - 1).pos.line;
        l = end + 1;
    }
    // Every parameter is stored, so a call gives the fields in order.
    if (next_param != params.size() || last_line == at(init.def_k).pos.line) return std::nullopt;
    // The methods, out of the block: `fn Name.m(self, ...)`, with `mut self`
    // where the body changes a field.
    bool changes = false;
    for (size_t d = 1; d < defs.size(); d++) {
        const PyDef& m = defs[d];
        bool mut = false;
        // Looks for `self.f` followed by a sign of change: an assignment, an indexed assignment
        // such as `self.xs[i] = v`, or a call of a method known by name to alter a collection.
        for (int64_t b = m.indent; b < m.dedent && !mut; b++) {
            if (!cls_word(at(b), "self") || !cls_sym(at(b + 1), ".") || at(b + 2).tok.tag != TokTag::Ident) continue;
            const Token& after = at(b + 3);
            if (after.tok.tag == TokTag::Sym && (after.tok.text == "=" || compound_op(std::string(after.tok.text)))) mut = true;
            if (cls_sym(after, "[")) {
                auto close = matching(b + 3);
                if (close && *close + 1 < n && (cls_sym(at(*close + 1), "=") || compound_op(std::string(at(*close + 1).tok.text))))
                    mut = true;
            }
            if (cls_sym(after, ".") && at(b + 4).tok.tag == TokTag::Ident)
                for (const char* w : {"append", "push", "extend", "insert", "pop", "remove", "clear", "add", "sort",
                                      "reverse", "update", "discard", "setdefault"})
                    if (at(b + 4).tok.text == w) mut = true;
        }
        changes = changes || mut;
        ast::Pos dp = at(m.def_k).pos;
        // With the two inserts below, `    def total(self)` in class Cart becomes `fn
        // Cart.total(self)`. Starting the span at column 1 removes the header's indent as well.
        out.push_back(fix::span(ast::Pos{dp.line, 1}, *tok_end(m.def_k), "fn"));
        out.push_back(fix::insert(at(m.name_k).pos, name + "."));
        if (mut) out.push_back(fix::insert(at(m.params[0].first).pos, "mut "));
        // The header's own indent is already gone, so its line counts as done and no second edit
        // overlaps it.
        int64_t line = dp.line;
        for (int64_t b = m.indent; b < m.dedent; b++) {
            const Token& t = at(b);
            if (t.tok.tag == TokTag::Newline || t.tok.tag == TokTag::Indent || t.tok.tag == TokTag::Dedent) continue;
            // The first token of a line stands for the line, so its four columns are deleted once,
            // however many tokens follow.
            if (t.pos.line == line) continue;
            // A continuation line inside brackets may start further left than column 5. Deleting
            // four columns there would cut into its text, so the whole fix is dropped.
            if (t.pos.col < 5) return std::nullopt;
            out.push_back(fix::delete_(ast::Pos{t.pos.line, 1}, ast::Pos{t.pos.line, 5}));
            line = t.pos.line;
        }
    }
    // A field set through another name of the object: a struct's copy keeps its own.
    changes = changes || field_changed_outside(tokens, k, defs.back().dedent + 1, field_names);
    // Types guessed from calls take precedence over changed fields, as only one of the two notes
    // can be given. An empty string means that neither doubt applies.
    unsure = types_from_calls ? fix::CLASS_TYPES_UNSURE : changes ? fix::CLASS_VALUE_UNSURE : "";
    return out;
}

}  // namespace zyl::syntax

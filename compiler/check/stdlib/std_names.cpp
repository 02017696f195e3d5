// Names that belong to the standard library or that other languages use for
// what it offers: `exit`, `sys.argv`, `eprintln`, `BigInt`, a standard module
// used as a value, and a dotted name whose head names no module in scope.
#include <algorithm>
#include <cctype>

#include "ast/lines.hpp"
#include "check/stdlib/sigtable.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/checker.hpp"
#include "check/expr/expr.hpp"
#include "check/late/lateknow.hpp"
#include "host/omap.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"
#include "stdfn/modules.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::check {

namespace {
bool listed(const std::vector<std::string>& xs, const std::string& x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

// Each name other languages write, with what this language writes instead.
const OrderedMap<std::string, ForeignName>& FOREIGN_STD_NAMES() {
    static const OrderedMap<std::string, ForeignName> t = [] {
        struct Row {
            std::vector<std::string> names;
            ForeignName entry;
        };
        const std::vector<Row> rows{
            {{"exit", "os.exit", "env.exit", "proc.exit", "process.exit", "sys.exit"},
             {"io.exit", "a program ends with an exit status through `io.exit(code)` (std.io.4)", true}},
            {{"eprint", "eprintln", "io.eprintln", "io.write_err", "io.print_err", "console.error"},
             {"io.eprint", "`io.eprint(value)` writes a value and a newline to standard error (std.io.3)", true}},
            // `print` ends the line where `io.print` of other languages doesn't:
            // a prompt would break, so no fix is offered.
            {{"io.print"},
             {"print",
              "`print(value)` writes a value and ends the line; to write text without a line end, as a prompt does, "
              "write `io.write_bytes(\"text\".to_bytes())` (std.io.3)",
              false}},
            {{"io.println", "io.puts"},
             {"print",
              "`print(value)` writes a value and a newline to standard output; `io` has `eprint` for standard error "
              "only (std.io.3)",
              true}},
            {{"stderr", "io.stderr", "sys.stderr", "os.stderr"},
             {"io.eprint", "standard error is written with `io.eprint(value)`, which adds a newline (std.io.3)", false}},
            {{"argv", "sys.argv", "os.args", "os.argv", "process.argv"},
             {"env.args()",
              "the program's arguments are `env.args()`, a `List[str]` without the program name, so `sys.argv[1]` is "
              "`env.args()[0]` (std.env.1)",
              false}},
            {{"println"}, {"print", "`print(value)` writes a value and a newline", true}},
            {{"console.log", "console.info", "fmt.Println", "Console.WriteLine"},
             {"print",
              "`print(value)` writes a value and a newline to standard output; text with values is interpolated: "
              "`print(\"n is {n}\")`",
              true}},
            {{"json.parse", "json.loads", "JSON.parse"},
             {"parse_json", "JSON text is read with `parse_json(text)`, which gives a `Json ! JsonError`", true}},
            {{"json.dumps", "json.stringify", "JSON.stringify"},
             {"to_json", "a value is written as JSON text with `v.to_json()` (`impl ToJson for T` derives it)", false}},
        };
        OrderedMap<std::string, ForeignName> out;
        for (const auto& r : rows)
            for (const auto& n : r.names) out.set(n, r.entry);
        return out;
    }();
    return t;
}
}  // namespace

std::optional<ForeignName> foreign_std_name(const std::string& name) {
    if (const ForeignName* e = FOREIGN_STD_NAMES().find(name)) return *e;
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> bigint_words(const std::string& name) {
    if (name == "BigInt" || name == "bigint" || name == "BigInteger") return std::pair<std::string, std::string>{"bigint.BigInt", "bigint"};
    return std::nullopt;
}

std::optional<std::string> std_home(const std::string& fn) {
    std::optional<std::string> home;
    for (const auto& m : stdfn::module_names()) {
        if (!listed(std_functions(m), fn)) continue;
        if (home) return std::nullopt;
        home = m;
    }
    return home;
}

std::optional<std::string> std_home_compound(const std::string& fn) {
    if (fn.find('_') == std::string::npos) return std::nullopt;
    return std_home(fn);
}

bool std_path(const std::string& m) { return listed(STD_PACKAGE_PATHS(), "std." + m); }

bool uses_std(const Checker& c, const std::string& m) {
    return std::any_of(c.prog.uses.begin(), c.prog.uses.end(), [&](const ast::Use& u) {
        return u.path.size() == 2 && u.path[0].name == "std" && u.path[1].name == m;
    });
}

bool free_head(const Checker& c, const std::string& head) {
    if (head == "self" || head == "Self" || head == "bytes" || head == "char") return false;
    if (c.local(head) || pending_of(c, head)) return false;
    if (c.const_ids.has(head) || c.fns.has(head) || c.type_defs.has(head) || c.trait_ids.has(head)) return false;
    if (is_builtin_type_name(head) || listed(BUILTIN_FN_NAMES(), head) || listed(PRELUDE_TYPE_NAMES(), head)) return false;
    if (std_module(c, head) || listed(STD_MODULES(), head)) return false;
    if (!variant_owners(c, head).empty() || is_const_param(c, head) || literal_words(head)) return false;
    if (std::any_of(c.scope.begin(), c.scope.end(), [&](const Scoped& s) { return s.name == head; })) return false;
    return std::none_of(c.prog.uses.begin(), c.prog.uses.end(), [&](const ast::Use& u) {
        return u.alias ? u.alias->name == head : !u.path.empty() && u.path.back().name == head;
    });
}

std::vector<std::string> module_candidates(const Checker& c, const std::string& h) {
    std::vector<std::string> out;
    for (const auto& f : c.prog.files)
        if ((f.module == h || text::ends_with(f.module, "." + h)) && !listed(out, f.module)) out.push_back(f.module);
    return out;
}

ast::Pos head_pos(const std::string& head, ast::Pos at) {
    int64_t col = int64_t(at.col) - int64_t(text::chars(head).size()) - 1;
    return col < 1 ? at : ast::Pos{at.line, col};
}

namespace {
// The local named at byte k of t, or "".
std::string local_word_at(const Checker& c, const std::string& t, size_t k) {
    size_t end = k;
    while (end < t.size() && (std::isalnum(static_cast<unsigned char>(t[end])) || t[end] == '_')) ++end;
    if (end == k || std::isdigit(static_cast<unsigned char>(t[k]))) return "";
    std::string w = t.substr(k, end - k);
    return c.local(w) ? w : "";
}

// Where an expression's text starts: its chain's first receiver.
ast::Pos text_start(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (true) {
        if (auto* m = std::get_if<ast::Expr::Method>(&x->v)) x = &*m->recv;
        else if (auto* f = std::get_if<ast::Expr::Member>(&x->v)) x = &*f->recv;
        else if (auto* c = std::get_if<ast::Expr::Call>(&x->v)) x = &*c->callee;
        else if (auto* i = std::get_if<ast::Expr::Index>(&x->v)) x = &*i->recv;
        else return expr_pos(*x);
    }
}

int64_t chars_before(const std::string& t, size_t k) {
    int64_t n = 0;
    for (size_t i = 0; i < k; ++i) n += (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
    return n;
}
}  // namespace

namespace {
// The holes of one text written as another language's: each `$name` of a
// local, and with `ruby` each `#{...}`. `whole` goes false where an edit
// can't be placed surely.
void text_template_edits(const Checker& c, const ast::Expr& e, bool ruby, std::optional<std::vector<fix::Edit>>& out,
                         bool& whole) {
    if (auto* s = std::get_if<ast::Expr::Str>(&e.v)) {
        for (size_t k = s->value.find('$'); k != std::string::npos; k = s->value.find('$', k + 1)) {
            std::string w = k > 0 && s->value[k - 1] == '\\' ? "" : local_word_at(c, s->value, k + 1);
            if (w.empty()) continue;
            if (!out) out.emplace();
            // An escape before it moves it right: the edit looks for
            // `$name` from where it would stand without one.
            ast::Pos at{s->pos.line, s->pos.col + 1 + chars_before(s->value, k)};
            out->push_back(fix::replace(at, "$" + w, "{" + w + "}"));
        }
    }
    if (auto* in = std::get_if<ast::Expr::Interp>(&e.v)) {
        // Kotlin's `"$name {f(x)}"`: each `$name` found from the text's
        // start, so a name may stand once only.
        std::vector<std::string> seen;
        for (size_t k = 0; k < in->parts.size(); ++k) {
            auto* lit = std::get_if<ast::InterpPart::Lit>(&in->parts[k].v);
            if (!lit) continue;
            for (size_t j = lit->text.find('$'); j != std::string::npos; j = lit->text.find('$', j + 1))
                if (std::string w = local_word_at(c, lit->text, j + 1); !w.empty()) {
                    if (!out) out.emplace();
                    if (std::find(seen.begin(), seen.end(), w) != seen.end()) whole = false;
                    seen.push_back(w);
                    out->push_back(fix::replace(in->pos, "$" + w, "{" + w + "}"));
                }
            // Ruby's `#{n}`: its `#` stands right before the hole's `{`.
            auto* hole = k + 1 < in->parts.size() ? std::get_if<ast::InterpPart::Hole>(&in->parts[k + 1].v) : nullptr;
            if (ruby && hole && text::ends_with(lit->text, "#")) {
                if (!out) out.emplace();
                ast::Pos at = text_start(hole->value);
                if (at.col < 3) whole = false;
                else out->push_back(fix::replace(ast::Pos{at.line, at.col - 2}, "#{", "{"));
            }
        }
    }
}
}  // namespace

std::optional<std::vector<fix::Edit>> template_edits(const Checker& c, const std::vector<ast::Arg>* args, bool ruby) {
    if (!args) return std::nullopt;
    std::optional<std::vector<fix::Edit>> out;
    bool whole = true;
    for (const auto& a : *args) text_template_edits(c, a.value, ruby, out, whole);
    if (out && !whole) out->clear();
    return out;
}

void dollar_names(Checker& c, const ast::Expr& e) {
    std::optional<std::vector<fix::Edit>> out;
    bool whole = true;
    text_template_edits(c, e, false, out, whole);
    if (!out || out->empty()) return;
    // A foreign print's report holds the holes already (`println("$n")`);
    // a text a method is given or called on may mean the `$` (a template's
    // `t.replace("$name", v)`), as a raw string's `\$name` does.
    const ast::Expr* parent = c.expr_path.size() >= 2 ? c.expr_path[c.expr_path.size() - 2] : nullptr;
    if (parent && std::holds_alternative<ast::Expr::Method>(parent->v)) return;
    if (parent)
        if (auto* call = std::get_if<ast::Expr::Call>(&parent->v))
            if (auto* n = std::get_if<ast::Expr::Name>(&call->callee->v); n && (literal_words(n->name) || foreign_std_name(n->name)) &&
                                                                   !c.local(n->name) && !c.fns.has(n->name))
                return;
    // The name the first edit writes as a hole.
    std::string w = out->front().text.substr(1, out->front().text.size() - 2);
    Diag d = Diag::new_(rules::code(Rule::lex_str_8), out->front().pos,
                        "`$" + w + "` is not interpolation here: the text shows `$" + w + "` as it is")
                 .with_help("write `{" + w + "}` for the value of `" + w + "`");
    // Offered only: a text that means the `$` is a program of its own.
    if (whole) d = d.with_fix("write `{" + w + "}`", *out);
    d.warning = true;
    c.push(std::move(d));
}

Diag template_rename(const Diag& d, const std::string& title, const fix::Edit& rename,
                     const std::vector<fix::Edit>& holes) {
    Diag out = d.with_help((d.help ? *d.help + "; " : "") + TEMPLATE_HELP);
    if (holes.empty()) return out;
    std::vector<fix::Edit> edits{rename};
    edits.insert(edits.end(), holes.begin(), holes.end());
    return out.with_sure_fix(title + " with the values as holes", edits);
}

// Another language's call renamed: certain where the new name takes its
// arguments (`io.exit` and `io.eprint` take one), and with its text's
// `$n` or `#{n}` written as a hole; `print` of several is renamed too,
// not certainly, since a second fix makes them one interpolated string;
// otherwise the name is only shown.
Diag renamed_call(const Checker& c, const Diag& d, const ForeignName& e, int64_t argc, const fix::Edit& edit,
                  const std::vector<ast::Arg>* args) {
    std::string title = "write `" + e.text + "`";
    // A local named like the module (`io := 3`) or the function (`print`) hides it here.
    if (c.local(e.text.substr(0, e.text.find('.')))) return d;
    auto holes = template_edits(c, args);
    if (argc == 1 && holes) return template_rename(d, title, edit, *holes);
    if (argc == 1) return d.with_sure_fix(title, {edit});
    if (e.text == "print" && argc > 1) return d.with_fix(title, {edit});
    return d;
}

std::optional<Diag> std_name_help(const Checker& c, const Diag& d, const std::string& n, ast::Pos at,
                                  std::optional<int64_t> argc, const std::vector<ast::Arg>* args) {
    if (auto e = foreign_std_name(n)) {
        Diag out = d.with_help(e->help);
        if (e->call && argc) out = renamed_call(c, out, *e, *argc, fix::replace(at, n, e->text), args);
        return out;
    }
    if (argc)
        if (auto h = std_home_compound(n)) return d.with_help("`" + n + "` is in `std." + *h + "`: write `" + *h + "." + n + "(...)`");
    if (std_path(n))
        return d.with_help("`" + n + "` is the standard module `std." + n + "`, which is not a value: write `" + n +
                           ".ITEM`; `zyl card std." + n + "` lists its items");
    return std::nullopt;
}

namespace {
// A member of a standard module in scope, read as a value.
void std_member_value(Checker& c, const std::string& head, const std::string& m, const std::string& n, ast::Pos at) {
    Diag d = Diag::new_(rules::code(Rule::std_use_2), at, "module `" + head + "` has no value `" + n + "`");
    const std::string dotted = head + "." + n;
    if (auto e = foreign_std_name(dotted))
        d = d.with_help(e->help);
    else if (listed(std_functions(m), n)) {
        d = d.with_help("`" + dotted + "` is a function: call it, `" + dotted + "()`");
        // Only a function without parameters is called by `()` alone.
        StdSig t = std_signature(c, m, n);
        const stdfn::Row* row = stdfn::find(m, n);
        size_t optional = row ? std::min(size_t(row->optional), t.params.size()) : 0;
        std::vector<fix::Edit> edits{fix::replace(at, n, n + "()")};
        // A function typed by rules of its own (`mem.alloc`) has no
        // parameters listed, which doesn't mean it takes none.
        bool own_rules = row && row->typing == stdfn::Typing::Own;
        d = !own_rules && t.params.size() == optional ? d.with_sure_fix("call `" + dotted + "()`", edits) : d;
    }
    else if (auto h = std_home(n))
        d = d.with_help("`" + n + "` is a function of `std." + *h + "`: write `" + *h + "." + n + "()`");
    else
        d = d.with_help("a module has functions, not values: `std." + m + "` provides " + list_names(std_functions(m)));
    c.push(std::move(d));
}

// The module of the file that holds a position; none in the prelude.
std::optional<std::string> module_at(const Checker& c, ast::Pos at) {
    if (ast::in_prelude(at)) return std::nullopt;
    return module_of(c.prog, at.line);
}

// Whether a folder named `head` with sources sits beside the program's
// root file, where the loader looks for the module `use head` names; one
// of data files (`json/`) is no module.
bool module_folder(const Checker& c, const std::string& head) {
    for (const auto& f : c.prog.files) {
        if (!f.module.empty() || ast::in_prelude(ast::Pos{f.base + 1, 1}) || text::starts_with(f.path, "gen:")) continue;
        auto names = fs::list_dir(path::join(path::dir(f.path), head));
        return names && std::any_of(names->begin(), names->end(), [](const std::string& n) {
                   return text::ends_with(n, ".zyl") && n != ".zyl";
               });
    }
    return false;
}

// Rewords the unknown-name report of a dotted head for what a head can be.
void head_help(Checker& c, const std::string& head, ast::Pos head_at) {
    Diag& d = c.diags.back();
    if (d.help && d.help->find(":= value") != std::string::npos)
        d.help = "nothing named `" + head + "` is in scope; the standard modules are " + list_names(STD_MODULES()) +
                 ", and a module of this program is imported with `use " + head + "`";
    if (!(d.pos == head_at)) return;
    std::vector<std::string> cands = module_candidates(c, head);
    if (cands.size() == 1 && module_at(c, head_at) != cands[0])
        d.help = "`" + head + "` is a module of this program: add `use " + cands[0] + "` before the declarations";
    else if (cands.size() > 1)
        d.help = "`" + head + "` could be any of the modules " + list_names(cands) + ": add the `use` of the one you mean";
}
}  // namespace

namespace {
struct GoCall {
    std::string pattern, written, help;
    bool sure = true;
};

// Go's package functions over text and lists are methods of the value here.
std::optional<GoCall> go_package_call(const std::string& dotted, int64_t argc) {
    static const struct {
        const char* go;
        int64_t argc;
        const char* pattern;
        const char* written;
    } rows[] = {
        {"strings.Split", 2, "$r1.split($2)", "s.split(sep)"},
        {"strings.Join", 2, "$r1.join($2)", "xs.join(sep)"},
        {"strings.Fields", 1, "$r1.words()", "s.words()"},
        {"strings.ToLower", 1, "$r1.to_lower()", "s.to_lower()"},
        {"strings.ToUpper", 1, "$r1.to_upper()", "s.to_upper()"},
        {"strings.TrimSpace", 1, "$r1.trim()", "s.trim()"},
        {"strings.Contains", 2, "$r1.contains($2)", "s.contains(sub)"},
        {"strings.HasPrefix", 2, "$r1.starts_with($2)", "s.starts_with(p)"},
        {"strings.HasSuffix", 2, "$r1.ends_with($2)", "s.ends_with(p)"},
        {"strconv.Itoa", 1, "\"{$1}\"", "\"{n}\""},
        // Java's text of a whole number; `String.valueOf` of any value
        // (a double's text is Java's own there: offered).
        {"Integer.toString", 1, "\"{$1}\"", "\"{n}\""},
        {"Long.toString", 1, "\"{$1}\"", "\"{n}\""},
        {"String.valueOf", 1, "\"{$1}\"", "\"{x}\""},
        // C#'s and Java's join of a list by a separator.
        {"string.Join", 2, "$r2.join($1)", "xs.join(sep)"},
        {"String.Join", 2, "$r2.join($1)", "xs.join(sep)"},
        {"String.join", 2, "$r2.join($1)", "xs.join(sep)"},
        // JavaScript's keys and values of an object, which a map has.
        {"Object.keys", 1, "$r1.keys()", "m.keys()"},
        {"Object.values", 1, "$r1.values()", "m.values()"},
        // C#'s test of a text that may be null or empty.
        {"string.IsNullOrEmpty", 1, "$r1.is_empty()", "s.is_empty()"},
        {"String.IsNullOrEmpty", 1, "$r1.is_empty()", "s.is_empty()"},
    };
    for (const auto& r : rows)
        if (dotted == r.go && argc == r.argc)
            // C#'s text there may be null, which an optional `str` is here;
            // JavaScript's object may be a struct here, which has no keys.
            return GoCall{r.pattern, r.written, "",
                          dotted.find("IsNullOrEmpty") == std::string::npos && dotted.rfind("Object.", 0) != 0 &&
                              dotted != "String.valueOf"};
    // Rust's empty collections: a literal, its types taken from its use.
    // A B-tree map keeps its keys sorted, which a map here doesn't.
    static const struct {
        const char* rust;
        int64_t argc;
        const char* pattern;
        const char* written;
        bool sure;
    } empties[] = {
        {"Vec.new", 0, "[]", "[]", true},
        {"Vec.with_capacity", 1, "[]", "[]", true},
        {"VecDeque.new", 0, "[]", "[]", true},
        {"HashMap.new", 0, "{}", "{}", true},
        {"HashMap.with_capacity", 1, "{}", "{}", true},
        {"BTreeMap.new", 0, "{}", "{}", false},
        {"HashSet.new", 0, "{}", "{}", true},
        {"HashSet.with_capacity", 1, "{}", "{}", true},
        {"BTreeSet.new", 0, "{}", "{}", false},
        {"String.new", 0, "\"\"", "\"\"", true},
        {"String.with_capacity", 1, "\"\"", "\"\"", true},
        {"String.from", 1, "$1", "the text itself", false},
    };
    for (const auto& r : empties)
        if (dotted == r.rust && argc == r.argc)
            return GoCall{r.pattern, r.written,
                          std::string(r.rust) == "String.from"
                              ? std::string(": a `str` needs no making, so `String::from(\"hi\")` is `\"hi\"`; the argument must be "
                                            "a text already: check it")
                              : std::string(": an empty collection or text is a literal, its types taken from how it is "
                                            "used") +
                                    (r.sure ? "" : "; a B-tree keeps its keys sorted, these keep the order they came in: check it"),
                          r.sure};
    // A bare `%f` prints six decimals in Go and the shortest form here, and
    // `%v` has no one spelling: the rewrite is offered.
    if ((dotted == "fmt.Sprintf" || dotted == "String.format") && argc >= 1)
        return GoCall{"$&", "\"n is {n}\"",
                      ": a format is an interpolated string, with a width or precision after a colon (`{x:.2}`)", false};
    if (dotted == "fmt.Printf" && argc >= 1)
        return GoCall{"print($%)", "print(\"n is {n}\")",
                      ": `print` writes one interpolated string and ends the line, with a width or precision after a "
                      "colon (`{x:.2}`)",
                      false};
    return std::nullopt;
}
}  // namespace

namespace {
// Go's, C#'s and Java's text to number calls. Only named: theirs throw or
// give an error beside the number, where `to_int` gives an optional that
// the program must take apart, so no rewrite keeps what a bad text does.
std::optional<std::string> text_parse_help(const std::string& dotted) {
    static const std::vector<std::string> ints{"strconv.Atoi",   "strconv.ParseInt", "Convert.ToInt32", "Convert.ToInt64",
                                               "Int32.Parse",    "Int64.Parse",      "Integer.parseInt", "Integer.valueOf",
                                               "Long.parseLong", "int.Parse",        "long.Parse",      "Number.parseInt"},
        floats{"strconv.ParseFloat", "Convert.ToDouble", "Double.parseDouble", "Double.Parse", "double.Parse",
               "float.Parse", "Float.parseFloat", "Number.parseFloat"};
    bool i = listed(ints, dotted);
    if (!i && !listed(floats, dotted)) return std::nullopt;
    const std::string to = i ? "to_int" : "to_float", ty = i ? "int" : "float";
    return "`" + dotted + "(s)` is written `s." + to + "()`, which gives `" + ty +
           "?`: `none` where the text is no number (where `" + dotted +
           "` fails); take the number with `n := s." + to + "() else return`, `s." + to + "() else 0` or `s." + to +
           "()?`" + (text::starts_with(dotted, "strconv.") ? ", in place of `n, err := ...`" : "");
}

// JavaScript's, Java's and C#'s `Math.floor(x)`, Go's `math.Sqrt(x)` and
// Python's `math.sqrt(x)` with no `import`: the number's method. Certain
// where the method takes the argument as it is: a float, or two of one type
// for `max` and `min` (`Math.floor(7 / 2)` floors a float there and an
// `int` has no `floor` here; `Math.pow(2, -1)` is 0.5 there and traps
// here). `round` rounds a half up, or to even, elsewhere.
bool math_call(Checker& c, Diag d, const std::string& head, const std::string& n, ast::Pos head_at,
               const std::vector<ast::Arg>* args) {
    // A module of the program by that name lacks only its `use`.
    if ((head != "Math" && head != "math") || !args || n.empty() || !module_candidates(c, head).empty()) return false;
    std::string m = n;
    m[0] = char(std::tolower(static_cast<unsigned char>(m[0])));
    // Each of those languages' `log` of one number is the natural one.
    if (m == "log") m = "ln";
    static const std::vector<std::string> methods{"sqrt",  "sin", "cos",   "tan", "atan",  "exp", "ln",  "cbrt", "floor",
                                                  "ceil", "round", "abs", "atan2", "pow", "hypot", "max", "min"};
    auto h = listed(methods, m) ? call_habits(m, int64_t(args->size())) : std::nullopt;
    if (!h || std::any_of(args->begin(), args->end(), [](const ast::Arg& a) { return a.label || a.mutable_; }))
        return false;
    using K = Ty::Kind;
    std::vector<Ty> ts;
    for (const auto& a : *args) ts.push_back(quiet_type(c, a.value));
    bool floats = std::all_of(ts.begin(), ts.end(), [](const Ty& t) { return t.is(K::Float); });
    bool sure = m == "abs" ? ts[0].is(K::Float) || ts[0].is(K::Int)
              : m == "max" || m == "min" ? !ts[0].is(K::Unknown) && same(ts[0], ts[1]) &&
                                               (ts[0].is(K::Float) || ts[0].is(K::Int))
              : m != "round" && floats;
    const std::string dotted = head + "." + n;
    d = d.with_help("`" + dotted + "` is a method of the number here: write `" + h->written + "`");
    // There, `Math.floor(a / b)` floors a float quotient; here `a / b` of
    // two `int`s is whole already, rounded toward zero, and has no `floor`.
    if ((m == "floor" || m == "ceil" || m == "round") && (ts[0].is(K::Int) || ts[0].is(K::Sized))) {
        c.push(d.with_help("`" + dotted + "` is a method of a float here, `x." + m + "()`; an `int` has none: `a / b` of "
                           "two `int`s is whole already, rounded toward zero, and `a.to_float() / b.to_float()` is the "
                           "float quotient"));
        return true;
    }
    std::string title = "write `" + h->written + "`";
    fix::Edit e = fix::call_fix(head_at, dotted, h->pattern);
    c.push(sure ? d.with_sure_fix(title, {e}) : d.with_fix(title, {e}));
    return true;
}
}  // namespace

namespace {
// `std.fs.read_text(p)`, `std.args()`, `std.print(x)`: the standard modules
// are reached by their own names, so `std.` is only ever in a `use` line.
void std_prefix(Checker& c, const std::string& n, ast::Pos head_at, std::optional<int64_t> argc) {
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), head_at, "`std` is not a value: it is named only in `use` lines");
    const std::string dotted = "std." + n;
    if (n == "args" && argc) {
        d = d.with_help("the program's arguments are `env.args()`, a `List[str]` without the program name; the module "
                        "`std.args` parses flags and options from them (`args.parse`, `zyl ask how to read flags`)");
        fix::Edit e = fix::replace(head_at, dotted, "env.args");
        c.push(*argc == 0 ? d.with_sure_fix("write `env.args()`", {e}) : d);
        return;
    }
    if (listed(STD_MODULES(), n) || std_path(n)) {
        d = d.with_help("the standard modules are there by name: write `" + n + ".NAME`, without `std.`");
        c.push(d.with_sure_fix("write `" + n + "`", {fix::replace(head_at, dotted, n)}));
        return;
    }
    if (listed(BUILTIN_FN_NAMES(), n)) {
        d = d.with_help("`" + n + "` is there by name: write `" + n + "(...)`, without `std.`");
        c.push(d.with_sure_fix("write `" + n + "`", {fix::replace(head_at, dotted, n)}));
        return;
    }
    if (auto h = std_home(n)) {
        c.push(d.with_help("`" + n + "` is a function of `std." + *h + "`: write `" + *h + "." + n + "()`"));
        return;
    }
    c.push(d.with_help("the standard modules are there by name (" + list_names(STD_MODULES()) +
                       "), as are `print` and the prelude's types; `zyl ask std WORDS` finds a function"));
}
}  // namespace

bool std_dotted(Checker& c, const std::string& head, const std::string& n, ast::Pos head_at, ast::Pos at,
                std::optional<int64_t> argc, const std::vector<ast::Arg>* args) {
    if (auto m = std_module(c, head)) {
        if (argc || !variant_owners(c, head).empty() || is_const_param(c, head)) return false;
        // `fs.IoKind` names a type of the module, whose members come next.
        if (c.type_defs.find(head + "." + n)) return false;
        std_member_value(c, head, *m, n, at);
        return true;
    }
    // C#'s `int.Parse(s)`: the type's name is no value here.
    if (argc && is_builtin_type_name(head) && !c.local(head))
        if (auto h = head == "str" && (n == "from_chars" || n == "from_list")
                         ? std::optional<std::string>("a list of characters or texts becomes one text with `xs.join(\"\")`")
                         : text_parse_help(head + "." + n)) {
            c.push(Diag::new_(rules::code(Rule::expr_name_1), head_at, "`" + head + "` is a type, not a value").with_help(*h));
            return true;
        }
    if (!free_head(c, head)) return false;
    if (head == "std") {
        std_prefix(c, n, head_at, argc);
        return true;
    }
    if (std_path(head) && !uses_std(c, head)) {
        std_no_item(c, head, n, head_at);
        return true;
    }
    const std::string dotted = head + "." + n;
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), head_at, "unknown name `" + head + "`");
    // `json.parse(s)` beside a folder `json/` of the program calls that
    // module, whose `use` is missing: no other language's name is meant.
    if (module_folder(c, head)) {
        c.push(d.with_help("`" + head + "` is a module of this program: add `use " + head + "` before the declarations"));
        return true;
    }
    if (argc)
        if (auto g = go_package_call(dotted, *argc)) {
            std::string title = "write `" + g->written + "`";
            fix::Edit e = fix::call_fix(head_at, dotted, g->pattern);
            d = d.with_help("`" + dotted + "` is written `" + g->written + "` in ZYL" + g->help);
            c.push(g->sure ? d.with_sure_fix(title, {e}) : d.with_fix(title, {e}));
            return true;
        }
    // Go's `errors.New("neg")`: a failure of `T ! str` is its text.
    if (argc && *argc == 1 && dotted == "errors.New") {
        bool text = c.cur_ret.is(Ty::Kind::Res) && !c.cur_ret.errs_inferred && c.cur_ret.errs.size() == 1 &&
                    c.cur_ret.errs[0].is(Ty::Kind::Str);
        d = d.with_help(text ? "a failure of a `T ! str` function is its text: `return \"bad input\"`"
                             : "errors are values: a function declared `T ! str` fails with its text, `return \"bad input\"`, "
                               "and one declared `T ! MyError` with `return MyError.Variant`");
        fix::Edit e = fix::call_fix(head_at, dotted, "$1");
        c.push(text ? d.with_sure_fix("write the text", {e}) : d);
        return true;
    }
    if (argc && math_call(c, d, head, n, head_at, args)) return true;
    if (argc)
        if (auto h = text_parse_help(dotted)) {
            c.push(d.with_help(*h));
            return true;
        }
    // Go's `fmt.Print` ends no line, where `print` does: no fix, the help
    // names the write that doesn't.
    if (dotted == "fmt.Print") {
        c.push(d.with_help("`fmt.Print` writes no line end, where `print(value)` ends its line: to write text as it is, "
                           "`use std.io` and write `io.write_bytes(\"{x}\".to_bytes())`; where the text ends in `\\n`, "
                           "`print` of the text without it writes the same"));
        return true;
    }
    // No method takes a set of characters off the ends: the help shows the loop.
    if (argc == 2 && (dotted == "strings.Trim" || dotted == "strings.TrimLeft" || dotted == "strings.TrimRight")) {
        const std::string up = "step `lo` up while `set.contains(s.slice(lo, lo + 1))`",
                          down = "step `hi` down while `set.contains(s.slice(hi - 1, hi))`";
        std::string ends = n == "Trim" ? up + " and " + down : n == "TrimLeft" ? up : down;
        const std::string helper = n == "Trim" ? "trim_set" : n == "TrimLeft" ? "trim_start_set" : "trim_end_set";
        d = d.with_help("`s.trim()` takes off white space only; to take off the characters of `set`, start at `lo := 0` "
                        "and `hi := s.len()`, " + ends + ", and take `s.slice(lo, hi)`; a "
                        "`fn " + helper + "(s str, set str) str` of it serves every call");
        fix::Edit call = fix::call_fix(head_at, dotted, helper + "($1, $2)");
        const int64_t* own = c.fns.find(helper);
        if (own) {
            c.push(d.with_sure_fix("call `" + helper + "`", {call}));
        } else if (c.cur_fn >= 0 && size_t(c.cur_fn) < c.prog.fns.size() && !c.fns.has(helper)) {
            // Offered: the function is written after the one that calls it.
            std::string body = "\nfn " + helper + "(s str, set str) str\n    " + (n != "TrimRight" ? "mut " : "") +
                               "lo := 0\n    " + (n != "TrimLeft" ? "mut " : "") + "hi := s.len()\n";
            if (n != "TrimRight") body += "    while lo < hi and set.contains(s.slice(lo, lo + 1))\n        lo += 1\n";
            if (n != "TrimLeft") body += "    while hi > lo and set.contains(s.slice(hi - 1, hi))\n        hi -= 1\n";
            body += "    s.slice(lo, hi)\n";
            c.push(d.with_fix("write `fn " + helper + "` and call it",
                              {call, fix::after_block(c.prog.fns[size_t(c.cur_fn)].pos, body)}));
        } else {
            c.push(std::move(d));
        }
        return true;
    }
    if (auto e = foreign_std_name(dotted)) {
        d = d.with_help("`" + dotted + "` is written `" + e->text + "` in ZYL: " + e->help);
        if (e->call && argc) d = renamed_call(c, d, *e, *argc, fix::replace(head_at, dotted, e->text), args);
        c.push(std::move(d));
        return true;
    }
    if (auto h = std_home_compound(n)) {
        c.push(d.with_help("`" + n + "` is in `std." + *h + "`: write `" + *h + "." + n + "`"));
        return true;
    }
    size_t before = c.diags.size();
    unknown_name(c, head, head_at, std::nullopt);
    if (c.diags.size() > before) head_help(c, head, head_at);
    return true;
}

std::optional<std::string> std_move_help(const std::string& m, const std::string& n) {
    if (auto e = foreign_std_name(m + "." + n)) return !e->call && e->text == "print" ? e->help : "write `" + e->text + "`: " + e->help;
    if (auto h = std_home(n); h && *h != m) return "`" + n + "` is in `std." + *h + "`: write `" + *h + "." + n + "(...)`";
    return std::nullopt;
}

}  // namespace zyl::check

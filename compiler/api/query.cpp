// Position queries: the locals in scope, the type under the cursor, and
// every use of the declaration or local under the cursor.
#include <algorithm>

#include "api/commands.hpp"
#include "api/query.hpp"
#include "api/refs.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::api {

// Answers a question about one cursor position in a source file and prints one JSON object. The
// command parses its arguments, reads the file, checks the program and hands the position to one
// of three answer functions, whose members are appended to the echoed request. The caller's line
// counts within the file while the checker's positions are program-wide, so the file's base is
// added before a map lookup and taken off again for output. Program symbols are found by exact
// position; ordinary locals are found by name and an indentation test on the source text.
static const char* const QUERY_USAGE =
    "usage: zyl api (--locals | --type | --refs) [DIR] FILE LINE COL [--pretty] [--json]";

// Turns a program-wide line into a path and a line of that file. An empty path with the line
// unchanged means no file owns it; answer_refs then reports the file the user asked about.
std::pair<std::string, int64_t> query_file_of(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return {"", line};
    int64_t at = -1;
    for (size_t i = 0; i < prog.files.size(); ++i)
        if (prog.files[i].base < line) at = int64_t(i);
    if (at < 0) return {"", line};
    return {prog.files[size_t(at)].path, line - prog.files[size_t(at)].base};
}

// Appends to `out` in pre-order, an item before the members of its groups, without clearing what
// the caller already put there.
void flatten_decls(const std::vector<Item>& items, std::vector<std::pair<ast::Pos, std::string>>& out) {
    out.reserve(out.size() + items.size());
    for (const auto& it : items) {
        out.emplace_back(ast::Pos{it.line, it.col}, it.id);
        for (const auto& g : it.groups) flatten_decls(g.items, out);
    }
}

// Strips repeated leading "./", so "././a.zyl" becomes "a.zyl". Nothing else is normalised: ".."
// parts and absolute paths are compared as they are spelt.
std::string plain_path(const std::string& p) {
    std::string s = p;
    while (text::starts_with(s, "./")) s = s.substr(2);
    return s;
}

static std::string joined_path(const std::string& target, const std::string& file) {
    return text::ends_with(target, "/") ? target + file : target + "/" + file;
}

// The file may be named from the working directory or from the package: target "pkg" with
// "src/a.zyl" matches a program file recorded as "src/a.zyl" or as "pkg/src/a.zyl". The first
// match wins, and -1 means the program holds no such file.
int64_t find_file(const ast::Program& prog, const std::string& file, const std::string& target) {
    std::string joined = plain_path(joined_path(target, file)), want = plain_path(file);
    for (size_t i = 0; i < prog.files.size(); ++i) {
        std::string p = plain_path(prog.files[i].path);
        if (p == want || p == joined) return int64_t(i);
    }
    return -1;
}

// A file queried as its own target starts at base 0. An unknown file gives 0 as well, so callers
// must rule that case out first, as query_command does with find_file.
int64_t file_base(const ast::Program& prog, const std::string& file, const std::string& target) {
    if (target == file) return 0;
    int64_t i = find_file(prog, file, target);
    return i < 0 ? 0 : prog.files[size_t(i)].base;
}

static bool is_word(char32_t c) { return c == '_' || (c >= '0' && c <= '9') || text::is_alpha(c); }

// Columns count characters, not bytes. In `let abc = 1` the columns 5 to 8 all give the token abc
// with start 5 and end 8.
std::optional<Token> token_at(const std::vector<std::string>& lines, int64_t line, int64_t col) {
    if (line < 1 || line > int64_t(lines.size())) return std::nullopt;
    auto chars = text::chars(lines[size_t(line - 1)]);
    int64_t n = int64_t(chars.size()), i = col - 1;
    if (i < 0) return std::nullopt;
    // A cursor just behind a word still means that word, so one step left is tried. Two or more
    // columns past the end of the line find nothing.
    if (i >= n || !is_word(chars[size_t(i)])) {
        if (i == 0 || i - 1 >= n || !is_word(chars[size_t(i - 1)])) return std::nullopt;
        i -= 1;
    }
    int64_t a = i, b = i;
    while (a > 0 && is_word(chars[size_t(a - 1)])) --a;
    while (b + 1 < n && is_word(chars[size_t(b + 1)])) ++b;
    return Token{a + 1, b + 2, text::from_chars(chars, size_t(a), size_t(b + 1))};
}

// Counts spaces only; a tab ends the count like any other character.
int64_t indent_of(const std::string& s) {
    int64_t n = 0;
    while (size_t(n) < s.size() && s[size_t(n)] == ' ') ++n;
    return n;
}

// Decides scope from indentation alone: the local is visible from its anchor line down to the
// first line indented less than the anchor line. It knows nothing of shadowing, so several locals
// of one name can pass.
bool in_scope(const check::LocalRow& l, const std::vector<std::string>& lines, int64_t line, int64_t col,
              int64_t file_base) {
    // The anchor is program-wide; only a local of this file can be in scope.
    ast::Pos a{l.anchor.line - file_base, l.anchor.col};
    if (a.line < 1 || a.line > int64_t(lines.size()) || line < a.line) return false;
    // On its own line a declared local is visible only to the right of the column where its name
    // starts.
    if (line == a.line && l.decl && col <= a.col) return false;
    int64_t base = indent_of(lines[size_t(a.line - 1)]);
    for (int64_t n = a.line + 1; n <= line; ++n) {
        if (n > int64_t(lines.size())) return false;
        const std::string& s = lines[size_t(n - 1)];
        std::string t = text::trim(s);
        // A blank cursor line has no indentation to measure, so the cursor's column stands in for
        // it: with an anchor indented by 4, column 5 is inside the block and column 4 is outside.
        if (n == line && t.empty()) {
            if (col - 1 < base) return false;
            continue;
        }
        // Blank lines and comment lines never close a block, however little they are indented.
        if (t.empty() || text::starts_with(t, "#")) continue;
        if (indent_of(s) < base) return false;
    }
    return true;
}

// Keeps the order of the checker's rows, which matters to callers that take the first row with a
// matching name.
std::vector<check::LocalRow> visible_locals(const std::vector<check::LocalRow>& locals,
                                            const std::vector<std::string>& lines, int64_t line, int64_t col,
                                            int64_t base) {
    std::vector<check::LocalRow> out;
    for (const auto& l : locals)
        if (in_scope(l, lines, line, col, base)) out.push_back(l);
    return out;
}

// `pos` must be program-wide and point at the start of the name, since that is how both maps are
// keyed. The direct map is asked before the indirect one.
std::optional<std::string> resolved_in(const Facts& facts, const ast::Pos& pos) {
    int64_t k = pk(pos);
    if (auto it = facts.resolved.find(k); it != facts.resolved.end()) return it->second;
    if (auto it = facts.indirect.find(k); it != facts.indirect.end()) return it->second;
    return std::nullopt;
}

// Reports a failed query as compact JSON, even under --pretty, and returns exit code 1; usage and
// file errors return 2.
int query_error(const std::string& message) {
    io::eprint(write_json(J::obj({kv("api", J::integer(1)), kv("severity", J::str("error")), kv("message", J::str(message))}),
                          false, 0));
    return 1;
}

static J pos_or_null(const std::optional<ast::Pos>& p, bool line) {
    if (!p) return J::null();
    return J::integer(line ? p->line : p->col);
}

static std::vector<Kv> locals_answer(const check::Analysis& a, const std::vector<std::string>& lines, int64_t base,
                                     int64_t line, int64_t col) {
    std::vector<check::LocalRow> ls;
    ls = visible_locals(a.local_rows, lines, line, col, base);
    auto key = [](const check::LocalRow& l) {
        int64_t k = l.kind == "self" ? 0 : 1000000000000;
        if (l.declared_at) k += l.declared_at->line * 100000 + l.declared_at->col;
        return k;
    };
    std::stable_sort(ls.begin(), ls.end(), [&](const auto& x, const auto& y) { return key(x) < key(y); });
    std::vector<J> out;
    for (const auto& l : ls)
        out.push_back(J::obj({kv("name", J::str(l.name)), kv("type", J::str(l.ty)), kv("mut", J::boolean(l.mutable_)),
                              kv("kind", J::str(l.kind)),
                              kv("line", l.declared_at ? J::integer(l.declared_at->line - base) : J::null()),
                              kv("col", pos_or_null(l.declared_at, false))}));
    return {kv("locals", J::arr(std::move(out)))};
}

static std::string at_text(int64_t line, int64_t col) { return std::to_string(line) + ":" + std::to_string(col); }

static bool same_pos(const ast::Pos& a, const ast::Pos& b) { return a.line == b.line && a.col == b.col; }

// Gives "area" for "method:Shape.area" and "main" for "fn:main"; an id with neither separator
// comes back whole.
static std::string after_last_dot(const std::string& id) {
    auto d = id.find_last_of(".:");
    return d == std::string::npos ? id : id.substr(d + 1);
}

// Members of the answer, or an error text.
static std::pair<std::vector<Kv>, std::string> answer_type(const ast::Program& prog, const check::Analysis& a,
                                                           const Facts& facts, const std::vector<std::string>& lines,
                                                           int64_t base, int64_t line, int64_t col) {
    auto tok = token_at(lines, line, col);
    if (!tok) return {{}, "no name or literal at " + at_text(line, col)};
    // Lookups use the start of the token, not the cursor's column, because the checker records a
    // name under its first character.
    ast::Pos start{line + base, tok->start};
    auto symbol = resolved_in(facts, start);
    // The last part of a qualified name (`geo.area`) is resolved at the name's start.
    if (!symbol && line >= 1 && line <= int64_t(lines.size())) {
        auto chars = text::chars(lines[size_t(line - 1)]);
        int64_t dot = tok->start - 2;
        // For `x = geo.area` with the cursor on area, the token starts at column 9 and the dot is
        // at index 7. Walking left over word characters and dots stops at the space at index 3, so
        // the lookup uses column 5, the start of geo.
        if (dot >= 0 && dot < int64_t(chars.size()) && chars[size_t(dot)] == '.') {
            int64_t from = 0;
            for (int64_t k = dot - 1; k >= 0; --k)
                if (!is_word(chars[size_t(k)]) && chars[size_t(k)] != '.') {
                    from = k + 1;
                    break;
                }
            auto whole = resolved_in(facts, ast::Pos{line + base, from + 1});
            // The id must end in the word under the cursor; otherwise a field would be given the
            // symbol of the value it is read from.
            if (whole && after_last_dot(*whole) == tok->text) symbol = whole;
        }
    }
    std::optional<std::string> ty;
    // A visible local of the same name is only the first guess; the exact position lookup after it
    // overrides it.
    for (const auto& l : visible_locals(a.local_rows, lines, line, col, base))
            if (l.name == tok->text) {
                ty = l.ty;
                break;
            }
    // A type recorded at this very position wins over the guess by name, so a member spelt like a
    // local gets its own type.
    for (const auto& t : a.type_rows)
        if (same_pos(t.pos, start)) {
            ty = t.text;
            break;
        }
    // Covers a cursor on the declaring name itself, which in_scope turns down because the column
    // isn't past the name's start.
    if (!ty)
        for (const auto& l : a.local_rows)
            if (l.declared_at && same_pos(*l.declared_at, start)) {
                ty = l.ty;
                break;
            }
    J callee = J::null();
    std::optional<std::string> sig;
    // Only functions and methods have a signature to show. For other symbols, and for functions
    // declared in the prelude, callee stays null.
    if (symbol && (text::starts_with(*symbol, "fn:") || text::starts_with(*symbol, "method:"))) {
        Facts f{facts.effects, {}, facts.resolved, facts.indirect};
        auto model = new_api(prog, f);
        // fn_ids runs parallel to prog.fns, so one index serves both.
        for (size_t i = 0; i < prog.fns.size(); ++i)
            if (model.fn_ids[i] == *symbol && prog.fns[i].pos.line < PRELUDE_BASE) {
                auto item = model.fn_item(int64_t(i));
                sig = item.signature;
                callee = item.json();
                break;
            }
    }
    // The name of a function in a call has no expression type of its own;
    // its signature is what it is.
    if (!ty && symbol && after_last_dot(*symbol) == tok->text) ty = sig;
    if (!ty) return {{}, "no type recorded for `" + tok->text + "` at " + at_text(line, col)};
    return {{kv("text", J::str(tok->text)), kv("start_col", J::integer(tok->start)), kv("end_col", J::integer(tok->end)),
             kv("type", J::str(*ty)), kv("symbol", symbol ? J::str(*symbol) : J::null()), kv("callee", callee)},
            ""};
}

// One row of the answer: a program-wide position, and whether it is the declaration or a use.
struct Place {
    ast::Pos pos;
    bool def = false;
};

// Tries the position as a program symbol first: a reference there, then a declaration, then the
// start of a dotted name. Only when all three fail is it treated as a local. A symbol's uses are
// gathered by equal id over the whole program, a local's by name and scope within its file.
static std::pair<std::vector<Kv>, std::string> answer_refs(const ast::Program& prog, const check::Analysis& a,
                                                           const Facts& facts, const std::vector<std::string>& lines,
                                                           int64_t base, int64_t line, int64_t col,
                                                           const std::string& file) {
    auto tok = token_at(lines, line, col);
    if (!tok) return {{}, "no name at " + at_text(line, col)};
    ast::Pos start{line + base, tok->start};
    auto index = refs_of(prog, facts.resolved, facts.indirect);
    std::vector<std::pair<ast::Pos, std::string>> decls;
    flatten_decls(new_api_of(prog, facts).items(), decls);
    std::optional<std::string> id;
    // The index is in walk order, not sorted. Where a qualified pattern has recorded both a type
    // and a variant at one position, the type comes first and is the one found.
    for (const auto& r : index.refs)
        if (same_pos(r.pos, start)) {
            id = r.id;
            break;
        }
    // A declaration isn't a reference to itself, so a cursor on the declared name is matched
    // against the outline's items.
    if (!id)
        for (const auto& [p, d] : decls)
            if (same_pos(p, start)) {
                id = d;
                break;
            }
    if (!id && line >= 1 && line <= int64_t(lines.size())) {
        auto chars = text::chars(lines[size_t(line - 1)]);
        int64_t dot = tok->start - 2;
        if (dot >= 0 && dot < int64_t(chars.size()) && chars[size_t(dot)] == '.') {
            int64_t from = 0;
            for (int64_t k = dot - 1; k >= 0; --k)
                if (!is_word(chars[size_t(k)]) && chars[size_t(k)] != '.') {
                    from = k + 1;
                    break;
                }
            ast::Pos at{line + base, from + 1};
            for (const auto& r : index.refs)
                if (same_pos(r.pos, at)) {
                    id = r.id;
                    break;
                }
        }
    }
    std::vector<Place> out;
    std::string symbol, scope;
    bool complete = false;
    if (id) {
        for (const auto& r : index.refs)
            if (r.id == *id) out.push_back(Place{r.pos, false});
        for (const auto& [p, d] : decls)
            if (d == *id) out.push_back(Place{p, true});
        symbol = *id;
        complete = true;
        scope = "program";
    } else {
        std::vector<check::LocalRow> chosen;
        // A literal's parameter or a comprehension variable looks in scope to
        // the indentation test after its literal too; its own uses are found
        // through `hidden` below.
        for (const auto& l : visible_locals(a.local_rows, lines, line, col, base))
            if (l.name == tok->text && !index.binders.count(pos_key_of(l.declared_at))) chosen.push_back(l);
        // The cursor is on a use bound by a literal's parameter or a comprehension variable. The
        // candidates found by indentation are dropped, since they may be outer locals of the same
        // name.
        if (auto h = index.hidden.find(pk(start)); h != index.hidden.end()) {
            chosen.clear();
            for (const auto& l : a.local_rows)
                if (pos_key_of(l.declared_at) == h->second) chosen.push_back(l);
        }
        for (const auto& l : a.local_rows)
            if (l.declared_at && same_pos(*l.declared_at, start)) chosen.push_back(l);
        if (chosen.empty()) return {{}, "no symbol `" + tok->text + "` at " + at_text(line, col)};
        const auto& m = chosen[0];
        symbol = "local:" + m.name;
        // A local's uses all lie in the file that declares it.
        complete = true;
        scope = "file";
        // The binder's key if the chosen local is a literal's parameter or a comprehension
        // variable, and -1 for an ordinary local.
        int64_t bkey = -1;
        if (m.declared_at) {
            out.push_back(Place{*m.declared_at, true});
            if (index.binders.count(pk(*m.declared_at))) bkey = pk(*m.declared_at);
        }
        for (const auto& u : index.locals) {
            auto h = index.hidden.find(pk(u.pos));
            int64_t hk = h == index.hidden.end() ? -1 : h->second;
            int64_t here = u.pos.line - base;
            // Both keys are -1 for an ordinary local and its free uses. If an outer x is chosen,
            // an x bound inside a comprehension carries that binder's key and is left out; if the
            // inner x is chosen, the outer uses are left out. The range test drops uses in other
            // files.
            if (hk != bkey || u.name != m.name || here < 1 || here > int64_t(lines.size())) continue;
            // A binding's uses are known by `hidden`; a comprehension's element
            // comes before its clause, where the position test would drop it.
            if (bkey < 0 && !in_scope(m, lines, here, u.pos.col, base)) continue;
            // The declaration is already in the list as a definition and must not appear again as
            // a use.
            if (m.declared_at && same_pos(u.pos, *m.declared_at)) continue;
            out.push_back(Place{u.pos, false});
        }
    }
    // Orders by place and puts a definition ahead of a use at the same position, so that equal
    // rows stand next to each other for the loop that drops repeats.
    std::stable_sort(out.begin(), out.end(), [](const Place& x, const Place& y) {
        if (x.pos.line != y.pos.line) return x.pos.line < y.pos.line;
        if (x.pos.col != y.pos.col) return x.pos.col < y.pos.col;
        return x.def && !y.def;
    });
    std::vector<J> refs;
    const Place* last = nullptr;
    for (const auto& p : out) {
        // Drops exact repeats only; a definition and a use at one position both stay.
        if (last && same_pos(last->pos, p.pos) && last->def == p.def) continue;
        last = &p;
        auto [path, rel] = query_file_of(prog, p.pos.line);
        refs.push_back(J::obj({kv("file", J::str(path.empty() ? file : path)), kv("line", J::integer(rel)),
                               kv("col", J::integer(p.pos.col)), kv("def", J::boolean(p.def))}));
    }
    return {{kv("symbol", J::str(symbol)), kv("refs", J::arr(std::move(refs))), kv("complete", J::boolean(complete)),
             kv("scope", J::str(scope))},
            ""};
}

// Returns 0 on success, 1 when the query finds no answer, 2 for bad usage, an unreadable file or a
// file outside the package, and the code from `reported` when the check fails.
int query_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    std::string query = "--locals";
    bool pretty = false, json = false;
    std::vector<std::string> pos;
    auto usage = [] {
        io::eprint(QUERY_USAGE);
        return 2;
    };
    for (const auto& a : args) {
        // Without a query flag the locals are listed; if several are given, the last one counts.
        if (a == "--locals" || a == "--type" || a == "--refs") query = a;
        else if (a == "--pretty") pretty = true;
        else if (a == "--json") json = true;
        else if (text::starts_with(a, "--")) return usage();
        else pos.push_back(a);
    }
    std::string target, file;
    size_t at = 0;
    // With three positional arguments the file is its own target. With four, the first is the
    // package directory, and one ending in .zyl is refused.
    if (pos.size() == 3) {
        target = file = pos[0];
        at = 1;
    } else if (pos.size() == 4 && !text::ends_with(pos[0], ".zyl")) {
        target = pos[0];
        file = pos[1];
        at = 2;
    } else {
        return usage();
    }
    auto line = num::parse_int(pos[at]), col = num::parse_int(pos[at + 1]);
    if (!line || !col) return usage();
    std::string joined = joined_path(target, file);
    // The path as typed is preferred to the one inside the target. If neither exists, the typed
    // path is read anyway so that the error comes from the read.
    std::string read_from = fs::exists(file) ? file : fs::exists(joined) ? joined : file;
    auto src = fs::read_text(read_from);
    if (!src) {
        io::eprint("error: can't read " + file + ": " + src.error().to_str());
        return 2;
    }
    // The --json flag goes no further than this call; a successful answer is JSON with or without
    // it.
    auto m = checked_model(target, std_dir, show_gaps, json, false, true);
    if (!m) return int(reported(m.error()));
    const auto& prog = m->loaded.program;
    // Must come before file_base, which answers 0 for an unknown file; the query would then look
    // at the positions of whatever code starts at base 0.
    if (target != file && find_file(prog, file, target) < 0) {
        io::eprint("error: " + file + " is not part of the package " + target +
                   ": no root file imports its module (api.pkg.2)");
        return 2;
    }
    auto lines = text::lines(*src);
    int64_t base = file_base(prog, file, target);
    auto facts = facts_of(m->analysis);
    std::vector<Kv> answer{kv("api", J::integer(1)), kv("file", J::str(file)), kv("line", J::integer(*line)),
                           kv("col", J::integer(*col))};
    std::vector<Kv> more;
    if (query == "--locals") {
        more = locals_answer(m->analysis, lines, base, *line, *col);
    } else {
        auto [members, err] = query == "--type" ? answer_type(prog, m->analysis, facts, lines, base, *line, *col)
                                                : answer_refs(prog, m->analysis, facts, lines, base, *line, *col, file);
        // An empty error text is the sign of success.
        if (!err.empty()) return query_error(err);
        more = std::move(members);
    }
    for (auto& k : more) answer.push_back(std::move(k));
    io::print(write_json(J::obj(std::move(answer)), pretty, 0));
    return 0;
}

}  // namespace zyl::api

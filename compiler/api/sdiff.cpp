// `zyl diff`: two versions compared declaration by declaration (signature,
// visibility, effects, errors, contracts, doc, a fingerprint of each body),
// with their diagnostics and test results.
#include <algorithm>
#include <map>
#include <set>

#include "api/ask.hpp"
#include "api/commands.hpp"
#include "api/diff.hpp"
#include "api/query.hpp"
#include "doc/docs.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"
#include "report/diag.hpp"

namespace zyl::api {

// Compares two sides, each a file or a package directory, and reports the differences as text or
// as JSON lines. semantic_diff_command turns the arguments into two paths; sd_side loads and
// checks each one and reduces it to flat declarations, diagnostics and test results. sd_render
// then matches declarations by id, pairs leftover functions by body fingerprint as renames, and
// counts the changes of each kind. With `--rev` the old side lies in a temporary tree, which has
// to stay until sd_side has read it. The sum of the counts decides between exit codes 0 and 1.
static constexpr size_t HUNK_LINES = 12;
// Member nesting deeper than this is no program the checker accepted.
static constexpr int SD_DEPTH = 64;
static const char* const SDIFF_USAGE =
    "usage: zyl diff OLD NEW [--json] [--no-tests]   (two files, or two package directories)\n"
    "       zyl diff --rev REV PATH [--json] [--no-tests]   (PATH as of git revision REV against now)";

static const std::vector<std::string>& SD_KEYS() {
    // Serves as filter and as order: sd_flatten keeps an extra value only if its key is listed
    // here, and sd_render compares and prints in this order. A key missing from the list is not
    // compared, even when the declaration model supplies it.
    static const std::vector<std::string> k{"signature", "pub",     "effects", "fails_with", "requires",
                                            "ensures",   "inherits", "default", "doc",        "body"};
    return k;
}

struct SdDecl {
    std::string id;
    // Program-wide number, the file's base plus the line in that file, so it also tells which file
    // the declaration is in.
    int64_t line = 0;
    std::string kind;
    // Holds just the keys that apply to this declaration. `body` is added later by sd_side, for
    // functions and methods only.
    std::vector<std::pair<std::string, std::string>> keys;
    // Runs parallel to `tokens`, entry for entry: sd_hunk finds a change by its index there and
    // prints the line at the same index here.
    std::vector<std::string> lines;
    std::vector<std::string> tokens;  // `lines` in token form, what the comparison sees
    // A missing key reads as an empty string, so an absent value and an empty one compare as
    // equal.
    std::string get(const std::string& key) const {
        for (const auto& [k, v] : keys)
            if (k == key) return v;
        return "";
    }
};

struct SdDiag {
    // `file` is relative to the compared directory and empty for the compared file itself. The
    // same diagnostic on both sides then has the same name, although the two paths differ.
    std::string severity, rule, file;
    int64_t line = 0;
    std::string message;
};

struct SdTest {
    std::string test;
    bool pass = false;
    std::string message;
};

struct SdSide {
    // False when the loader itself gave errors. `decls` then stays empty, and sd_render reports
    // the declarations as not compared.
    bool ok = true;
    // Set when the errors came from the checker: declarations are still collected and compared,
    // and the result carries a note.
    bool partial = false;
    std::vector<SdDecl> decls;
    std::vector<SdDiag> diags;
    // Tells a run that reported no tests from no run at all. Test changes are listed only if this
    // is set on both sides.
    bool tests_ran = false;
    std::vector<SdTest> tests;
};

static bool sd_is_fn(const SdDecl& d) { return d.kind == "fn" || d.kind == "method"; }

static std::string sd_hex8(uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out(8, '0');
    // Fills the digits from the right and drops anything above 32 bits: 0x2a gives "0000002a".
    for (int k = 7; k >= 0; --k, v >>= 4) out[size_t(k)] = digits[v & 15];
    return out;
}

// `split` keeps each file's lines, so a file is split once for all its
// functions.
struct SdBody {
    std::string fingerprint;
    std::vector<std::string> lines, tokens;
};

// Cuts a function's body out of its file's text and fingerprints it. `start` and `next` are
// program-wide lines of this declaration and the following one, with 0 for `next` when none
// follows. The declaration's own line is left out, since the signature key covers it.
static SdBody sd_body(const ast::Program& prog,
                                                                const std::vector<std::string>& texts, int64_t start,
                                                                int64_t next,
                                                                std::map<int64_t, std::vector<std::string>>& split) {
    int64_t at = -1;
    // The last file whose base lies below `start` is the one that holds it, which relies on the
    // files being in ascending order of base.
    for (size_t k = 0; k < prog.files.size(); ++k)
        if (prog.files[k].base < start) at = int64_t(k);
    // An empty result means that there is no text to read, as for prelude declarations. Its
    // fingerprint is the empty string, which sd_renamed_from refuses to match.
    if (at < 0 || start >= PRELUDE_BASE || size_t(at) >= texts.size()) return {};
    int64_t base = prog.files[size_t(at)].base;
    auto cached = split.find(at);
    if (cached == split.end()) cached = split.emplace(at, text::lines(texts[size_t(at)])).first;
    const auto& lines = cached->second;
    int64_t d = start - base;
    // The body ends just before the next declaration, or at the end of the file if that
    // declaration is in a later file. With base 1000, start 1005 and next 1010, the loop runs l
    // from 6 to 9 and takes lines[5] to lines[8].
    int64_t last = next > base && next - base - 1 <= int64_t(lines.size()) ? next - base - 1 : int64_t(lines.size());
    std::vector<std::string> body;
    for (int64_t l = d + 1; l <= last; ++l)
        if (l >= 1 && l <= int64_t(lines.size())) body.push_back(lines[size_t(l - 1)]);
    // Trailing blank, `#` and `@` lines lead up to the next declaration. Left in, an edit to a
    // neighbour's attributes would change this function's fingerprint.
    while (!body.empty()) {
        std::string t = text::trim(body.back());
        if (!t.empty() && !text::starts_with(t, "#") && !text::starts_with(t, "@")) break;
        body.pop_back();
    }
    if (!body.empty()) {
        // Attributes written on the first body line are dropped while its indentation is put back,
        // so the line still matches the others in the output.
        int64_t w = indent_width(body[0]);
        body[0] = text::slice(body[0], 0, w) + without_attrs(body[0]);
    }
    std::vector<std::string> norm, tokens;
    bool triple = false;
    for (const auto& l : body) {
        std::string t = text::trim(l);
        // Inside a triple-quoted stretch, blank lines and lines starting with `#` are content and
        // are kept. The test comes before the token_form call, so it rests on `triple` as it stood
        // at the start of the line, and token_form sees skipped lines too.
        bool skip = !triple && (t.empty() || text::starts_with(t, "#"));
        std::string form = token_form(l, triple);
        if (skip) continue;
        norm.push_back(text::trim_end(l));
        tokens.push_back(form);
    }
    // FNV-1a in 64 bits over the token forms, of which the upper 32 bits are kept. A body without
    // any kept lines hashes nothing and gets "cbf29ce4", which differs from the empty fingerprint
    // of an unreadable body.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text::join(tokens, "\n")) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    std::vector<std::string> shown;
    // One level of indentation, four spaces, is removed for display only; the fingerprint was
    // taken from the tokens.
    for (const auto& l : norm) shown.push_back(text::starts_with(l, "    ") ? l.substr(4) : l);
    return {sd_hex8(h >> 32), shown, tokens};
}

// Adds an item and then its members, depth first, so a member becomes a declaration of its own and
// can be added, changed or removed independently of its parent.
static void sd_flatten(const ast::Program& prog, const Item& item, std::vector<SdDecl>& out, int depth) {
    if (depth > SD_DEPTH) throw std::runtime_error("internal error: declarations nested too deeply for `zyl diff`");
    // The binary search needs `public_` in ascending order. Prelude lines count as public without
    // a lookup.
    bool pub = item.line >= PRELUDE_BASE || std::binary_search(prog.public_.begin(), prog.public_.end(), item.line);
    SdDecl d{item.id, item.line, item.kind, {{"signature", item.signature}, {"pub", pub ? "true" : "false"}}, {}, {}};
    for (const auto& e : item.extra)
        if (std::find(SD_KEYS().begin(), SD_KEYS().end(), e.key) != SD_KEYS().end())
            d.keys.emplace_back(e.key, write_json(e.val, false, 0));
    if (item.doc) d.keys.emplace_back("doc", *item.doc);
    out.push_back(std::move(d));
    for (const auto& g : item.groups)
        for (const auto& m : g.items) sd_flatten(prog, m, out, depth + 1);
}

// Collects the lines of members as well as top-level items, in tree order. sd_side has to sort
// them before it searches for the declaration after a given one.
static void sd_starts(const std::vector<Item>& items, std::vector<int64_t>& out) {
    for (const auto& it : items) {
        out.push_back(it.line);
        for (const auto& g : it.groups) sd_starts(g.items, out);
    }
}

// Runs the test tool that sits beside the toolchain and reads one JSON object per output line. The
// first value returned is false if no run took place. The exit status of the run is not looked at;
// the results come from the output alone.
static std::pair<bool, std::vector<SdTest>> sd_tests(const std::string& path, const std::string& zyl) {
    if (zyl.empty()) return {false, {}};
    std::string tool = path::join(path::dir(zyl), "tools/zyltest/zyltest.zyl");
    // A checkout without the test tool runs no tests.
    if (!fs::exists(tool)) return {false, {}};
    auto r = proc::run(zyl, {"run", "--timeout", "10000", tool, "--json", path});
    if (!r) return {false, {}};
    std::vector<SdTest> out;
    for (const auto& l : text::lines(r->out)) {
        auto parsed = parse_json(l);
        // Output that is not JSON, or is JSON without a `test` name, is passed over, so the tool
        // may print other lines in between.
        if (!parsed) continue;
        const Json& j = *parsed;
        auto t = j.str_of("test");
        if (!t) continue;
        auto st = j.str_of("status");
        auto msg = j.str_of("message");
        // A result without a status counts as failed, and one without a message gets an empty one.
        out.push_back(SdTest{*t, st && *st == "pass", msg ? *msg : ""});
    }
    return {true, out};
}

// `zyl` is the toolchain that runs the tests; empty, none run.
// A module's file is read as part of its program, as `zyl check FILE` reads
// it, and only its own declarations and diagnostics are kept.
static Result<SdSide, DiffError> sd_side(const std::string& path, bool tests, const std::string& std_dir, bool show_gaps,
                                         const std::string& zyl, const ModuleFileOf& module_file) {
    bool file = text::ends_with(path, ".zyl");
    // A directory gets exactly one trailing slash, so "pkg" and "pkg/" both give "pkg/"; a file
    // keeps its path as it is.
    std::string prefix = file ? path : (text::ends_with(path, "/") ? path.substr(0, path.size() - 1) : path) + "/";
    std::optional<ModuleFile> home = module_file ? module_file(path) : std::nullopt;
    // May be called only when `home` is set. The added "/" keeps a folder "app/geo" from also
    // claiming files under "app/geometry".
    auto in_home = [&](const std::string& where) {
        return home->folder ? text::starts_with(where, home->file + "/") : where == home->file;
    };
    auto loaded = load::load(home ? home->program : path, std_dir);
    if (!loaded) return err(DiffError{loaded.error().message});
    auto a = check::analyze(loaded->program, true, show_gaps);
    std::vector<report::Diag> diags;
    bool from_loader = !loaded->diags.empty();
    // Loader diagnostics take the place of the checker's: if there are any, the checker's are not
    // reported.
    if (from_loader)
        for (const auto& d : loaded->diags) diags.push_back(report::from_syntax_diag(d));
    else
        for (const auto& d : a.checked.diags) diags.push_back(report::from_check_diag(d));
    SdSide side;
    bool errors = false;
    const auto& prog0 = loaded->program;
    for (const auto& d : diags) {
        // This rule is ignored when a single file is compared. The skip comes before `errors` is
        // set, so it cannot block the comparison or the tests either.
        if (file && d.rule == rules::code(Rule::mod_main_1)) continue;
        auto [where, line] = query_file_of(prog0, d.pos.line);
        if (home && !in_home(where)) continue;
        // For the directory "old", "old/a/b.zyl" becomes "a/b.zyl", which then matches
        // "new/a/b.zyl" on the other side. A file outside the compared path keeps its full name.
        std::string f = home ? (home->folder ? where.substr(home->file.size() + 1) : "")
                        : where == prefix                  ? ""
                        : text::starts_with(where, prefix) ? where.substr(prefix.size())
                                                           : where;
        side.diags.push_back(SdDiag{d.warning ? "warning" : "error", d.rule, f, line, d.message});
        if (!d.warning) errors = true;
    }
    // `errors` covers only diagnostics that got past the two skips above, so for a module an error
    // elsewhere in the program does not count.
    side.ok = !(errors && from_loader);
    side.partial = errors && side.ok;
    if (side.ok) {
        doc::DocMap docs;
        for (size_t k = 0; k < prog0.files.size() && k < loaded->texts.size(); ++k) {
            if (!text::ends_with(prog0.files[k].path, ".zyl")) continue;
            // Lines within a file are shifted by its base, to give the program-wide numbers that
            // declarations carry.
            for (const auto& [line, d] : doc::by_line(loaded->texts[k])) docs[prog0.files[k].base + line] = d;
        }
        ast::Program prog = doc::attach_lines(prog0, docs);
        Facts f{a.effects, {}, {}, {}};
        for (const auto& [k, v] : a.error_sets) f.fails[k] = v;
        auto model = file && !home ? new_api(prog, f) : new_api_of(prog, f);
        auto items = model.items();
        // Taken from all items, before the module filter below, so that a body also ends at a
        // declaration that is not kept.
        std::vector<int64_t> starts;
        sd_starts(items, starts);
        std::sort(starts.begin(), starts.end());
        for (const auto& it : items) sd_flatten(prog, it, side.decls, 0);
        if (home)
            std::erase_if(side.decls, [&](const SdDecl& d) { return !in_home(query_file_of(prog, d.line).first); });
        std::map<int64_t, std::vector<std::string>> split;
        for (auto& d : side.decls) {
            if (!sd_is_fn(d)) continue;
            // Finds the first start strictly after this line, so declarations that share a line do
            // not cut each other's bodies to nothing.
            auto next = std::upper_bound(starts.begin(), starts.end(), d.line);
            auto body = sd_body(prog, loaded->texts, d.line, next == starts.end() ? 0 : *next, split);
            d.keys.emplace_back("body", body.fingerprint);
            d.lines = std::move(body.lines);
            d.tokens = std::move(body.tokens);
        }
    }
    // Tests run for a single file without errors. For a directory `tests_ran` stays false, and the
    // summary says that tests were not run.
    if (tests && file && !errors) std::tie(side.tests_ran, side.tests) = sd_tests(path, zyl);
    return side;
}

// The changed lines, found by comparing the token forms and shown as written.
static std::vector<std::string> sd_hunk(const SdDecl& od, const SdDecl& wd) {
    const auto &o = od.tokens, &w = wd.tokens;
    size_t n = o.size(), m = w.size();
    // L[i][j] is the length of the longest common subsequence of the old lines from i on and the
    // new lines from j on. It is filled from the end, and the extra row and column of zeros stand
    // for an exhausted side.
    std::vector<std::vector<int64_t>> L(n + 1, std::vector<int64_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;) L[i][j] = o[i] == w[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    std::vector<std::string> out;
    size_t x = 0, y = 0;
    while (x < n || y < m) {
        if (x < n && y < m && o[x] == w[y]) {
            ++x;
            ++y;
        } else if (x < n && (y == m || L[x + 1][y] >= L[x][y + 1])) {
            out.push_back("-" + od.lines[x++]);
        } else {
            out.push_back("+" + wd.lines[y++]);
        }
    }
    if (out.size() > HUNK_LINES) {
        // With 15 changed lines, k is 3: 12 stay and "... 3 more changed lines" follows.
        size_t k = out.size() - HUNK_LINES;
        out.resize(HUNK_LINES);
        out.push_back("... " + std::to_string(k) + " more changed line" + (k == 1 ? "" : "s"));
    }
    return out;
}

// Cuts after the last ':' and then after the last '.': "geo:Shape.area" gives "area". An id with
// neither comes back whole.
static std::string sd_short(const std::string& id) {
    std::string s = id.substr(id.rfind(':') == std::string::npos ? 0 : id.rfind(':') + 1);
    return s.substr(s.rfind('.') == std::string::npos ? 0 : s.rfind('.') + 1);
}

// A rename needs the same kind, the same readable body and signatures that agree once each side's
// own short name is taken out. `fn area(w Int) Int` and `fn size(w Int) Int` both become `fn (w
// Int) Int`.
static bool sd_renamed_from(const SdDecl& o, const SdDecl& w) {
    return o.kind == w.kind && !o.get("body").empty() && o.get("body") == w.get("body") &&
           text::replace_all(o.get("signature"), sd_short(o.id), "") ==
               text::replace_all(w.get("signature"), sd_short(w.id), "");
}

static std::string sd_state(int s) { return s < 0 ? "absent" : s == 0 ? "fail" : "pass"; }

using SigChange = std::tuple<std::string, std::string, std::string>;

// Formats one changed declaration. JSON carries the old and new value of each changed key. The
// text form only names `doc` and `body`, whose values would be long or a bare hash, and prints the
// other keys as old -> new. `hunk` is empty unless the body changed.
static std::string sd_changed(const SdDecl& d, const std::vector<SigChange>& changes, const std::vector<std::string>& hunk,
                              bool json) {
    if (json) {
        std::vector<std::string> ks;
        for (const auto& [k, o, n] : changes)
            ks.push_back(json_quote(k) + ":{\"old\":" + json_quote(o) + ",\"new\":" + json_quote(n) + "}");
        // `kind` goes in without escaping, here and in the other JSON entries, so a kind must not
        // contain quotes or backslashes.
        std::string s = "{\"change\":\"api\",\"op\":\"changed\",\"id\":" + json_quote(d.id) + ",\"kind\":\"" + d.kind +
                        "\",\"keys\":{" + text::join(ks, ",") + "}";
        if (!hunk.empty()) {
            std::vector<std::string> q;
            for (const auto& l : hunk) q.push_back(json_quote(l));
            s += ",\"lines\":[" + text::join(q, ",") + "]";
        }
        return s + "}";
    }
    std::string s = "~ " + d.id;
    std::vector<std::string> named;
    for (const auto& [k, o, n] : changes)
        if (k == "doc" || k == "body") named.push_back(k);
    if (!named.empty()) s += " (" + text::join(named, ", ") + " changed)";
    auto shown = [](const std::string& t) { return t.empty() ? std::string("(none)") : t; };
    for (const auto& [k, o, n] : changes)
        if (k != "doc" && k != "body") s += "\n    " + k + ": " + shown(o) + " -> " + shown(n);
    for (const auto& l : hunk) s += "\n    " + l;
    return s;
}

static std::string op_entry(const char* op, const SdDecl& d, bool json) {
    if (json)
        return std::string("{\"change\":\"api\",\"op\":\"") + op + "\",\"id\":" + json_quote(d.id) + ",\"kind\":\"" +
               d.kind + "\",\"signature\":" + json_quote(d.get("signature")) + "}";
    // `op` is made a std::string first, because == on two char pointers would compare addresses
    // instead of text.
    return std::string(std::string(op) == "added" ? "+ " : "- ") + d.id + " " + d.get("signature");
}

static std::string diag_entry(const char* op, const SdDiag& d, const std::string& file, bool json) {
    if (json)
        return std::string("{\"change\":\"diagnostic\",\"op\":\"") + op + "\",\"severity\":\"" + d.severity +
               "\",\"rule\":" + json_quote(d.rule) + ",\"file\":" + json_quote(file) + ",\"line\":" + std::to_string(d.line) +
               ",\"message\":" + json_quote(d.message) + "}";
    return std::string(std::string(op) == "added" ? "+" : "-") + " " + d.severity + "[" + d.rule + "] " + file + ":" +
           std::to_string(d.line) + ": " + d.message;
}

// Turns the relative name back into a path for the reader: "pkg/" with "a.zyl" gives "pkg/a.zyl",
// and an empty name stands for the side itself.
static std::string shown_file(const std::string& side, const SdDiag& d) {
    if (d.file.empty()) return side;
    if (text::ends_with(side, ".zyl")) return d.file;
    std::string s = text::ends_with(side, "/") ? side.substr(0, side.size() - 1) : side;
    return s + "/" + d.file;
}

static int64_t sd_failing(const std::vector<SdTest>& ts) {
    return int64_t(std::count_if(ts.begin(), ts.end(), [](const SdTest& t) { return !t.pass; }));
}

// Returns the whole output and the number of changes. Entries come in a fixed order: declarations,
// diagnostics gained and lost, tests, then the summary.
static std::pair<std::string, int64_t> sd_render(const std::string& old_path, const std::string& new_path,
                                                 const SdSide& o, const SdSide& w, bool json) {
    std::vector<std::string> entries;
    int64_t added = 0, removed = 0, changed = 0, renamed = 0, tests = 0;
    if (o.ok && w.ok) {
        // The maps hold pointers into the two sides, which have to stay alive and unchanged while
        // this function runs.
        std::map<std::string, const SdDecl*> old_by;
        for (const auto& d : o.decls) old_by[d.id] = &d;
        std::set<std::string> new_ids;
        for (const auto& d : w.decls) new_ids.insert(d.id);
        std::map<std::string, const SdDecl*> rename;
        std::set<std::string> claimed;
        // Renames are settled before anything is printed, because the removed list below must
        // leave out the old declarations they use up. An old function is claimed once at most: if
        // two new functions match it, the first becomes the rename and the second is added.
        for (const auto& d : w.decls) {
            if (old_by.count(d.id) || !sd_is_fn(d)) continue;
            for (const auto& od : o.decls)
                if (!new_ids.count(od.id) && !claimed.count(od.id) && sd_renamed_from(od, d)) {
                    rename[d.id] = &od;
                    claimed.insert(od.id);
                    break;
                }
        }
        for (const auto& d : w.decls) {
            if (auto it = old_by.find(d.id); it != old_by.end()) {
                std::vector<SigChange> changes;
                for (const auto& k : SD_KEYS())
                    if (it->second->get(k) != d.get(k)) changes.emplace_back(k, it->second->get(k), d.get(k));
                if (changes.empty()) continue;
                ++changed;
                bool body = std::any_of(changes.begin(), changes.end(), [](const SigChange& c) { return std::get<0>(c) == "body"; });
                entries.push_back(sd_changed(d, changes, body ? sd_hunk(*it->second, d) : std::vector<std::string>{},
                                             json));
            } else if (auto r = rename.find(d.id); r != rename.end()) {
                ++renamed;
                entries.push_back(json ? "{\"change\":\"api\",\"op\":\"renamed\",\"from\":" + json_quote(r->second->id) +
                                             ",\"id\":" + json_quote(d.id) + ",\"kind\":\"" + d.kind + "\",\"signature\":" +
                                             json_quote(d.get("signature")) + "}"
                                       : "> " + r->second->id + " -> " + d.id + " (renamed)");
            } else {
                ++added;
                entries.push_back(op_entry("added", d, json));
            }
        }
        for (const auto& d : o.decls)
            if (!new_ids.count(d.id) && !claimed.count(d.id)) {
                ++removed;
                entries.push_back(op_entry("removed", d, json));
            }
        // This note raises no counter. If both sides have checker errors, it names the new one.
        if (o.partial || w.partial) {
            std::string p = w.partial ? new_path : old_path;
            entries.push_back(json ? "{\"change\":\"api\",\"op\":\"partial\",\"reason\":" + json_quote(p + " has errors") + "}"
                                   : "api: partial, " + p + " has errors; compared as far as they allow");
        }
    } else {
        std::string p = !o.ok ? old_path : new_path;
        entries.push_back(json ? "{\"change\":\"api\",\"op\":\"unavailable\",\"reason\":" + json_quote(p + " has errors") + "}"
                               : "api: not compared, " + p + " has errors");
    }
    // The line is left out of the key, so a diagnostic that only moved is not a change.
    auto key = [](const SdDiag& d) { return d.rule + "\n" + d.file + "\n" + d.message; };
    // Matches diagnostics by count, not just by presence. If the old side has a key three times
    // and the new side once, the first loop brings the count from 3 to 2 and the second reports
    // two as lost. A key unknown to the old side starts at 0 and is gained.
    std::map<std::string, int64_t> counts;
    for (const auto& d : o.diags) ++counts[key(d)];
    std::vector<const SdDiag*> gained, lost;
    for (const auto& d : w.diags) {
        auto& c = counts[key(d)];
        if (c > 0) --c;
        else gained.push_back(&d);
    }
    for (const auto& d : o.diags) {
        auto& c = counts[key(d)];
        if (c > 0) {
            --c;
            lost.push_back(&d);
        }
    }
    for (const auto* d : gained) entries.push_back(diag_entry("added", *d, shown_file(new_path, *d), json));
    for (const auto* d : lost) entries.push_back(diag_entry("removed", *d, shown_file(old_path, *d), json));
    bool ran = o.tests_ran && w.tests_ran;
    if (ran) {
        std::map<std::string, const SdTest*> old_t;
        for (const auto& t : o.tests) old_t[t.test] = &t;
        std::set<std::string> new_names;
        for (const auto& t : w.tests) {
            new_names.insert(t.test);
            auto it = old_t.find(t.test);
            int os = it == old_t.end() ? -1 : it->second->pass ? 1 : 0;
            // Only a switch between pass and fail counts here; a failing test with a new message
            // is no change. A test that is new always gets an entry, with "absent" as its old
            // state.
            if (it != old_t.end() && it->second->pass == t.pass) continue;
            ++tests;
            if (json)
                entries.push_back("{\"change\":\"test\",\"test\":" + json_quote(t.test) + ",\"old\":\"" + sd_state(os) +
                                  "\",\"new\":\"" + sd_state(t.pass ? 1 : 0) + "\"" + (t.pass ? "" : ",\"status\":\"fail\"") +
                                  ",\"message\":" + json_quote(t.message) + "}");
            else
                entries.push_back("test " + t.test + ": " + sd_state(os) + " -> " + sd_state(t.pass ? 1 : 0) +
                                  (t.message.empty() ? "" : ": " + t.message));
        }
        for (const auto& t : o.tests) {
            if (new_names.count(t.test)) continue;
            ++tests;
            if (json)
                entries.push_back("{\"change\":\"test\",\"test\":" + json_quote(t.test) + ",\"old\":\"" +
                                  sd_state(t.pass ? 1 : 0) + "\",\"new\":\"absent\",\"message\":\"\"}");
            else
                entries.push_back("test " + t.test + ": " + sd_state(t.pass ? 1 : 0) + " -> absent");
        }
    }
    auto n = [](int64_t v) { return std::to_string(v); };
    std::string out;
    for (const auto& e : entries) out += e + "\n";
    int64_t g = int64_t(gained.size()), l = int64_t(lost.size());
    // Optional fields appear only when they mean something: `renamed` if it is above zero, the
    // failing counts if tests ran on both sides.
    if (json) {
        out += "{\"summary\":true,\"old\":" + json_quote(old_path) + ",\"new\":" + json_quote(new_path) + ",\"added\":" +
               n(added) + ",\"removed\":" + n(removed) + ",\"changed\":" + n(changed) +
               (renamed > 0 ? ",\"renamed\":" + n(renamed) : "") + ",\"diagnostics_added\":" + n(g) +
               ",\"diagnostics_removed\":" + n(l) + ",\"tests_changed\":" + n(tests) +
               (ran ? ",\"failing_before\":" + n(sd_failing(o.tests)) + ",\"failing_after\":" + n(sd_failing(w.tests)) : "") +
               "}\n";
    } else {
        out += n(added) + " added, " + n(removed) + " removed, " + n(changed) + " changed" +
               (renamed > 0 ? ", " + n(renamed) + " renamed" : "") + "; diagnostics +" + n(g) + " -" + n(l) +
               (ran ? "; failing tests " + n(sd_failing(o.tests)) + " -> " + n(sd_failing(w.tests)) : "; tests not run") +
               "\n";
    }
    return {out, added + removed + changed + renamed + g + l + tests};
}

// Returns 0 if nothing differs, 1 if something does and 2 if the comparison could not be made.
int semantic_diff_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps,
                          const ModuleFileOf& module_file) {
    const std::string zyl_exe = env::text("ZYL");
    bool tests = true, json = false;
    std::optional<std::string> rev;
    std::vector<std::string> paths;
    for (size_t k = 0; k < args.size(); ++k) {
        const auto& a = args[k];
        if (a == "--no-tests") tests = false;
        else if (a == "--json") json = true;
        else if (a == "--rev") {
            if (k + 1 >= args.size()) {
                io::eprint(std::string("error: `--rev` needs a git revision, e.g. `--rev HEAD` (diff.out.5)\n") + SDIFF_USAGE);
                return 2;
            }
            // Takes the next argument as the revision whatever it looks like, and moves past it so
            // that it is not read as a path.
            rev = args[++k];
        } else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + SDIFF_USAGE);
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    std::optional<Sides> sides;
    // A module's file as of a revision needs its program's folder as of
    // then, wherever the command runs.
    if (rev && paths.size() == 1 && !text::starts_with(*rev, "-") && module_file)
        if (auto home = module_file(paths[0])) {
            std::string root = fs::is_dir(home->program) ? home->program : path::dir(home->program);
            if (text::starts_with(home->file, root + "/")) {
                auto tree = at_revision(*rev, root);
                if (!tree) {
                    io::eprint("error: " + tree.error().message + " (diff.out.5)");
                    return 2;
                }
                // The module's path inside its program is carried over to the old tree: with root
                // "app", "app/geo.zyl" is looked up as "geo.zyl" under the tree's target.
                std::string old_file = path::join(tree->target, home->file.substr(root.size() + 1));
                if (!fs::exists(old_file)) {
                    // The tree already exists at this point, so leaving without this call would
                    // keep it on disk.
                    drop_revision_tree(tree->tmp);
                    io::eprint("error: " + paths[0] + " does not exist at " + *rev + " (diff.out.5)");
                    return 2;
                }
                sides = Sides{old_file, paths[0], tree->tmp};
            }
        }
    if (!sides) sides = two_sides(rev, paths, SDIFF_USAGE, " (diff.out.5)");
    if (!sides) return 2;
    const auto& [old_path, new_path, scratch] = *sides;
    auto o = sd_side(old_path, tests, std_dir, show_gaps, zyl_exe, module_file);
    if (!o) {
        drop_revision_tree(scratch);
        io::eprint("error: " + o.error().message);
        return 2;
    }
    auto w = sd_side(new_path, tests, std_dir, show_gaps, zyl_exe, module_file);
    // Both sides are held in memory by now, and old_path serves only as text from here on.
    // Dropping the tree before looking at `w` covers success and failure alike.
    drop_revision_tree(scratch);
    if (!w) {
        io::eprint("error: " + w.error().message);
        return 2;
    }
    auto [out, total] = sd_render(old_path, new_path, *o, *w, json);
    if (text::ends_with(out, "\n")) out.pop_back();
    io::print(out);
    return total > 0 ? 1 : 0;
}

}  // namespace zyl::api

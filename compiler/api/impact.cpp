// Snapshots of two versions of a program, the impact of the edit between
// them, and `zyl ask PROGRAM --affected`.
#include <algorithm>
#include <deque>

#include "api/ask.hpp"
#include "api/commands.hpp"
#include "api/diff.hpp"
#include "api/query.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"
#include "syntax/tables.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::api {

// Compares two versions of a program by the text of each declaration, then follows uses backwards
// from the changes to the functions and tests that reach them. affected_command loads both
// versions through affected_load and hands them to impact_between, which builds a Snap of each;
// texts_by_id supplies the texts and uses_of the edges, taken from the newer version. Ids such as
// `fn:main` tie the two versions together. Formatting, attributes and whole-line comments are left
// out before texts are compared. The resulting Impact is rendered by impact_text or impact_json,
// or printed as test names.
static const char* const AFFECTED_USAGE = "usage: zyl ask PROGRAM --affected [--rev REV | --against OLD] [--json]";

// decls is flattened out of s.api, so api has to be built first.
Snap new_snap(const load::Loaded& loaded, const check::Analysis& a) {
    Snap s;
    s.prog = loaded.program;
    s.texts = loaded.texts;
    s.analysis = a;
    s.api = new_api_of(loaded.program, facts_of(a));
    flatten_decls(s.api.items(), s.decls);
    return s;
}

int64_t indent_width(const std::string& line) {
    return text::char_count(line) - text::char_count(text::trim_start(line));
}

// `@test fn a()` gives `fn a()`, and a line of attributes alone gives an empty string, which
// block_text_of uses to skip it. An attribute ends at the first blank.
std::string without_attrs(const std::string& line) {
    std::string s = text::trim(line);
    while (text::starts_with(s, "@")) {
        size_t sp = s.find(' ');
        s = sp == std::string::npos ? "" : text::trim_start(s.substr(sp));
    }
    return s;
}

// A body line as its tokens and comment: the indentation stays (it is the
// block structure); between tokens a blank stays only where two words, or
// two symbols that make an operator, would otherwise run together, so the formatter's spacing
// (before an end-of-line comment, around operators) is no change. Strings
// and character literals stay as written; `triple` carries a multi-line
// string over from the line before.
std::string token_form(const std::string& line, bool& triple) {
    auto cs = text::chars(line);
    size_t i = 0, n = cs.size();
    std::u32string out;
    // Inside a multi-line string leading blanks are content; the branch below copies them as they
    // are.
    if (!triple)
        while (i < n && (cs[i] == ' ' || cs[i] == '\t')) out += cs[i++];
    size_t indent = out.size();
    auto word = [](char32_t c) { return c == '_' || (c >= '0' && c <= '9') || text::is_alpha(c); };
    auto three = [&](size_t k) { return k + 2 < n && cs[k] == '"' && cs[k + 1] == '"' && cs[k + 2] == '"'; };
    bool gap = false;
    auto emit = [&](char32_t c) {
        if (gap && out.size() > indent) {
            char32_t p = out.back();
            std::string pair;
            text::append_utf8(pair, p);
            text::append_utf8(pair, c);
            // `return x` keeps its blank and `. .` stays distinct from `..`, while `a + b` and
            // `a+b` both give `a+b`.
            bool joins = word(p) ? word(c)
                                 : !word(c) && (syntax::TWO_CHAR_SYMBOLS().has(pair) || pair == ".." || pair == ".=");
            if (joins) out += ' ';
        }
        gap = false;
        out += c;
    };
    while (i < n) {
        char32_t c = cs[i];
        if (triple) {
            if (three(i)) {
                out += U"\"\"\"";
                i += 3;
                triple = false;
            } else out += cs[i++];
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            gap = true;
            ++i;
        } else if (three(i)) {
            emit('"');
            out += U"\"\"";
            i += 3;
            triple = true;
        } else if (c == '"') {
            emit('"');
            for (++i; i < n; ++i) {
                out += cs[i];
                // The character after a backslash is copied along with it, so an escaped quote
                // doesn't end the string; an unclosed string runs to the end of the line.
                if (cs[i] == '\\' && i + 1 < n) out += cs[++i];
                else if (cs[i] == '"') {
                    ++i;
                    break;
                }
            }
        } else if (c == '\'' && i + 2 < n && (cs[i + 2] == '\'' || cs[i + 1] == '\\')) {
            emit('\'');
            // For an escape the search for the closing quote starts one character later, so the
            // quote in `'\''` that follows the backslash isn't taken as the end.
            size_t end = cs[i + 1] == '\\' ? i + 3 : i + 2;
            while (end < n && cs[end] != '\'') ++end;
            for (++i; i <= end && i < n; ++i) out += cs[i];
        } else if (c == '#') {
            // `#x` and `#   x` both become `# x`; the words of an end-of-line comment still count
            // as part of the line.
            std::string rest = text::trim(text::from_chars(std::vector<char32_t>(cs.begin() + int64_t(i) + 1, cs.end())));
            if (out.size() > indent) out += ' ';
            out += U"# ";
            for (char32_t r : text::chars(rest)) out += r;
            break;
        } else {
            emit(c);
            ++i;
        }
    }
    return text::from_chars(std::vector<char32_t>(out.begin(), out.end()));
}

std::string block_text(const std::string& text, int64_t line) { return block_text_of(text::lines(text), line); }

// line counts from 1 within the file. The block is the head line plus the deeper-indented lines
// below it; a line number outside the file gives an empty string.
std::string block_text_of(const std::vector<std::string>& lines, int64_t line) {
    int64_t i = line - 1;
    if (i < 0 || i >= int64_t(lines.size())) return "";
    // Attributes may stand on lines of their own above the declaration, so the head is looked for
    // below them.
    while (i < int64_t(lines.size()) && text::starts_with(text::trim_start(lines[size_t(i)]), "@") &&
           without_attrs(lines[size_t(i)]).empty())
        ++i;
    if (i >= int64_t(lines.size())) return "";
    const std::string& h = lines[size_t(i)];
    int64_t base = indent_width(h);
    // Attributes are cut from the head, so an edit to them alone doesn't change the text.
    std::vector<std::string> out{text::slice(h, 0, base) + without_attrs(h)};
    for (size_t k = size_t(i) + 1; k < lines.size(); ++k) {
        std::string t = text::trim(lines[k]);
        // Skipped before the indentation test, so a blank line or an unindented comment inside a
        // body doesn't end the block.
        if (t.empty() || text::starts_with(t, "#")) continue;
        if (indent_width(lines[k]) <= base) break;
        out.push_back(text::trim_end(lines[k]));
    }
    return text::join(out, "\n");
}

// The file of a program-wide line, or -1.
static int64_t file_of(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return -1;
    int64_t at = -1;
    for (size_t k = 0; k < prog.files.size(); ++k)
        if (prog.files[k].base < line) at = int64_t(k);
    return at;
}

// With members set it gives the texts of fields and variants, otherwise those of functions,
// methods, types, traits and constants. Declarations of the prelude have no file here and are left
// out.
std::map<std::string, std::string> Snap::texts_by_id(bool members) const {
    std::map<std::string, std::string> out;
    // Each file is split once, not once per declaration.
    std::map<int64_t, std::vector<std::string>> split;
    for (const auto& [pos, id] : decls) {
        bool member = text::starts_with(id, "field:") || text::starts_with(id, "variant:");
        bool whole = text::starts_with(id, "fn:") || text::starts_with(id, "method:") || text::starts_with(id, "type:") ||
                     text::starts_with(id, "trait:") || text::starts_with(id, "const:");
        if (members ? !member : !whole) continue;
        int64_t f = file_of(prog, pos.line);
        if (f < 0 || size_t(f) >= texts.size()) continue;
        auto it = split.find(f);
        if (it == split.end()) it = split.emplace(f, text::lines(texts[size_t(f)])).first;
        out[id] = block_text_of(it->second, pos.line - prog.files[size_t(f)].base);
    }
    return out;
}

// Lists for each function the ids it refers to, in the order of the references and with repeats. A
// reference that has an entry in fills also counts as a use of the ids listed there, so a change
// to one of those reaches the caller.
std::vector<std::pair<std::string, std::vector<std::string>>> Snap::uses_of() const {
    auto facts = facts_of(analysis);
    auto refs = refs_of(prog, facts.resolved, facts.indirect).refs;
    auto fills = trait_fills(prog, api.fn_ids);
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::map<std::string, size_t> at;
    for (const auto& r : refs) {
        if (r.fn < 0 || size_t(r.fn) >= api.fn_ids.size()) continue;
        const auto& who = api.fn_ids[size_t(r.fn)];
        auto it = at.find(who);
        if (it == at.end()) {
            it = at.emplace(who, out.size()).first;
            out.emplace_back(who, std::vector<std::string>{});
        }
        auto& list = out[it->second].second;
        list.push_back(r.id);
        if (auto f = fills.find(r.id); f != fills.end()) list.insert(list.end(), f->second.begin(), f->second.end());
    }
    return out;
}

bool Snap::is_test(int64_t i) const { return i >= 0 && size_t(i) < prog.fns.size() && is_test_fn(prog.fns[size_t(i)]); }

// Takes copies because it sorts them. Order doesn't matter but repeats do: two of a name differ
// from one.
bool same_set(std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Gives further ids that a change to id touches. `type:Point` adds the used `field:Point.` and
// `variant:Point.` ids, the dot keeping `Point3` out; `method:Show.Point.show` adds
// `method:Point.show`.
static std::vector<std::string> also_reaches(const std::string& id, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    if (text::starts_with(id, "type:")) {
        std::string owner = id.substr(5);
        for (const auto& x : ids)
            if (text::starts_with(x, "field:" + owner + ".") || text::starts_with(x, "variant:" + owner + "."))
                out.push_back(x);
    } else if (text::starts_with(id, "method:")) {
        auto parts = text::split(id.substr(7), ".");
        if (parts.size() == 3) out.push_back("method:" + parts[1] + "." + parts[2]);
    }
    return out;
}

// Narrows a type change to its members where it can. If a field's text changed, that field alone
// is the seed, so functions that use other fields stay unaffected. A member added or removed makes
// the type and its used members seeds.
static std::vector<std::string> type_seeds(const std::string& id, const std::map<std::string, std::string>& old_m,
                                           const std::map<std::string, std::string>& new_m,
                                           const std::vector<std::string>& used) {
    std::string owner = id.substr(5);
    auto member = [&](const std::string& m) {
        return text::starts_with(m, "field:" + owner + ".") || text::starts_with(m, "variant:" + owner + ".");
    };
    bool structural = false;
    std::vector<std::string> changed;
    for (const auto& [m, t] : new_m) {
        if (!member(m)) continue;
        auto o = old_m.find(m);
        if (o == old_m.end()) structural = true;
        else if (o->second != t) changed.push_back(m);
    }
    for (const auto& [m, t] : old_m)
        if (member(m) && !new_m.count(m)) structural = true;
    // With no changed member the difference lies elsewhere in the type, such as its head line, so
    // the whole type is taken.
    if (structural || changed.empty()) {
        std::vector<std::string> out{id};
        auto more = also_reaches(id, used);
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }
    return changed;
}

// Declaration texts as tokens: the blanks between them are the formatter's,
// no change of the declaration.
static std::map<std::string, std::string> as_tokens(std::map<std::string, std::string> texts) {
    for (auto& [id, t] : texts) {
        // Carried from line to line within one declaration and reset for the next.
        bool triple = false;
        std::vector<std::string> out;
        for (const auto& l : text::split(t, "\n")) out.push_back(token_form(l, triple));
        t = text::join(out, "\n");
    }
    return texts;
}

Impact impact_between(const load::Loaded& before, const check::Analysis& ba, const load::Loaded& after,
                      const check::Analysis& aa) {
    Snap b = new_snap(before, ba), a = new_snap(after, aa);
    auto old_t = as_tokens(b.texts_by_id(false)), new_t = as_tokens(a.texts_by_id(false));
    auto old_m = as_tokens(b.texts_by_id(true)), new_m = as_tokens(a.texts_by_id(true));
    Impact im;
    // A declaration counts as changed when it is new or its text differs; one that was removed
    // isn't listed.
    for (const auto& [id, t] : new_t) {
        auto o = old_t.find(id);
        if (o == old_t.end() || o->second != t) im.changed.push_back(id);
    }
    auto uses = a.uses_of();
    std::map<std::string, std::vector<std::string>> users;
    std::vector<std::string> used;
    std::set<std::string> used_set;
    std::set<std::pair<std::string, std::string>> user_pairs;
    for (const auto& [fn, ids] : uses)
        for (const auto& x : ids) {
            // uses_of repeats an id for each reference, so the pairs are checked to enter a user
            // once.
            if (user_pairs.emplace(x, fn).second) users[x].push_back(fn);
            if (used_set.insert(x).second) used.push_back(x);
        }
    auto seeds_of = [&](const std::string& c) {
        if (text::starts_with(c, "type:")) return type_seeds(c, old_m, new_m, used);
        std::vector<std::string> s{c};
        auto more = also_reaches(c, used);
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    std::vector<std::string> queue;
    std::set<std::string> queued, affected;
    std::map<std::string, std::string> root, via;
    // Changes are entered as their own roots before their seeds are, so a changed declaration
    // isn't credited to another change that reaches it.
    for (const auto& c : im.changed) {
        if (text::starts_with(c, "fn:") || text::starts_with(c, "method:")) affected.insert(c);
        root[c] = c;
    }
    for (const auto& c : im.changed)
        for (const auto& s : seeds_of(c)) {
            if (!root.count(s)) root[s] = c;
            if (queued.insert(s).second) queue.push_back(s);
        }
    // The queue grows while it is walked, breadth first, so via points along a shortest path back
    // to a change: if b calls the changed a and test t calls b, via leads from t to b and from b
    // to a. The id is copied because push_back can move the elements.
    for (size_t k = 0; k < queue.size(); ++k) {
        std::string q = queue[k];
        auto it = users.find(q);
        if (it == users.end()) continue;
        for (const auto& u : it->second) {
            // A function keeps the first path found. Changed functions are already in the set and
            // so get no via, which ends a chain at them.
            if (affected.count(u)) continue;
            affected.insert(u);
            via[u] = q;
            root[u] = root.count(q) ? root[q] : q;
            if (queued.insert(u).second) queue.push_back(u);
        }
    }
    std::set<std::string> test_ids;
    for (size_t i = 0; i < a.prog.fns.size() && i < a.api.fn_ids.size(); ++i)
        if (a.is_test(int64_t(i))) test_ids.insert(a.api.fn_ids[i]);
    // root keeps one change for each function, but a test can be reached from several. So each
    // change gets a walk of its own, and the test collects the changes that arrive.
    std::map<std::string, std::vector<std::string>> reached_by;
    for (const auto& c : im.changed) {
        std::set<std::string> seen;
        std::deque<std::string> walk;
        for (const auto& s : seeds_of(c))
            if (seen.insert(s).second) walk.push_back(s);
        while (!walk.empty()) {
            std::string x = walk.front();
            walk.pop_front();
            if (test_ids.count(x)) {
                auto& r = reached_by[x];
                if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
            }
            if (auto it = users.find(x); it != users.end())
                for (const auto& u : it->second)
                    if (seen.insert(u).second) walk.push_back(u);
        }
    }
    // Goes by the program's function order, not the order of discovery, and leaves prelude
    // functions out.
    for (size_t i = 0; i < a.prog.fns.size() && i < a.api.fn_ids.size(); ++i) {
        const auto& f = a.prog.fns[i];
        const auto& id = a.api.fn_ids[i];
        if (f.pos.line >= PRELUDE_BASE || !affected.count(id)) continue;
        im.affected.push_back(id);
        if (auto v = via.find(id); v != via.end()) im.via.emplace_back(id, v->second);
        if (a.is_test(int64_t(i))) {
            im.tests.push_back(f.name);
            auto r = reached_by.find(id);
            std::vector<std::string> list;
            if (r != reached_by.end()) list = r->second;
            else list = {root.count(id) ? root[id] : id};
            im.reaches.emplace_back(f.name, list);
        }
    }
    std::map<std::string, std::vector<std::string>> old_effects;
    for (size_t i = 0; i < b.api.fn_ids.size() && i < ba.effects.size(); ++i) old_effects[b.api.fn_ids[i]] = ba.effects[i];
    // Effects are compared whether or not a function is affected. A new function is reported with
    // an empty old side, provided it has effects and isn't in the prelude.
    for (size_t i = 0; i < a.api.fn_ids.size() && i < a.prog.fns.size(); ++i) {
        const auto& id = a.api.fn_ids[i];
        std::vector<std::string> now = i < aa.effects.size() ? aa.effects[i] : std::vector<std::string>{};
        auto o = old_effects.find(id);
        if (o != old_effects.end()) {
            if (!same_set(o->second, now)) im.effects.push_back(EffectChange{id, o->second, now});
        } else if (!now.empty() && a.prog.fns[i].pos.line < PRELUDE_BASE) {
            im.effects.push_back(EffectChange{id, {}, now});
        }
    }
    std::set<std::string> changed(im.changed.begin(), im.changed.end());
    // Collects changed functions that no test reaches, directly or through callers. main, tests
    // and the prelude are passed over.
    for (size_t i = 0; i < a.api.fn_ids.size() && i < a.prog.fns.size(); ++i) {
        const auto& id = a.api.fn_ids[i];
        if (!changed.count(id) || id == "fn:main" || a.is_test(int64_t(i)) || a.prog.fns[i].pos.line >= PRELUDE_BASE)
            continue;
        // Breadth-first over the users, looking for a test.
        std::set<std::string> seen{id};
        std::deque<std::string> walk{id};
        bool reaches = false;
        while (!walk.empty() && !reaches) {
            std::string x = walk.front();
            walk.pop_front();
            if (test_ids.count(x)) reaches = true;
            if (auto it = users.find(x); it != users.end())
                for (const auto& u : it->second)
                    if (seen.insert(u).second) walk.push_back(u);
        }
        if (!reaches) im.untested.push_back(id);
    }
    return im;
}

static std::string names_or_none(const std::vector<std::string>& xs) {
    return xs.empty() ? std::string("(none)") : text::join(xs, ", ");
}

// The summary line is present for an empty impact as well; the other lines appear when they have
// something to show.
std::string impact_text(const Impact& im) {
    std::vector<std::string> lines{"impact: " + std::to_string(im.changed.size()) + " changed, " +
                                   std::to_string(im.affected.size()) + " functions affected, " +
                                   std::to_string(im.tests.size()) + " tests"};
    if (!im.changed.empty()) lines.push_back("  changed: " + text::join(im.changed, ", "));
    if (!im.tests.empty()) lines.push_back("  tests: " + text::join(im.tests, ", "));
    for (const auto& e : im.effects)
        lines.push_back("  effects: " + e.id + " " + names_or_none(e.old_names) + " -> " + names_or_none(e.new_names));
    std::map<std::string, std::string> via(im.via.begin(), im.via.end());
    for (const auto& t : im.tests) {
        // Follows via from the test towards the change, as in `fn:t > fn:b > fn:a`. The limit of
        // 64 ids bounds the loop, and a test that was itself changed has no chain to print.
        std::vector<std::string> chain{"fn:" + t};
        while (chain.size() < 64) {
            auto v = via.find(chain.back());
            if (v == via.end()) break;
            chain.push_back(v->second);
        }
        if (chain.size() > 1) lines.push_back("  via: " + text::join(chain, " > "));
    }
    if (im.partial)
        lines.push_back("  partial: the edited version has errors; callers shown are those that name a changed declaration");
    return text::join(lines, "\n");
}

// changed, affected, tests and effects are present even when empty; via, reaches and partial
// appear when they hold something, so a reader must allow for their absence.
std::string impact_json(const Impact& im) {
    std::vector<Kv> m{kv("changed", strs(im.changed)), kv("affected", strs(im.affected)), kv("tests", strs(im.tests))};
    std::vector<J> effects;
    for (const auto& e : im.effects)
        effects.push_back(J::obj({kv("id", J::str(e.id)), kv("old", strs(e.old_names)), kv("new", strs(e.new_names))}));
    m.push_back(kv("effects", J::arr(std::move(effects))));
    if (!im.via.empty()) {
        std::vector<Kv> v;
        for (const auto& [id, w] : im.via) v.push_back(kv(id, J::str(w)));
        m.push_back(kv("via", J::obj(std::move(v))));
    }
    if (!im.reaches.empty()) {
        std::vector<Kv> r;
        for (const auto& [name, ids] : im.reaches) r.push_back(kv(name, strs(ids)));
        m.push_back(kv("reaches", J::obj(std::move(r))));
    }
    if (im.partial) m.push_back(kv("partial", J::boolean(true)));
    return write_json(J::obj(std::move(m)), false, 0);
}

// Prints the messages itself and returns nothing when the program can't be used. tolerant lets a
// program with checker errors through; loader errors stop it in either case.
std::optional<Affected> affected_load(const std::string& path, const std::string& std_dir, bool show_gaps, bool tolerant) {
    auto loaded = load::load(path, std_dir);
    if (!loaded) {
        io::eprint("error: " + loaded.error().message);
        return std::nullopt;
    }
    auto analysis = check::analyze(loaded->program, true, show_gaps);
    std::vector<report::Diag> deciding;
    bool from_loader = !loaded->diags.empty();
    if (from_loader) {
        for (const auto& d : loaded->diags) deciding.push_back(report::from_syntax_diag(d));
    } else {
        for (const auto& d : analysis.checked.diags)
            if (d.rule != rules::code(Rule::mod_main_1)) deciding.push_back(report::from_check_diag(d));
    }
    bool errors = std::any_of(deciding.begin(), deciding.end(), [](const report::Diag& d) { return !d.warning; });
    if (errors) {
        io::eprint(report::report(loaded->program.files, loaded->texts, deciding, false));
        if (!tolerant || from_loader) {
            io::eprint("error: " + path + " has errors, so it can't be compared; fix them first (api.impact.3)");
            return std::nullopt;
        }
    }
    return Affected{std::move(*loaded), std::move(analysis), errors};
}

// Returns 2 when the arguments or one of the versions can't be used, otherwise 0, whether or not
// tests were found.
int affected_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    std::string rev = "HEAD", against;
    bool json = false;
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--affected") continue;
        if (a == "--json") {
            json = true;
        } else if (a == "--against") {
            if (i + 1 >= args.size()) {
                io::eprint("error: `--against` needs the path of the older program (api.impact.7)");
                return 2;
            }
            against = args[++i];
        } else if (a == "--rev") {
            if (i + 1 >= args.size()) {
                io::eprint("error: `--rev` needs a git revision (api.impact.3)");
                return 2;
            }
            rev = args[++i];
        } else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + ASK_USAGE);
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 1) {
        io::eprint(AFFECTED_USAGE);
        return 2;
    }
    std::string older = against, scratch;
    // `--against` wins when both options are given; rev is then not looked at and scratch stays
    // empty.
    if (against.empty()) {
        // A revision git would read as an option.
        if (text::starts_with(rev, "-")) {
            io::eprint("error: `" + rev + "` is not a git revision (api.impact.3)");
            return 2;
        }
        auto tree = at_revision(rev, paths[0]);
        if (!tree) {
            io::eprint("error: " + tree.error().message + " (api.impact.3)");
            return 2;
        }
        older = tree->target;
        scratch = tree->tmp;
    } else if (!fs::exists(against)) {
        io::eprint("error: " + against + " does not exist (api.impact.7)");
        return 2;
    }
    // The older version must be free of errors, while the newer one may have checker errors, which
    // set partial below. The newer is loaded once the older has succeeded, so a failure there is
    // reported alone.
    auto before = affected_load(older, std_dir, show_gaps, false);
    std::optional<Affected> after;
    if (before) after = affected_load(paths[0], std_dir, show_gaps, true);
    if (!before || !after) {
        // The tree made for the revision is dropped on this exit as well as on the normal one.
        drop_revision_tree(scratch);
        return 2;
    }
    Impact im = impact_between(before->loaded, before->analysis, after->loaded, after->analysis);
    im.partial = after->has_errors;
    // Without `--json` the output is just the test names, and nothing when no test is affected.
    if (json) io::print(impact_json(im));
    else
        for (const auto& t : im.tests) io::print(t);
    drop_revision_tree(scratch);
    return 0;
}

}  // namespace zyl::api

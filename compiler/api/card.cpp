// `zyl api --card`: a whole program's overview for a first reading, at the
// richest of seven trimming levels that fits a token budget.
#include <algorithm>

#include "api/ask.hpp"
#include "api/card.hpp"
#include "api/commands.hpp"
#include "api/diff.hpp"
#include "doc/docs.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::api {

// Loads and checks a program, gathers its declarations into a Card, then renders that card as text
// or JSON within a token budget. card_command parses the arguments and calls card_build once; the
// Card it returns feeds the index, a single module's card or the whole card. The renderers read
// the Card without changing it, so card_fit can render it repeatedly at different levels and
// compare sizes. A level is a number from 0 (everything) to 6 (names at most), and the helpers
// test it directly to decide what they leave out. Source positions are program-wide line numbers
// until card_locate turns them into a file and a local line.
static const char* const CARD_USAGE = "usage: zyl api --card [--budget N] [--json] [--module NAME | --index] DIR|FILE";

// The order matters: card_render reports the first `level` entries as dropped, so entry k names
// what goes away on the step from level k to k + 1. Level 2, for example, reports "private items"
// and "doc comments". With six entries, 6 is the highest level the slice allows.
const std::vector<std::string>& DROPPED() {
    static const std::vector<std::string> d{"private items",
                                            "doc comments",
                                            "parameter names",
                                            "members, contracts and examples (docs past their first sentence)",
                                            "fields, variants and test names",
                                            "signatures (names only)"};
    return d;
}

static std::pair<std::string, int64_t> card_locate(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return {"", line};
    const ast::SourceFile* at = nullptr;
    for (const auto& f : prog.files)
        if (f.base < line) at = &f;
    if (!at) return {"", line};
    return {at->path, line - at->base};
}

// Uses the same base search as card_locate. An empty result stands for the root module, but also
// for a prelude line or one that no file covers, so callers that must tell these apart test
// PRELUDE_BASE themselves.
static std::string card_module_of(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return "";
    const ast::SourceFile* at = nullptr;
    for (const auto& f : prog.files)
        if (f.base < line) at = &f;
    return at ? at->module : "";
}

// Shortens a path to be relative to the root: root "app" and file "app/src/main.zyl" give
// "src/main.zyl". A root of "." adds no prefix, and a path outside the root comes back whole.
static std::string card_file_label(const std::string& root, const std::string& file) {
    std::string prefix = root == "." ? "" : root + "/";
    if (!prefix.empty() && text::starts_with(file, prefix)) return file.substr(prefix.size());
    return file;
}

// Returns a pointer into `pairs`, or null when the key is absent, so the result must not outlive
// that vector. With duplicate keys the first one wins.
static const J* card_extra(const std::vector<Kv>& pairs, const std::string& key) {
    for (const auto& p : pairs)
        if (p.key == key) return &p.val;
    return nullptr;
}

// A missing key or a value that isn't an array gives an empty list, and elements that aren't
// strings are skipped, so callers need no checks of their own.
static std::vector<std::string> card_strings(const Item& item, const std::string& key) {
    std::vector<std::string> out;
    const J* v = card_extra(item.extra, key);
    if (!v || v->kind != J::Kind::Arr) return out;
    for (const auto& x : v->items)
        if (x.kind == J::Kind::Str) out.push_back(x.s);
    return out;
}

// Rebuilds the parameter list from the structured params, keeping the text before and after it:
// "fn pay(mut self, to: Str) -> Int" with one param of type Str becomes "fn pay(mut self, Str) ->
// Int". A signature without "(" is returned as it is.
std::string card_bare_signature(const std::string& sig, const std::vector<J>& params) {
    auto chars = text::chars(sig);
    size_t open = 0;
    while (open < chars.size() && chars[open] != '(') ++open;
    if (open == chars.size()) return sig;
    size_t close = open;
    int64_t depth = 0;
    // Finds the ")" that matches the first "(", since a parameter's type may hold parentheses of
    // its own. In "f(g: (Int) -> Int) -> Str" the depth goes 1, 2, 1, 0, and the scan stops at the
    // 0. If nothing closes the list, `close` ends at the size and the tail is left empty.
    for (; close < chars.size(); ++close) {
        if (chars[close] == '(') ++depth;
        if (chars[close] == ')' && --depth == 0) break;
    }
    std::string inner = text::from_chars(chars, open + 1, close);
    std::vector<std::string> parts;
    // The receiver is read from the signature text and put first, ahead of the types taken from
    // `params`. At most one form is added.
    for (const char* r : {"mut self", "move self", "self"})
        if (text::starts_with(inner, r)) {
            parts.push_back(r);
            break;
        }
    for (const auto& p : params) {
        if (p.kind != J::Kind::Obj) continue;
        const J* t = card_extra(p.members, "type");
        const J* mu = card_extra(p.members, "mut");
        const J* mv = card_extra(p.members, "move");
        // The mode is kept because it is part of how the function is called, unlike the
        // parameter's name. If both flags were set, "mut " would win.
        std::string mode = mu && mu->kind == J::Kind::Bool && mu->b ? "mut " : mv && mv->kind == J::Kind::Bool && mv->b ? "move " : "";
        parts.push_back(mode + (t && t->kind == J::Kind::Str ? t->s : ""));
    }
    return text::from_chars(chars, 0, open) + "(" + text::join(parts, ", ") + ")" +
           (close < chars.size() ? text::from_chars(chars, close + 1) : "");
}

// Copies an item into a self-contained entry and recurses into its groups, flattening them into
// one member list in group order. The Card therefore needs neither the model nor the program once
// it is built.
static CardEntry card_entry_of(const ast::Program& prog, const Item& item) {
    CardEntry e;
    // public_ holds program-wide line numbers and must be sorted for the binary search to work.
    // Prelude items count as public without a lookup.
    e.pub = item.line >= PRELUDE_BASE || std::binary_search(prog.public_.begin(), prog.public_.end(), item.line);
    e.kind = item.kind;
    e.name = item.name;
    e.signature = item.signature;
    const J* params = card_extra(item.extra, "params");
    // `bare` is set only for a non-empty parameter list. Without it sig_at falls back to the full
    // signature, which has no parameter names to lose.
    if (params && params->kind == J::Kind::Arr && !params->items.empty())
        e.bare = card_bare_signature(item.signature, params->items);
    e.doc = item.doc;
    e.requires_ = card_strings(item, "requires");
    e.ensures = card_strings(item, "ensures");
    e.fails_with = card_strings(item, "fails_with");
    e.effects = card_strings(item, "effects");
    for (const auto& g : item.groups)
        for (const auto& m : g.items) e.members.push_back(card_entry_of(prog, m));
    auto [file, line] = card_locate(prog, item.line);
    e.file = file;
    e.line = line;
    e.col = item.col;
    return e;
}

// Lists the .zyl files in the root's examples directory with the text of their first "##" line. A
// directory that can't be listed gives no examples, and a file that can't be read or has no such
// line keeps an empty description.
static std::vector<std::pair<std::string, std::string>> card_examples(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> out;
    auto names = fs::list_dir(path::join(root, "examples"));
    if (!names) return out;
    auto sorted = *names;
    // Sorting keeps the card the same from run to run, whatever order the directory listing has.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& n : sorted) {
        if (!text::ends_with(n, ".zyl")) continue;
        auto t = fs::read_text(path::join(path::join(root, "examples"), n));
        std::string desc;
        if (t)
            for (const auto& l : text::lines(*t)) {
                std::string s = text::trim_start(l);
                if (text::starts_with(s, "##")) {
                    desc = text::trim(s.substr(2));
                    break;
                }
            }
        out.emplace_back(n, desc);
    }
    return out;
}

// Builds the card in a fixed order: load, check, refuse on errors, attach docs, then collect
// items, entry, tests, manifest and examples. `json` affects only the form of an error report
// here. A load failure fills the error's message, while diagnostics fill its report.
Result<Card, CardError> card_build(const std::string& target, const std::string& std_dir, bool show_gaps, bool json) {
    std::string root;
    // For a file target the root is its directory: "a/b/app.zyl" gives "a/b", and plain "app.zyl"
    // gives ".". zyl.pkg and examples are looked up under this root.
    if (text::ends_with(target, ".zyl")) {
        auto parts = text::split(target, "/");
        root = parts.size() > 1 ? text::join(std::vector<std::string>(parts.begin(), parts.end() - 1), "/") : ".";
    } else {
        root = target;
    }
    Card card;
    std::string last;
    // Takes the last non-empty path part, so "libs/pay/" is named "pay" despite the trailing
    // slash. A root of "." or ".." says nothing useful as a name, so the target itself is used.
    for (const auto& p : text::split(root, "/"))
        if (!p.empty()) last = p;
    card.name = root == "." || root == ".." || last.empty() ? target : last;
    auto loaded = load::load(target, std_dir);
    if (!loaded) return err(CardError{loaded.error().message, ""});
    auto a = check::analyze(loaded->program, true, show_gaps);
    std::vector<report::Diag> diags;
    for (const auto& d : loaded->diags)
        if (d.rule != rules::code(Rule::mod_main_1)) diags.push_back(report::from_syntax_diag(d));
    if (loaded->diags.empty())
        for (const auto& d : a.checked.diags)
            if (d.rule != rules::code(Rule::mod_main_1)) diags.push_back(report::from_check_diag(d));
    // One error is enough to refuse the card, and the report then includes the warnings gathered
    // with it. Warnings alone don't stop the build and are not shown.
    for (const auto& d : diags)
        if (!d.warning) return err(CardError{"", report::report(loaded->program.files, loaded->texts, diags, json)});
    doc::DocMap docs;
    const auto& p0 = loaded->program;
    // texts[k] is the source of files[k], so the two are walked together. Doc lines are local to
    // their file, and adding the base gives the program-wide line that attach_lines works with;
    // without it, docs from different files would collide on the same key.
    for (size_t k = 0; k < p0.files.size() && k < loaded->texts.size(); ++k) {
        if (!text::ends_with(p0.files[k].path, ".zyl")) continue;
        for (const auto& [line, d] : doc::by_line(loaded->texts[k])) docs[p0.files[k].base + line] = d;
    }
    ast::Program prog = doc::attach_lines(p0, docs);
    Facts facts{a.effects, {}, {}, {}};
    for (const auto& [k, v] : a.error_sets) facts.fails[k] = v;
    auto model = new_api_of(prog, facts);
    // Test functions are remembered twice: their lines keep them out of the module listings below,
    // and their indices supply the separate list of tests.
    std::set<int64_t> test_lines;
    std::vector<size_t> tests;
    for (size_t i = 0; i < prog.fns.size(); ++i)
        if (is_test_fn(prog.fns[i]) && prog.fns[i].pos.line < PRELUDE_BASE) {
            tests.push_back(i);
            test_lines.insert(prog.fns[i].pos.line);
        }
    for (const auto& it : model.items()) {
        if (test_lines.count(it.line)) continue;
        std::string m = card_module_of(prog, it.line);
        auto g = std::find_if(card.modules.begin(), card.modules.end(), [&](const CardModule& x) { return x.name == m; });
        // Modules are created when their first item turns up. push_back may move the vector's
        // storage, so the iterator is taken again before it is used.
        if (g == card.modules.end()) {
            card.modules.push_back(CardModule{m, {}});
            g = card.modules.end() - 1;
        }
        g->members.push_back(card_entry_of(prog, it));
    }
    // The "0" and "1" prefixes put the root module first: the root's key is "0" and module "net"
    // has "1net". Items keep their model order within a module.
    std::stable_sort(card.modules.begin(), card.modules.end(), [](const CardModule& x, const CardModule& y) {
        return (x.name.empty() ? "0" : "1" + x.name) < (y.name.empty() ? "0" : "1" + y.name);
    });
    // The entry is the first top-level, unowned `main` in the root module. The PRELUDE_BASE test
    // is needed because card_module_of also gives an empty name for prelude lines. A library
    // without such a function leaves the entry unset.
    for (const auto& f : prog.fns)
        if (f.name == "main" && !f.owner && f.within.kind() == ast::Within::Kind::TopLevel &&
            f.pos.line < PRELUDE_BASE && card_module_of(prog, f.pos.line).empty()) {
            card.entry = "main in " + card_file_label(root, card_locate(prog, f.pos.line).first);
            break;
        }
    // Name and module are sorted as pairs, so that tests[k] and test_modules[k] still belong
    // together after the split into two lists. card_module_card depends on that pairing.
    std::vector<std::pair<std::string, std::string>> named;
    for (size_t i : tests) {
        std::string m = card_module_of(prog, prog.fns[i].pos.line);
        // The loader already qualifies a module's function names.
        const std::string& n = prog.fns[i].name;
        // A prefix is added only where it is missing: in module "math", both "adds" and
        // "math.adds" end up as "math.adds".
        named.emplace_back(m.empty() || text::starts_with(n, m + ".") ? n : m + "." + n, m);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [n, m] : named) {
        card.tests.push_back(n);
        card.test_modules.push_back(m);
    }
    // The manifest is optional. Blank lines and lines starting with "#" are left out, and the
    // others are kept as trimmed text without being parsed.
    if (auto t = fs::read_text(path::join(root, "zyl.pkg")))
        for (const auto& l : text::lines(*t)) {
            std::string s = text::trim(l);
            if (!s.empty() && s[0] != '#') card.manifest.push_back(s);
        }
    card.examples = card_examples(root);
    return card;
}

// Rendering.

static std::string first_line(const std::string& doc) {
    auto ls = text::lines(doc);
    return ls.empty() ? "" : text::trim(ls[0]);
}

// Cuts the first line after its first ". " and keeps the period: "Adds two. Fast." gives "Adds
// two.". A line without that pair is returned whole, and a sentence that runs on to a second line
// ends at the line break.
static std::string first_sentence(const std::string& doc) {
    std::string l = first_line(doc);
    size_t at = l.find(". ");
    return at == std::string::npos ? l : l.substr(0, at + 1);
}

// Returns a reference into the entry, so the entry must outlive its use.
static const std::string& sig_at(const CardEntry& e, int level) { return level >= 3 && e.bare ? *e.bare : e.signature; }

// From level 1 private methods and functions are hidden. Members of other kinds stay whatever
// their `pub` flag says.
static bool member_hidden(const CardEntry& m, int level) {
    return level >= 1 && (m.kind == "method" || m.kind == "fn") && !m.pub;
}

// Picks the entries to show, as pointers into `mod`, which must stay alive and unchanged while
// they are used. When no root entry is public, the root module shows its private ones even with
// hide_private set, so that a plain program of private functions doesn't end up with an empty
// card.
static std::vector<const CardEntry*> card_visible(const Card& card, const CardModule& mod, bool hide_private) {
    std::vector<const CardEntry*> out;
    bool root_has_pub = false;
    for (const auto& m : card.modules)
        if (m.name.empty())
            for (const auto& e : m.members)
                if (e.pub) root_has_pub = true;
    for (const auto& e : mod.members)
        if (!hide_private || e.pub || (mod.name.empty() && !root_has_pub)) out.push_back(&e);
    return out;
}

static std::string module_label(const std::string& name) { return name.empty() ? "(root)" : name; }

// Appends one entry to `out`, without its members, which the caller adds at a deeper indent. Docs
// show their first line at levels 0 and 1, vanish at 2 and 3, return as a first sentence at 4, and
// are gone from 5 on.
static void entry_text(const CardEntry& e, int level, const std::string& indent, std::string& out) {
    std::string line = indent + (e.pub ? "pub " : "") + sig_at(e, level);
    if (!e.effects.empty()) line += " [" + text::join(e.effects, " ") + "]";
    if (e.doc) {
        if (level <= 1) line += "  ## " + first_line(*e.doc);
        else if (level == 4) line += "  ## " + first_sentence(*e.doc);
    }
    out += line + "\n";
    if (level >= 4) return;
    for (const auto& r : e.requires_) out += indent + "    requires " + r + "\n";
    for (const auto& r : e.ensures) out += indent + "    ensures " + r + "\n";
    // The error names are added only when the signature contains ") !". The full signature is
    // tested, not the bare one, so the answer is the same at each level that gets here.
    if (!e.fails_with.empty() && e.signature.find(") !") != std::string::npos)
        out += indent + "    fails with " + text::join(e.fails_with, " | ") + "\n";
}

// The names shown at the last level: the visible entries' names, module
// by module in card order, for as long as they fit in the budget left
// after the rest of the rendering; `per` is what one name costs besides
// its own tokens.
static std::vector<std::vector<std::string>> card_names(const Card& card, int64_t room, int64_t per) {
    // The outer list has one slot per module from the start, so index k matches card.modules[k]
    // even when the budget runs out early.
    std::vector<std::vector<std::string>> out(card.modules.size());
    for (size_t k = 0; k < card.modules.size(); ++k)
        for (const auto* e : card_visible(card, card.modules[k], true)) {
            int64_t cost = estimate_tokens(e->name) + per;
            // Stops at the first name that doesn't fit instead of trying shorter ones further on,
            // so the names shown are an unbroken run from the start of the card.
            if (cost > room) return out;
            room -= cost;
            out[k].push_back(e->name);
        }
    return out;
}

static std::string card_text(const Card& card, int level, const std::vector<std::string>& dropped, int64_t budget,
                             bool trailer, const std::vector<std::vector<std::string>>* names = nullptr) {
    std::string out = "# " + card.name + "\n";
    if (card.entry) out += "entry: " + *card.entry + "\n";
    if (!card.tests.empty())
        out += level < 4 ? "tests: " + text::join(card.tests, ", ") + "\n"
                         : "tests: " + std::to_string(card.tests.size()) + " (`zyl test` lists them)\n";
    if (!card.manifest.empty()) {
        out += "zyl.pkg:\n";
        for (const auto& l : card.manifest) out += "    " + l + "\n";
    }
    if (!card.examples.empty() && level < 4) {
        out += "examples:\n";
        for (const auto& [f, d] : card.examples) out += "    " + f + (!d.empty() && level < 2 ? "  ## " + d : "") + "\n";
    }
    for (size_t k = 0; k < card.modules.size(); ++k) {
        const auto& m = card.modules[k];
        // The last level lists each module, even one with nothing visible, and its count includes
        // private items. The earlier levels skip a module that has no visible entries.
        if (level == 6) {
            out += "\n## " + module_label(m.name) + " (" + std::to_string(m.members.size()) + " items)\n";
            if (names && !(*names)[k].empty()) out += text::join((*names)[k], ", ") + "\n";
            continue;
        }
        auto vis = card_visible(card, m, level >= 1);
        if (vis.empty()) continue;
        out += "\n## " + module_label(m.name) + "\n```\n";
        for (const auto* e : vis) {
            entry_text(*e, level, "", out);
            if (level < 4)
                for (const auto& mem : e->members)
                    if (!member_hidden(mem, level)) entry_text(mem, level, "    ", out);
        }
        out += "```\n";
    }
    // The estimate in the trailer covers the text before it, as `out` is measured before the
    // trailer is appended. Level 0 drops nothing and gets no trailer.
    if (trailer && level > 0)
        out += "\ntrimmed to fit " + std::to_string(budget) + " tokens (~" + std::to_string(estimate_tokens(out)) +
               "); dropped: " + text::join(dropped, ", ") + "\n";
    return out;
}

// Follows the same level rules as entry_text but nests members inside their entry. `doc` is null
// for an undocumented entry and absent at levels where docs are dropped, so a reader can tell the
// two apart. `fails_with` needs no marker in the signature here.
static J entry_json(const CardEntry& e, int level) {
    std::vector<Kv> m{kv("kind", J::str(e.kind)),  kv("name", J::str(e.name)),        kv("pub", J::boolean(e.pub)),
                      kv("file", J::str(e.file)),  kv("line", J::integer(e.line)),    kv("col", J::integer(e.col)),
                      kv("signature", J::str(sig_at(e, level)))};
    if (level <= 1 || level == 4)
        m.push_back(kv("doc", e.doc ? J::str(level == 4 ? first_sentence(*e.doc) : first_line(*e.doc)) : J::null()));
    if (!e.effects.empty()) m.push_back(kv("effects", strs(e.effects)));
    if (level < 4) {
        if (!e.requires_.empty()) m.push_back(kv("requires", strs(e.requires_)));
        if (!e.ensures.empty()) m.push_back(kv("ensures", strs(e.ensures)));
        if (!e.fails_with.empty()) m.push_back(kv("fails_with", strs(e.fails_with)));
        std::vector<J> mems;
        for (const auto& mem : e.members)
            if (!member_hidden(mem, level)) mems.push_back(entry_json(mem, level));
        if (!mems.empty()) m.push_back(kv("members", J::arr(std::move(mems))));
    }
    return J::obj(std::move(m));
}

static std::string card_json(const Card& card, int level, const std::vector<std::string>& dropped, int64_t budget,
                             bool trailer, const std::vector<std::vector<std::string>>* names = nullptr) {
    std::vector<J> examples, modules;
    if (level < 4)
        for (const auto& [f, d] : card.examples)
            examples.push_back(J::obj({kv("file", J::str(f)), kv("doc", J::str(level < 2 ? d : ""))}));
    for (size_t k = 0; k < card.modules.size(); ++k) {
        const auto& mod = card.modules[k];
        std::vector<J> items;
        if (level < 6)
            for (const auto* e : card_visible(card, mod, level >= 1)) items.push_back(entry_json(*e, level));
        // `count` covers the whole module, private items included, so it can be larger than the
        // length of `items`.
        std::vector<Kv> o{kv("module", J::str(mod.name)), kv("count", J::integer(int64_t(mod.members.size()))),
                          kv("items", J::arr(std::move(items)))};
        if (names && !(*names)[k].empty()) o.push_back(kv("names", strs((*names)[k])));
        modules.push_back(J::obj(std::move(o)));
    }
    std::vector<Kv> m{kv("api", J::integer(1)),
                      kv("card", J::str(card.name)),
                      kv("entry", card.entry ? J::str(*card.entry) : J::null()),
                      kv("tests", level < 4 ? strs(card.tests) : strs({})),
                      kv("test_count", J::integer(int64_t(card.tests.size()))),
                      kv("manifest", strs(card.manifest)),
                      kv("examples", J::arr(std::move(examples))),
                      kv("modules", J::arr(std::move(modules)))};
    if (trailer) {
        m.push_back(kv("budget", J::integer(budget)));
        m.push_back(kv("dropped", strs(dropped)));
    }
    return write_json(J::obj(std::move(m)), false, 0) + "\n";
}

std::string card_render(const Card& card, int level, bool json, int64_t budget, bool trailer) {
    std::vector<std::string> dropped;
    if (trailer) dropped.assign(DROPPED().begin(), DROPPED().begin() + level);
    auto render = [&](const std::vector<std::vector<std::string>>* names) {
        return json ? card_json(card, level, dropped, budget, trailer, names)
                    : card_text(card, level, dropped, budget, trailer, names);
    };
    if (level < 6) return render(nullptr);
    // The last level drops the signatures but keeps the names that fit:
    // the budget left by the bare rendering (its trailer counted with room
    // for a larger estimate) goes to the names in card order.
    std::string bare = render(nullptr);
    int64_t used = estimate_tokens(bare) + (trailer ? 2 : 0);
    // Text: ", " between names and a line end per module; JSON: two quotes,
    // a comma, and `,"names":[]` per module.
    int64_t per = json ? 3 : 1;
    // Sets aside a fixed cost per module for its names list before any name is charged. With a
    // budget of 4000, a bare text card of 600 tokens plus trailer and 20 modules, the room is 4000
    // - 602 - 20 = 3378.
    int64_t room = budget - used - int64_t(card.modules.size()) * (json ? 8 : 1);
    if (room <= 0) return bare;
    auto names = card_names(card, room, per);
    std::string full = render(&names);
    // `per` and the set-aside are estimates, so the finished text is measured again. If it is
    // over, the room shrinks by the overshoot for one more try, and after that the bare card is
    // returned. Names therefore never push a card past the budget, though the bare card may exceed
    // it by itself.
    int64_t over = estimate_tokens(full) - budget;
    if (over <= 0) return full;
    names = card_names(card, room - over, per);
    full = render(&names);
    return estimate_tokens(full) <= budget ? full : bare;
}

// Tries each level and keeps the one with the most content among those that fit. Stopping at the
// first fit wouldn't do, as a higher level can be larger: level 4 brings back first sentences that
// level 3 lacks, so if both fit at 3100 and 3300 tokens, 4 wins.
std::string card_fit(const Card& card, int64_t budget, bool json) {
    int best = 6;
    std::optional<int64_t> best_size;
    for (int level = 0; level <= 6; ++level) {
        int64_t plain = estimate_tokens(card_render(card, level, json, budget, false));
        int64_t full = estimate_tokens(card_render(card, level, json, budget, true));
        // The size with trailer decides whether a level fits, and the size without it decides
        // which is richest, so a long list of dropped parts doesn't count as content. Ties keep
        // the lower level. If nothing fits, level 6 is used even though it exceeds the budget.
        if (full <= budget && (!best_size || plain > *best_size)) {
            best = level;
            best_size = plain;
        }
    }
    return card_render(card, best, json, budget, true);
}

// Narrows a copy of the card to one module and lets card_fit spend the whole budget on it.
// "(root)" is accepted for the root module, matching the label that module_label prints.
static Result<std::string, CardError> card_module_card(const Card& card, const std::string& name,
                                                       const std::string& target, int64_t budget, bool json) {
    std::string want = name == "(root)" ? "" : name;
    if (std::none_of(card.modules.begin(), card.modules.end(), [&](const CardModule& m) { return m.name == want; }))
        return err(CardError{"no module `" + name + "` in " + target + "; `zyl api --card --index " + target +
                                 "` lists the modules",
                             ""});
    Card c = card;
    c.modules.clear();
    for (const auto& m : card.modules)
        if (m.name == want) c.modules.push_back(m);
    c.name = card.name + ": " + module_label(want);
    c.tests.clear();
    c.test_modules.clear();
    for (size_t k = 0; k < card.tests.size(); ++k)
        if (card.test_modules[k] == want) {
            c.tests.push_back(card.tests[k]);
            c.test_modules.push_back(card.test_modules[k]);
        }
    // The entry, manifest and examples belong to the root, so a card for another module leaves
    // them out.
    if (!want.empty()) {
        c.entry.reset();
        c.manifest.clear();
        c.examples.clear();
    }
    return card_fit(c, budget, json);
}

// Counts include private items, and no budget is applied, so the index always names the card's
// full set of modules.
static std::string card_index(const Card& card, bool json) {
    if (json) {
        std::vector<J> mods;
        for (const auto& m : card.modules)
            mods.push_back(J::obj({kv("module", J::str(m.name)), kv("count", J::integer(int64_t(m.members.size())))}));
        return write_json(J::obj({kv("api", J::integer(1)), kv("card", J::str(card.name)), kv("modules", J::arr(std::move(mods)))}),
                          false, 0) +
               "\n";
    }
    std::string out = "# " + card.name + "\n";
    for (const auto& m : card.modules) out += module_label(m.name) + "  " + std::to_string(m.members.size()) + " items\n";
    return out;
}

int card_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    int64_t budget = 4000;
    bool json = false, index = false;
    std::optional<std::string> module, target;
    auto usage = [] {
        io::eprint(CARD_USAGE);
        return 2;
    };
    for (size_t k = 0; k < args.size(); ++k) {
        const auto& a = args[k];
        if (a == "--card") continue;
        if (a == "--json") json = true;
        else if (a == "--index") index = true;
        else if (a == "--module") {
            if (k + 1 >= args.size()) return usage();
            module = args[++k];
        } else if (a == "--budget") {
            if (k + 1 >= args.size()) return usage();
            auto v = num::parse_int(args[++k]);
            if (!v || *v < 1) return usage();
            budget = *v;
        } else if (text::starts_with(a, "--") || target) {
            return usage();
        } else {
            target = a;
        }
    }
    if (!target || (index && module)) return usage();
    auto card = card_build(*target, std_dir, show_gaps, json);
    if (!card) {
        // A report is already complete text, while a bare message still needs its "error: "
        // prefix.
        io::eprint(!card.error().report.empty() ? card.error().report : "error: " + card.error().message);
        return 2;
    }
    std::string out;
    if (index) {
        out = card_index(*card, json);
    } else if (module) {
        auto r = card_module_card(*card, *module, *target, budget, json);
        if (!r) {
            io::eprint("error: " + r.error().message);
            return 2;
        }
        out = *r;
    } else {
        out = card_fit(*card, budget, json);
    }
    if (text::ends_with(out, "\n")) out.pop_back();
    io::print(out);
    return 0;
}

}  // namespace zyl::api

// The manifest reader: every line is `zyl VERSION`, `package NAME KEY
// VALUE...` or `dep NAME KEY VALUE...`; every problem is a diagnostic and
// reading goes on with the next key or line.
#include <algorithm>

#include "host/text.hpp"
#include "pkg/pkg.hpp"

namespace zyl::pkg {

// Reads a manifest in one pass, collecting diagnostics beside the result instead of stopping at
// the first. `parse` handles `zyl` lines on their own, then checks names and key-value pairs the
// same way for `package` and `dep` lines before filling the `Manifest` or adding a `Dep`. A `caps`
// value is read twice: `caps` validates it and reduces it to the capabilities listed here, while
// `cap_entries` keeps the entries with their scopes.
const std::vector<std::string>& CAPS() {
    static const std::vector<std::string> t = {"fs", "env", "proc", "clock", "random", "net", "net.serve", "ui", "app"};
    return t;
}

// Names that may carry `=SCOPE`. `fs.read` and `fs.write` appear here but not in `CAPS`, because
// `caps` folds them into `fs`.
const std::vector<std::string>& SCOPED() {
    static const std::vector<std::string> t = {"fs", "fs.read", "fs.write", "net", "net.serve", "proc", "env"};
    return t;
}

syntax::Diag diag(const std::string& rule, ast::Pos pos, const std::string& message, const std::string& help) {
    return syntax::Diag{rule, pos, message, false, help, "", {}};
}

// ASCII only, and no leading digit: `_x1` is a name, `9p` and `Json` are not.
bool is_name(const std::string& s) {
    if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == '_')) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

namespace {

bool has(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

void add_once(std::vector<std::string>& v, const std::string& x) {
    if (!has(v, x)) v.push_back(x);
}

const std::string& code_of(Rule r) { return rules::code(r); }

ast::Pos at(const Word& w) { return ast::Pos{w.line, w.col}; }

// `pos` is the place of the key, so a complaint about a value points at its key.
struct Pair {
    std::string key;
    std::string value;
    ast::Pos pos;
};

// The pointer leads into `ps` and holds only while that vector is unchanged; `parse` looks keys up
// after the list is complete.
const Pair* find(const std::vector<Pair>& ps, const std::string& key) {
    for (const Pair& p : ps)
        if (p.key == key) return &p;
    return nullptr;
}

}  // namespace

// Returns a sorted list without duplicates. `fs.read=/d,net.serve` gives `fs`, `net` and
// `net.serve`. An entry that isn't valid is reported and left out, and the others still count.
std::vector<std::string> caps(const std::string& value, ast::Pos pos, std::vector<syntax::Diag>& diags) {
    std::vector<std::string> out;
    // `none` has this meaning just as the whole value; inside a list it is reported as an unknown
    // capability.
    if (value == "none") return out;
    for (const std::string& entry : text::split(value, ",")) {
        std::string name = entry, scope;
        bool scoped = false;
        // The first `=` splits, so a scope may hold further ones: `env=A=B` has the scope `A=B`.
        size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            name = entry.substr(0, eq);
            scope = entry.substr(eq + 1);
            scoped = true;
            if (scope.empty()) {
                diags.push_back(diag(code_of(Rule::eff_allow_2), pos, "`" + entry + "` has no scope after `=`",
                                     "write `" + name + "=SCOPE`, or `" + name + "` for no limit"));
                continue;
            }
            // This also turns away `all=SCOPE`, since `all` isn't in the list.
            if (!has(SCOPED(), name)) {
                diags.push_back(diag(code_of(Rule::eff_allow_2), pos, "`" + name + "` takes no scope",
                                     "scopes go on " + text::join(SCOPED(), ", ") + "; write `" + name + "` alone"));
                continue;
            }
        }
        std::string family = name == "fs.read" || name == "fs.write" ? "fs" : name;
        if (name == "all" && !scoped) {
            for (const std::string& c : CAPS()) add_once(out, c);
        } else if (has(CAPS(), family)) {
            add_once(out, family);
            // Serving implies plain network use, so the one entry adds both.
            if (name == "net.serve") add_once(out, "net");
        } else {
            diags.push_back(diag(code_of(Rule::eff_cap_2), pos, "`" + name + "` is not a capability",
                                 "`caps` takes a comma-separated list of " + text::join(CAPS(), ", ") +
                                     ", `fs.read` or `fs.write`, each with an optional `=SCOPE`, or `all` or `none`"));
        }
    }
    text::sort(out);
    return out;
}

// Keeps what `caps` loses: `fs.read=/d` stays whole here but becomes `fs` there. Nothing is
// reported, because `parse` runs `caps` on the same value first; unknown entries are kept, and
// `net.serve` doesn't add `net`.
std::vector<std::string> cap_entries(const std::string& value) {
    std::vector<std::string> out;
    if (value == "none") return out;
    for (const std::string& entry : text::split(value, ",")) {
        if (entry == "all") {
            for (const std::string& c : CAPS()) add_once(out, c);
        } else if (!entry.empty()) {
            add_once(out, entry);
        }
    }
    text::sort(out);
    return out;
}

std::pair<Manifest, std::vector<syntax::Diag>> parse(const std::string& text) {
    Manifest m;
    std::vector<syntax::Diag> ds;
    const std::string LANG = lang_version();
    bool package_taken = false;  // a package line, or the stand-in of a missing one
    bool named_package = false;
    std::vector<std::string> dep_names;
    std::vector<std::string> ls = text::lines(text);
    for (size_t k = 0; k < ls.size(); k++) {
        std::vector<Word> ws = words(ls[k], int64_t(k) + 1, ds);
        if (ws.empty()) continue;
        const std::string& kw = ws[0].text;
        if (kw == "zyl") {
            // The position is set just by a line of valid form. After `zyl x` a later `zyl 0.1` is
            // still accepted, which agrees with `accepted_version`; after a valid line, further
            // ones are reported and ignored.
            if (m.version_pos.line != 0) {
                ds.push_back(diag(code_of(Rule::mod_pkg_10), at(ws[0]), "an `zyl.pkg` has one `zyl` line", ""));
            } else if (ws.size() != 2) {
                ds.push_back(diag(code_of(Rule::mod_pkg_10), at(ws[0]), "`zyl` needs one version", "write `zyl " + LANG + "`"));
            } else if (auto v = version_parts(ws[1].text)) {
                // Stored before the range check, so a version that is too new is reported and
                // still recorded.
                m.version = ws[1].text;
                m.version_pos = at(ws[1]);
                if (v->first > 0 || (v->first == 0 && v->second > 2))
                    ds.push_back(diag(code_of(Rule::mod_pkg_11), at(ws[1]),
                                      "this package needs language version " + ws[1].text +
                                          ", and this compiler implements " + LANG,
                                      "update the toolchain, or lower the line to `zyl " + LANG + "`"));
            } else {
                ds.push_back(diag(code_of(Rule::mod_pkg_10), at(ws[1]), "`" + ws[1].text + "` is not a language version",
                                  "write `zyl MAJOR.MINOR`, such as `zyl " + LANG + "`"));
            }
            continue;
        }
        if (!package_taken && kw != "package") {
            ds.push_back(diag(code_of(Rule::mod_pkg_2), at(ws[0]), "an `zyl.pkg` starts with `package NAME`",
                              "add a first line such as `package app`"));
            package_taken = true;
            m.package = "";
            m.pos = at(ws[0]);
        }
        std::vector<std::string> allowed;
        if (kw == "package") {
            allowed = {"caps", "unsafe"};
        } else if (kw == "dep") {
            allowed = {"path", "git", "rev", "tag", "caps", "unsafe"};
        } else {
            ds.push_back(diag(code_of(Rule::mod_pkg_2), at(ws[0]), "`" + kw + "` is not a manifest line",
                              "a line is `package NAME ...` or `dep NAME ...`"));
            continue;
        }
        if (ws.size() < 2) {
            ds.push_back(diag(code_of(Rule::mod_pkg_2), at(ws[0]), "`" + kw + "` needs a name", "write `" + kw + " NAME ...`"));
            continue;
        }
        const Word& name = ws[1];
        // A bad name is reported without leaving the line, so problems in its keys show up in the
        // same run.
        if (!is_name(name.text))
            ds.push_back(diag(code_of(Rule::mod_pkg_2), at(name), "`" + name.text + "` is not a package name",
                              "a package name is lowercase letters, digits and `_`, like a module directory"));
        std::vector<Pair> pairs;
        // Keys and values alternate from the third word. An unknown key skips its value with it:
        // in `dep a pth x tag v1`, `pth x` is reported and `tag v1` is still read.
        for (size_t i = 2; i < ws.size(); i += 2) {
            const Word& key = ws[i];
            if (i + 1 >= ws.size()) {
                ds.push_back(diag(code_of(Rule::mod_pkg_2), at(key), "`" + key.text + "` needs a value",
                                  "write `" + key.text + " VALUE`"));
                break;
            }
            if (!has(allowed, key.text)) {
                ds.push_back(diag(code_of(Rule::mod_pkg_2), at(key), "`" + key.text + "` is not a key of a `" + kw + "` line",
                                  "the keys are " + text::join(allowed, ", ")));
                continue;
            }
            // The later value wins: `caps fs caps net` is reported and leaves `net`, at the
            // position of the second key.
            auto old = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.key == key.text; });
            if (old != pairs.end()) {
                ds.push_back(diag(code_of(Rule::mod_pkg_2), at(key), "`" + key.text + "` is given twice on this line", ""));
                pairs.erase(old);
            }
            pairs.push_back(Pair{key.text, ws[i + 1].text, at(key)});
        }
        // `driver` includes `allow`. A missing or unknown setting leaves both false.
        bool allow_unsafe = false, allow_driver = false;
        if (const Pair* u = find(pairs, "unsafe")) {
            if (u->value == "allow") {
                allow_unsafe = true;
            } else if (u->value == "driver") {
                allow_unsafe = allow_driver = true;
            } else {
                ds.push_back(diag(code_of(Rule::unsafe_block_3), u->pos, "`unsafe " + u->value + "` is not an unsafe setting",
                                  "write `unsafe allow` to let this package contain `unsafe` code, or `unsafe driver` "
                                  "to let it reach hardware as well"));
            }
        }
        // Unset means no `caps` key, an empty list means `caps none`. On a `package` line the
        // difference matters: `visit` records a grant just when the list is set.
        std::optional<std::vector<std::string>> line_caps;
        std::vector<std::string> entries;
        if (const Pair* c = find(pairs, "caps")) {
            line_caps = caps(c->value, c->pos, ds);
            entries = cap_entries(c->value);
        }
        if (kw == "package") {
            // Tested after the keys, so mistakes on a repeated `package` line are reported too,
            // though its values are dropped.
            if (named_package) {
                ds.push_back(diag(code_of(Rule::mod_pkg_2), at(ws[0]), "an `zyl.pkg` has one `package` line", ""));
                continue;
            }
            package_taken = true;
            // `package ""` doesn't count as named, so a later `package` line can still replace it.
            named_package = !name.text.empty();
            m.package = name.text;
            m.pos = at(name);
            m.caps = line_caps;
            m.entries = entries;
            m.allow_unsafe = allow_unsafe;
            m.allow_driver = allow_driver;
            continue;
        }
        // The first declaration of a name stays and the repeated line adds nothing. `std` is
        // refused even when it appears once.
        if (has(dep_names, name.text) || name.text == "std") {
            ds.push_back(diag(code_of(Rule::mod_pkg_4), at(name),
                              name.text == "std" ? "`std` is the standard library, not a package name"
                                                 : "`" + name.text + "` is declared twice",
                              "give each dependency its own name"));
            continue;
        }
        // The name is claimed before the source is checked, so a second line for it is a duplicate
        // even if this one has no usable source. Such a `Dep` still joins `m.deps`, with `path`
        // and `source` unset, and `visit` passes over it.
        dep_names.push_back(name.text);
        Dep d;
        d.name = name.text;
        d.pos = at(name);
        const Pair *path = find(pairs, "path"), *git = find(pairs, "git"), *rev = find(pairs, "rev"),
                   *tag = find(pairs, "tag");
        if (path && git) {
            ds.push_back(diag(code_of(Rule::mod_pkg_3), git->pos, "a dependency has either `path` or `git`, not both", ""));
        } else if (path) {
            d.path = path->value;
            // A pin beside `path` is reported, but the path itself stays in use.
            for (const Pair* pin : {rev, tag})
                if (pin)
                    ds.push_back(diag(code_of(Rule::mod_pkg_6), pin->pos,
                                      "`" + pin->key + "` pins a `git` dependency, not a `path` one", ""));
        } else if (git) {
            // True when exactly one pin is given. `git U tag v1` becomes `Source{U, "tag", "v1"}`,
            // so the key tells later code which kind of pin it holds; with both or neither,
            // `source` stays unset.
            if ((rev != nullptr) != (tag != nullptr)) {
                const Pair* pin = rev ? rev : tag;
                d.source = Source{git->value, pin->key, pin->value};
            } else {
                ds.push_back(diag(code_of(Rule::mod_pkg_6), git->pos, "a `git` dependency needs exactly one of `rev` and `tag`",
                                  "pin it with `rev COMMIT` or `tag TAG`"));
            }
        } else {
            ds.push_back(diag(code_of(Rule::mod_pkg_3), at(name), "dependency `" + name.text + "` has no `path` or `git`",
                              "write `dep " + name.text + " path DIR`"));
        }
        // Without `caps` a dependency gets an empty list, the same as `caps none`; unlike on a
        // `package` line, the two cases aren't kept apart.
        d.caps = line_caps.value_or(std::vector<std::string>{});
        d.entries = entries;
        d.allow_unsafe = allow_unsafe;
        d.allow_driver = allow_driver;
        m.deps.push_back(d);
    }
    if (!package_taken)
        ds.push_back(diag(code_of(Rule::mod_pkg_2), ast::Pos{1, 1}, "an `zyl.pkg` starts with `package NAME`",
                          "add a first line such as `package app`"));
    return {m, ds};
}

}  // namespace zyl::pkg

// `zyl pkg update [NAME...]`: the git dependencies settled again, the lock
// file rewritten and the commit of each printed.
#include <algorithm>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "pkg/graph.hpp"
#include "pkg/update.hpp"

namespace zyl::pkg {

// Writes nothing itself: the lock file is written by `read_with`, which `command` calls first with
// `write_lock` set. An unknown name adds a problem but doesn't cut the lines short, so the caller
// gets both.
std::pair<std::vector<std::string>, std::vector<syntax::Diag>> update(const Packages& k,
                                                                      const std::vector<std::string>& names) {
    std::vector<syntax::Diag> problems;
    if (k.manifests.empty()) {
        problems.push_back(diag(rules::code(Rule::mod_pkg_9), ast::Pos{1, 1},
                                "there is no `zyl.pkg` in the current directory", "run `zyl pkg update` in a package root"));
        return {{}, problems};
    }
    std::vector<Locked> fresh = k.fresh();
    // The names are only checked here. They don't filter the result: each entry of `fresh` gets
    // its line, whichever names were given.
    for (const std::string& n : names) {
        bool found = std::any_of(fresh.begin(), fresh.end(), [&](const Locked& l) { return l.name == n; });
        if (!found)
            problems.push_back(diag(rules::code(Rule::mod_pkg_9), ast::Pos{1, 1},
                                    "no `zyl.pkg` of this program has a git dependency `" + n + "`",
                                    "name a `dep NAME git ...` line of `zyl.pkg` or of a dependency's"));
    }
    // Stable, so that entries of the same name keep the order `fresh()` gave them.
    std::stable_sort(fresh.begin(), fresh.end(), [](const Locked& a, const Locked& b) { return a.name < b.name; });
    std::vector<std::string> lines;
    for (const Locked& l : fresh) lines.push_back("locked " + l.name + " " + l.commit);
    return {lines, problems};
}

int command(const std::vector<std::string>& words) {
    if (words.empty() || words[0] != "update") {
        io::eprint("usage: zyl pkg update [NAME...]");
        return 2;
    }
    std::vector<std::string> names(words.begin() + 1, words.end());
    // Only `offline` is taken over from the process-wide options. With `update` alone, `names` and
    // so `refresh` are empty.
    Options o;
    o.write_lock = true;
    o.frozen = false;
    o.offline = options().offline;
    o.refresh = names;
    Packages k = read_with(".", o);
    auto [lines, problems] = update(k, names);
    std::vector<std::string> errors;
    for (const Member& m : k.manifests)
        for (const syntax::Diag& d : m.diags)
            errors.push_back(m.path + ":" + std::to_string(d.pos.line) + ": error[" + d.rule + "]: " + d.message);
    // These carry the position 1:1 only as a filler, so they are printed without a path or a line.
    for (const syntax::Diag& d : problems) errors.push_back("error[" + d.rule + "]: " + d.message);
    // One error is enough to hold back all the `locked` lines: standard output has either the full
    // list or nothing.
    if (!errors.empty()) {
        io::eprint(text::join(errors, "\n"));
        return 2;
    }
    for (const std::string& l : lines) io::print(l);
    return 0;
}

}  // namespace zyl::pkg

// Reading the package graph depth-first in `dep` line order, settling git
// dependencies through the lock and the cache, and the lock's write-back.
#include "pkg/graph.hpp"

#include <algorithm>

#include "ast/lines.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "pkg/fetch.hpp"

namespace zyl::pkg {

// Builds one `Packages` from a root directory: `read_with` reads the lock, runs `Visit` over the
// manifests, checks names against module directories and settles the lock last, because the walk
// fills `lock.fresh` and may set `no_write`. A manifest is known by its index in `manifests`, and
// a problem goes to the manifest whose `dep` line caused it. `finish` later turns those per-file
// line numbers into program-wide ones.
ZYL_COPY_MEMBERS_DEFS(Packages)

namespace {

const std::string& R(Rule r) { return rules::code(r); }

struct Visit {
    Packages& k;
    // The packages open from the root down to the current one. The canonical path is what gets
    // compared; the other is what messages show.
    std::vector<std::pair<std::string, std::string>> stack;  // (canonical, as formed)
    // Where a name was first declared, set together with `k.roots`; later `dep` lines for the same
    // name don't change it.
    OrderedMap<std::string, Seen> declared;

    void visit(const std::string& name, const std::string& dir, const std::optional<Seen>& from);
    std::optional<std::string> git_dir(size_t me, const Dep& d);
};

// Finds the directory of a git dependency, or nothing when the line has no source or the
// dependency is refused; a refusal adds its diagnostic here, so the caller just skips the line.
std::optional<std::string> Visit::git_dir(size_t me, const Dep& d) {
    if (!d.source) return std::nullopt;
    // The same name and source met again reuses the commit settled earlier in this run, so two
    // packages can't end up with different commits of one tag.
    for (const Locked& f : k.lock.fresh)
        if (f.name == d.name && f.source == *d.source) return path::join(cache_dir(), d.name + "-" + f.commit);
    auto commit = locked_commit(k.lock, d.name, *d.source, k.opts.refresh);
    if (!commit && k.opts.frozen) {
        k.manifests[me].diags.push_back(
            diag(R(Rule::mod_pkg_8), d.pos,
                 "`zyl.lock` is stale: it doesn't lock dependency `" + d.name + "` as this line names it",
                 "run `zyl pkg update " + d.name + "` and commit `zyl.lock`, or run without `--deterministic`"));
        // `fresh` now lacks this dependency, so the lock must not be written from it.
        k.lock.no_write = true;
        k.lock_stale = true;
        return std::nullopt;
    }
    Fetched got = fetch(d.name, *d.source, commit, k.opts.offline);
    if (!got.msg.empty()) {
        k.manifests[me].diags.push_back(diag(R(Rule::mod_pkg_7), d.pos, got.msg, got.help));
        k.lock.no_write = true;
        return std::nullopt;
    }
    // The resolved commit is recorded, not the tag or revision the line asked for, and just after
    // a successful fetch.
    k.lock.fresh.push_back(Locked{d.name, *d.source, got.commit});
    return got.dir;
}

void Visit::visit(const std::string& name, const std::string& dir, const std::optional<Seen>& from) {
    // Set before the manifest is read, so a package without one still has an empty entry and the
    // lookup in the loop below finds something.
    k.deps.set(name, {});
    std::string file = path::join(dir, "zyl.pkg");
    auto text = fs::read_text(file);
    if (!text) return;
    auto [m, ds] = parse(*text);
    // An index and not a reference: nested visits append to `k.manifests`, which may move its
    // elements.
    size_t me = k.manifests.size();
    Member mem;
    mem.package = name;
    mem.path = file;
    mem.text = *text;
    mem.diags = ds;
    if (m.allow_unsafe) mem.unsafe_ok.push_back(name);
    if (m.allow_driver) mem.driver_ok.push_back(name);
    k.manifests.push_back(mem);
    // The package name is empty when `parse` stood in for a missing `package` line; there is then
    // no name to compare and no grant to record.
    if (m.package && !m.package->empty()) {
        if (from && *m.package != name)
            k.manifests[from->manifest].diags.push_back(
                diag(R(Rule::mod_pkg_4), from->pos,
                     "the package in `" + dir + "` is named `" + *m.package + "`, not `" + name + "`",
                     "declare it as `dep " + *m.package + "`; `use " + *m.package + " as " + name +
                         "` renames it in one file"));
        // The grant goes under the name the dependent uses, even if the manifest names itself
        // otherwise. The last field is true for a `package` line and false for a `dep` line.
        if (m.caps) k.manifests[me].grants.push_back(ast::Grant{name, *m.caps, m.entries, m.pos, true});
    }
    for (const Dep& d : m.deps) {
        std::string ddir;
        if (d.path) {
            ddir = text::starts_with(*d.path, "/") ? *d.path : path::join(dir, *d.path);
        } else if (d.source) {
            auto g = git_dir(me, d);
            if (!g || g->empty()) continue;
            ddir = *g;
        } else {
            // Neither `path` nor a usable source: `parse` has already reported this line.
            continue;
        }
        if (!fs::list_dir(ddir)) {
            k.manifests[me].diags.push_back(diag(R(Rule::mod_pkg_3), d.pos, "there is no directory `" + ddir + "`",
                                                 "a `path` is relative to the directory that holds this `zyl.pkg`"));
            continue;
        }
        std::string canon = canonical(ddir);
        // This must come before the `k.roots` check, which would quietly accept a package still
        // being visited as one already read. With root, a and b on the stack and b depending on a,
        // the message lists a, b, a.
        auto at = std::find_if(stack.begin(), stack.end(), [&](const auto& p) { return p.first == canon; });
        if (at != stack.end()) {
            std::vector<std::string> cycle;
            for (auto it = at; it != stack.end(); ++it) cycle.push_back(it->second);
            cycle.push_back(ddir);
            k.manifests[me].diags.push_back(diag(R(Rule::mod_pkg_5), d.pos,
                                                 "package dependencies form a cycle: " + text::join(cycle, " -> "),
                                                 "move what the packages share into a package that both depend on"));
            continue;
        }
        k.deps.find(name)->push_back(d.name);
        if (d.allow_unsafe) k.manifests[me].unsafe_ok.push_back(d.name);
        if (d.allow_driver) k.manifests[me].driver_ok.push_back(d.name);
        k.manifests[me].grants.push_back(ast::Grant{d.name, d.caps, d.entries, d.pos, false});
        // First come, first kept. If a and b both depend on c in one directory, c is visited once
        // and the second line adds just its edge, permissions and grant; another directory under
        // that name is an error.
        if (k.roots.has(d.name)) {
            std::string first = k.roots.get_or(d.name, "");
            if (canonical(first) != canon)
                k.manifests[me].diags.push_back(
                    diag(R(Rule::mod_pkg_4), d.pos,
                         "two packages are named `" + d.name + "`: `" + first + "` and `" + ddir + "`",
                         "the packages of one program need different names"));
            continue;
        }
        k.roots.set(d.name, ddir);
        Seen s{me, d.pos};
        declared.set(d.name, s);
        stack.push_back({canon, ddir});
        visit(d.name, ddir, s);
        stack.pop_back();
    }
}

// Diagnostics here go to the root's manifest, so nothing is done without one. A frozen run
// compares and reports but doesn't save.
void settle_lock(Packages& k) {
    if (k.manifests.empty() || !k.manifests[0].package.empty()) return;
    std::vector<syntax::Diag>& ds = k.manifests[0].diags;
    if (k.opts.frozen) {
        std::vector<std::string> stale = stale_names(k.lock);
        if (!stale.empty()) {
            std::vector<std::string> quoted;
            for (const std::string& n : stale) quoted.push_back("`" + n + "`");
            ds.push_back(diag(R(Rule::mod_pkg_8), ast::Pos{1, 1},
                              "`zyl.lock` is stale: it locks " + text::join(quoted, ", ") + ", which no `zyl.pkg` declares",
                              "run `zyl pkg update` and commit `zyl.lock`, or run without `--deterministic`"));
        }
        return;
    }
    // `refresh` is tested for being set, so an empty list, which means every dependency, counts
    // too.
    if (k.opts.write_lock || k.opts.refresh)
        if (auto problem = save_lock(k.lock)) ds.push_back(diag(R(Rule::mod_pkg_8), ast::Pos{1, 1}, *problem, ""));
}

}  // namespace

// Works on the text alone: symbolic links aren't resolved, and `..` at the top is dropped. With
// `/w` as the current directory, `a/../b/./c` becomes `/w/b/c`.
std::string canonical(const std::string& p) {
    std::string full = text::starts_with(p, "/") ? p : path::join(env::cwd(), p);
    std::vector<std::string> out;
    for (const std::string& seg : text::split(full, "/")) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(seg);
    }
    return "/" + text::join(out, "/");
}

Packages read_with(const std::string& dir, const Options& opts) {
    Packages k;
    k.roots.set("", dir);
    k.lock = read_lock(dir);
    k.opts = opts;
    // The root starts on the stack, so a dependency that leads back to it is reported as a cycle.
    Visit v{k, {{canonical(dir), dir}}, {}};
    v.visit("", dir, std::nullopt);
    // A dependency named like a module directory of the root.
    std::vector<std::pair<int64_t, std::string>> order;
    for (const auto& [name, seen] : v.declared) order.push_back({int64_t(seen.manifest) * 1073741824 + seen.pos.line, name});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<size_t, syntax::Diag>> clashes;
    for (const auto& [key, name] : order) {
        std::string joined = path::join(dir, name);
        if (!fs::list_dir(joined)) continue;
        const Seen& s = *v.declared.find(name);
        clashes.push_back({s.manifest, diag(R(Rule::mod_pkg_4), s.pos,
                                            "package `" + name + "` has the same name as the module directory `" + joined + "`",
                                            "rename the directory, or the dependency on this line and in its own `zyl.pkg`")});
    }
    for (auto& [m, d] : clashes) k.manifests[m].diags.push_back(d);
    settle_lock(k);
    return k;
}

Packages read_dir(const std::string& dir) { return read_with(dir, options()); }

// `json.parse` belongs to `json` if that is a known package; otherwise the answer is "", the root.
std::string Packages::package_of(const std::string& module) const {
    std::string first = text::split(module, ".")[0];
    return !first.empty() && roots.has(first) ? first : "";
}

void Packages::finish(ast::Program& program, std::vector<syntax::Diag>& diags, std::vector<std::string>& texts) const {
    for (const Member& m : manifests) {
        int64_t base = int64_t(program.files.size()) * ast::FILE_LINES;
        for (syntax::Diag d : m.diags) {
            d.pos.line = int32_t(d.pos.line + base);
            diags.push_back(d);
        }
        for (ast::Grant g : m.grants) {
            g.pos.line = int32_t(g.pos.line + base);
            program.grants.push_back(g);
        }
        // The list is created even if no package permits unsafe code, which keeps "none allowed"
        // apart from "not set".
        if (!program.unsafe_allowed) program.unsafe_allowed = std::vector<std::string>{};
        program.unsafe_allowed->insert(program.unsafe_allowed->end(), m.unsafe_ok.begin(), m.unsafe_ok.end());
        program.driver_allowed.insert(program.driver_allowed.end(), m.driver_ok.begin(), m.driver_ok.end());
        program.files.push_back(ast::SourceFile{m.path, m.package, base});
        texts.push_back(m.text);
    }
}

}  // namespace zyl::pkg

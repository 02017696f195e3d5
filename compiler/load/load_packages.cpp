/*
 * Resolves a dotted `use` path to a module name and a directory: a first segment that is a
 * dependency of the importing package leads to that package's root, and any other path stays
 * inside the importing package.
 */
#include "load/load_packages.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::load {

Packages read_packages(const std::string& root) { return pkg::read_dir(root); }

static bool lists(const std::vector<std::string>* xs, const std::string& s) {
    if (!xs) return false;
    for (auto& x : *xs)
        if (x == s) return true;
    return false;
}

Target target(const Packages& k, const std::string& importing, const std::vector<std::string>& parts) {
    Target t;
    std::string pkg = k.package_of(importing);
    std::string head = parts.empty() ? "" : parts[0];
    std::string joined = text::join(parts, ".");
    if (lists(k.deps.find(pkg), head) && k.roots.has(head)) {
        // With `geo` rooted at `libs/geo`, `geo.shape` keeps its full name as the module, but the
        // directory adds only `shape` to the root.
        t.module = joined;
        t.dir = *k.roots.find(head);
        for (size_t i = 1; i < parts.size(); ++i) t.dir = path::join(t.dir, parts[i]);
        t.dir = path::tidy(t.dir);
        return t;
    }
    t.dir = k.roots.get_or(pkg, "");
    for (auto& p : parts) t.dir = path::join(t.dir, p);
    // `./geo` of a program named `main.zyl`: files are named as the user
    // standing here would name them.
    t.dir = path::tidy(t.dir);
    t.module = pkg.empty() ? joined : pkg + "." + joined;
    // Only a mark for the caller: module and directory are filled in as for a local path.
    t.not_dep = head != pkg && k.roots.has(head);
    return t;
}

void finish(const Packages& k, ast::Program& program, std::vector<syntax::Diag>& diags, std::vector<std::string>& texts) {
    k.finish(program, diags, texts);
}

}  // namespace zyl::load

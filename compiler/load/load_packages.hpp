#pragma once
// The least of the package set that loading needs: a program without a
// manifest is its own root package under the empty name.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "syntax/diag.hpp"

namespace zyl::load {

struct Packages {
    OrderedMap<std::string, std::string> roots;  // package name -> root directory; root package under ""
    OrderedMap<std::string, std::vector<std::string>> deps;
    bool lock_stale = false;  // set when a dependency the lock file does not lock was refused
};

// Where a `use` path leads from an importing module.
struct Target {
    std::string module;
    std::string dir;
    bool not_dep = false;  // the head names a known package that is no dependency
};

Packages read_packages(const std::string& root);
Target target(const Packages& k, const std::string& importing, const std::vector<std::string>& parts);
// Adds what the manifests contribute to a loaded program; nothing without one.
void finish(const Packages& k, ast::Program& program, std::vector<syntax::Diag>& diags,
            std::vector<std::string>& texts);

}  // namespace zyl::load

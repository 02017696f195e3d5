#pragma once
// The package set as loading sees it: the graph of the program's manifests
// (a program without one is its own root package under the empty name) and
// where a `use` path leads.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "pkg/graph.hpp"
#include "syntax/diag.hpp"

namespace zyl::load {

using Packages = pkg::Packages;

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

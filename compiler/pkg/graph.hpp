#pragma once
// The package graph of a program: the root package and every package its
// `dep` lines reach, where the module of a `use` path lives, and what the
// manifests add to a loaded program. Reading it never fails: problems are
// diagnostics of the manifest whose line caused them.
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "pkg/lock.hpp"
#include "syntax/diag.hpp"
#include "host/members.hpp"

namespace zyl::pkg {

struct Member {
    std::string package;  // "" for the root
    std::string path;     // the package directory joined with "zyl.pkg"
    std::string text;
    std::vector<syntax::Diag> diags;
    std::vector<ast::Grant> grants;
    std::vector<std::string> unsafe_ok;
    std::vector<std::string> driver_ok;
};

struct Seen {
    size_t manifest = 0;
    ast::Pos pos;
};

struct Packages {
    OrderedMap<std::string, std::string> roots;  // package name -> directory; the root under ""
    OrderedMap<std::string, std::vector<std::string>> deps;
    std::vector<Member> manifests;
    Lock lock;
    Options opts;
    // A dependency was refused because the frozen lock doesn't hold it: its
    // uses are not reported again as missing modules.
    bool lock_stale = false;

    ZYL_COPY_MEMBERS(Packages)
    std::string package_of(const std::string& module) const;
    // Appends the manifests as files of the program, with their
    // diagnostics, grants and permissions.
    void finish(ast::Program& program, std::vector<syntax::Diag>& diags, std::vector<std::string>& texts) const;
    std::vector<Locked> fresh() const { return lock.fresh; }
};

std::string canonical(const std::string& path);
Packages read_with(const std::string& dir, const Options& opts);
Packages read_dir(const std::string& dir);

}  // namespace zyl::pkg

#pragma once
// The error topics' state of one round: contracts and their clauses, the
// errors inferred so far, error tags and the holes that ask what fits (errors/).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/members.hpp"
#include "host/omap.hpp"
#include "ast/program.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

// A source name and the variable bound to it (empty when unbound): the
// values a contract report lists.
struct NameKey {
    std::string name;
    std::string key;
};

// Contract clauses a method inherits from the trait method it implements,
// and those of the function being lowered.
struct Inherited {
    OrderedMap<std::string, ast::FnDecl> decls;
    OrderedMap<std::string, std::string> labels;
    OrderedMap<std::string, int64_t> files;
    std::optional<ast::FnDecl> cur;
    size_t count = 0;
    std::string label;
    int64_t file = 0;
    // The round's sources, for traits declared in another module.
    const std::vector<Source>* srcs = nullptr;
};

struct ErrorsState {
    // Contracts (errors/contract.cpp).
    Inherited inherited;
    bool unchecked = false;
    std::vector<ast::Contract> ens;
    std::string ens_label;
    std::vector<NameKey> ens_vars;
    size_t ens_nargs = 0;
    std::string inv_key;
    // Snapshots of unique values taken by `old(..)`, dropped at each return.
    std::vector<std::pair<std::string, Ty>> old_drops;
    OrderedMap<std::string, Ty> infer_errs;  // functions with inferred errors: the type seen so far
    std::map<int64_t, std::string> err_tags;  // type tag to the error type key
    // Holes (errors/hole.cpp): the positions of the holes that ask what fits,
    // as "file:line:col".
    OrderedSet ask_keys;

    ZYL_COPY_MEMBERS(ErrorsState)
};

}  // namespace zyl::mir

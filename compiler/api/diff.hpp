#pragma once
// The API diff and the revision trees it and the query commands compare
// against.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/api.hpp"
#include "host/result.hpp"

namespace zyl::api {

// One public declaration as the diff compares it.
struct Decl {
    std::string id;
    std::string kind;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct DiffError {
    std::string message;
};

struct RevisionTree {
    std::string target;  // the path to load
    std::string tmp;     // the scratch folder to drop afterwards
};

const std::vector<std::string>& DIFF_KEYS();
std::string lookup_text(const Decl& d, const std::string& key);
std::set<std::string> set_of(const std::string& text);
bool subset_of(const std::set<std::string>& a, const std::set<std::string>& b);
bool adds_defaulted_params(const std::string& old_sig, const std::string& new_sig);
void flatten(const ast::Program& prog, const Item& item, bool inherit, std::vector<std::pair<bool, Decl>>& out);
std::vector<Decl> public_decls(const ast::Program& prog, const Facts& facts, bool whole);
Result<std::vector<Decl>, DiffError> load_side(const std::string& path, const std::string& std_dir, bool show_gaps);
std::pair<std::string, int64_t> render_diff(const std::string& old_label, const std::string& new_label,
                                            const std::vector<Decl>& olds, const std::vector<Decl>& news, bool json,
                                            int64_t budget);
std::string breaking_json(const std::vector<std::string>& reasons);
int64_t estimate_tokens(const std::string& s);

// The old and new paths of a comparison and the scratch folder the old one
// lives in (empty for two paths).
struct Sides {
    std::string old_path, new_path, scratch;
};
// Two paths, or one path and a revision; none after an error was printed.
// A revision that can't be made is reported with `rule_note` after it.
std::optional<Sides> two_sides(const std::optional<std::string>& rev, const std::vector<std::string>& paths,
                               const char* usage, const char* rule_note);

Result<RevisionTree, DiffError> at_revision(const std::string& rev, const std::string& path);
void drop_revision_tree(const std::string& path);
void scrap_tree(const std::string& dir, const std::set<std::string>& files);
void remove_quietly(const std::string& path);

}  // namespace zyl::api

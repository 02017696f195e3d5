#pragma once
// The records that `match` and its pattern checks share: the names a
// pattern binds, the flat coverage of the arms so far, and the pattern
// shapes of the usefulness test.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ast/pattern.hpp"
#include "ast/pos.hpp"
#include "ast/expr.hpp"
#include "check/diag.hpp"
#include "check/ty.hpp"

namespace zyl::check {

struct Checker;

// One name bound by a pattern; "_" for a field that is ignored.
struct Binding {
    std::string name;
    ast::Pos pos;
    Ty ty;
};

// The coverage of one `match` on the flat route, updated arm by arm.
struct Cov {
    std::vector<bool> variants;  // one per variant of the scrutinee's enum
    std::unordered_set<std::string> literals;  // the keys of the literal values covered
    std::vector<std::pair<int64_t, int64_t>> spans;  // the integers covered, each span with both ends in it
    bool wildcard = false;
};

// A pattern shape: `Con` has a key and argument shapes, `Or` alternatives.
struct NCov {
    enum class Kind : uint8_t { Wild = 0, Con = 1, Or = 2 };
    Kind kind = Kind::Wild;
    std::string key;
    std::vector<NCov> args;  // the arguments of a `Con`, the alternatives of an `Or`

    static NCov wild() { return NCov{}; }
    static NCov con(std::string key, std::vector<NCov> args = {}) {
        return NCov{Kind::Con, std::move(key), std::move(args)};
    }
    static NCov alts(std::vector<NCov> alts) { return NCov{Kind::Or, "", std::move(alts)}; }
};
using NRow = std::vector<NCov>;

// The state of one `match` on the nested route.
struct NestState {
    std::vector<NRow> rows;
    std::vector<bool> named;  // per variant of the scrutinee's enum
    bool failed = false;
};

// The parts a variant or struct pattern writes in its parentheses: labels
// with sub-patterns, bare names, or positional sub-patterns.
struct SubPats {
    const std::vector<std::string>* labels = nullptr;
    const std::vector<ast::Ident>* given = nullptr;
    const std::vector<ast::Pattern>* fields = nullptr;
};

ast::Pos pattern_pos(const ast::Pattern& p);
// The coverage of a `match` on an error union: members matched whole, and
// the variants of enum members.
struct UnionState {
    std::vector<bool> whole;
    std::vector<Cov> parts;
};

// The fix that appends an arm per missing case after the last arm.
Diag with_missing_arms(const Checker& c, Diag d, const std::vector<ast::Arm>& arms,
                       const std::vector<std::string>& cases);
bool nests(const ast::Pattern& p);
bool irrefutable(const NCov& s);
std::vector<std::string> heads(const std::vector<NRow>& rows);
std::vector<NRow> spec_rows(const std::vector<NRow>& rows, const std::string& key, size_t arity);
std::vector<NRow> default_rows(const std::vector<NRow>& rows);
// Every name a pattern holds, each with type `Unknown`.
std::vector<Binding> tuple_pattern_names(const ast::Pattern& p);
bool literal_matchable(const Ty& t);
int64_t char_code(const std::string& s);
bool binds_any(const ast::OptBox<std::vector<ast::Ident>>& names);
// An alternative that binds names: told once per pattern, at its first
// name, and the names reach the arm untyped so its body raises no
// follow-up errors. `told` is the pattern's own.
void alt_binds(Checker& c, const std::vector<Binding>& bs, const std::string& help, bool& told, std::vector<Binding>& out);

struct LitRange {
    Ty ty;
    int64_t low = 0;
    int64_t high = 0;
};
std::optional<LitRange> literal_range(const ast::Literal& lo, const ast::Literal& hi);

}  // namespace zyl::check

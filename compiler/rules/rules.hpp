#pragma once
// The registry of diagnostic rules: the enum, the code texts and the fixed
// messages, all generated from the rows of rules.def.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zyl::rules {

enum class Rule : uint16_t {
#define RULE(id, code) id,
#include "rules/rules.def"
};

inline constexpr size_t RULE_COUNT = 0
#define RULE(id, code) +1
#include "rules/rules.def"
    ;

// The code a diagnostic carries, e.g. "type.coll.4".
const std::string& code(Rule r);
// The message of a rule whose row has one; asking for it of any other rule
// is an internal error.
const std::string& message(Rule r);
// The codes of a list of rules, in its order.
std::vector<std::string> codes(std::initializer_list<Rule> rs);

}  // namespace zyl::rules

namespace zyl {
// Call sites write `rules::code(Rule::type_coll_4)` from any module.
using rules::Rule;
}  // namespace zyl

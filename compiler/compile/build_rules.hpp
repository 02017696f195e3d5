#pragma once
// The rule codes that the build road prints, each named once.
#include <string>

#include "rules/rules.hpp"

namespace zyl::compile {

inline const std::string& RULE_BUILD_INTERNAL = rules::code(Rule::native_build_2);
inline const std::string& RULE_BUILD_IO = rules::code(Rule::native_build_3);
inline const std::string& RULE_BUILD_CACHE = rules::code(Rule::native_build_5);
inline const std::string& RULE_ATTACH_OFF = rules::code(Rule::attach_run_2);

}  // namespace zyl::compile

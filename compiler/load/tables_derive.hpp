#pragma once
// Loader tables of the derive road: the generators the compiler runs itself,
// and the names that pull the derive-related prelude sections in.
#include <string>
#include <vector>

namespace zyl::load {

const std::vector<std::string>& BUILTIN_GENERATORS();
const std::vector<std::string>& JSON_NAMES();
const std::vector<std::string>& JSONDERIVE_NAMES();
// The methods of the built-in types' JSON impls: `5.to_json()` and
// `int.from_json(j)` need the jsonderive section as the trait names do.
const std::vector<std::string>& JSONMETHOD_NAMES();
const std::vector<std::string>& ARGSDERIVE_NAMES();
const std::vector<std::string>& DERIVE_NAMES();

}  // namespace zyl::load

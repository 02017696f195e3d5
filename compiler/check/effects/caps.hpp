#pragma once
// The capability lists of the check command's `--deny` and `--allow`.
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::check {

const std::vector<std::string>& CAPABILITIES();

struct CapParse {
    std::vector<std::string> caps;
    std::string error;  // empty for a good list
};

CapParse parse_deny(const std::string& text);
// `caps` are the capabilities the allow list leaves denied.
CapParse parse_allow(const std::string& text);

// One grant entry with a file-system scope rooted at the directory.
std::vector<std::string> grant_rooted(const std::string& e, const std::string& root);
// The program's capability policy: its grant entries, each file-system scope
// rooted at the directory of the manifest that declared it, sorted and
// joined by ","; empty unless some package declares its own capabilities
// and some entry has a scope.
std::string grant_abs(const ast::Program& prog, const std::string& base);

}  // namespace zyl::check

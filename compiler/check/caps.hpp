#pragma once
// The capability lists of the check command's `--deny` and `--allow`.
#include <string>
#include <vector>

namespace zyl::check {

const std::vector<std::string>& CAPABILITIES();

struct CapParse {
    std::vector<std::string> caps;
    std::string error;  // empty for a good list
};

CapParse parse_deny(const std::string& text);
// `caps` are the capabilities the allow list leaves denied.
CapParse parse_allow(const std::string& text);

}  // namespace zyl::check

/*
 * Holds one compiled std::regex behind a pointer and runs each match, search and replace on it; a
 * malformed pattern throws std::regex_error from the constructor.
 */
#include "pattern.hpp"

#include <regex>

namespace zyl::test_support {

struct Pattern::Impl {
    std::regex re;
};

Pattern::Pattern(const std::string& pattern) : impl(new Impl{std::regex(pattern)}) {}

// Defaulted here, where Impl is complete: std::unique_ptr can't delete a type that is only
// declared, as in the header.
Pattern::~Pattern() = default;

bool Pattern::whole(const std::string& text) const { return std::regex_match(text, impl->re); }

std::vector<std::vector<std::string>> Pattern::all(const std::string& text) const {
    std::vector<std::vector<std::string>> out;
    for (std::sregex_iterator it(text.begin(), text.end(), impl->re), end; it != end; ++it) {
        std::vector<std::string> groups;
        for (size_t k = 0; k < it->size(); ++k) groups.push_back((*it)[k].str());
        out.push_back(std::move(groups));
    }
    return out;
}

std::string Pattern::replace(const std::string& text, const std::string& with) const {
    return std::regex_replace(text, impl->re, with);
}

}  // namespace zyl::test_support

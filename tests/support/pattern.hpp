#pragma once
// Regular expressions for the unit tests, compiled here once: std::regex's
// templates cost each file that instantiates them about three CPU-seconds.
#include <memory>
#include <string>
#include <vector>

namespace zyl::test_support {

// A std::regex pattern (ECMAScript grammar).
class Pattern {
public:
    explicit Pattern(const std::string& pattern);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Whether the whole text matches.
    bool whole(const std::string& text) const;
    // Every match in the text, as std::sregex_iterator finds them, each as
    // its groups: [0] the whole match, "" for a group that took no part.
    std::vector<std::vector<std::string>> all(const std::string& text) const;
    // The text with every match replaced by `with`, a std::regex_replace format.
    std::string replace(const std::string& text, const std::string& with) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace zyl::test_support

#pragma once
// Doc tests: the fenced examples of doc comments, named, labelled and turned
// into test functions appended to the text.
#include <cstdint>
#include <string>
#include <vector>

#include "ast/program.hpp"

namespace zyl::doc {

struct DocLine {
    int64_t line = 0;
    std::string text;
};

struct Example {
    std::string label;
    std::string name;
    std::vector<std::string> expected;
    bool checks = false;
    std::vector<DocLine> body;
    int64_t fence = 0;
};

struct Augmented {
    std::string text;
    std::vector<int64_t> line_map;  // per line: 0 for the text's own, else the doc line it stands for
};

std::vector<Example> collect(const std::string& text, const ast::Program& prog);
Augmented augment(const std::string& text, const std::vector<Example>& examples);
std::vector<int64_t> expected_lines(const Example& ex);
// Empty when the output is what the example expects, else the failure text.
std::string check_output(const Example& ex, const std::string& output);
std::string debug_list(const std::vector<std::string>& items);

}  // namespace zyl::doc

#pragma once
// `zyl fmt`: formatting files in place, to standard output, or checking them
// with unified differences.
#include <cstdint>
#include <string>
#include <vector>

#include "host/result.hpp"

namespace zyl::fmt {

int command(const std::vector<std::string>& args);
std::vector<std::string> collect(const std::string& dir);
bool is_negative_test(const std::string& path);
// Prints a text that ends with "\n" to standard output.
void emit(const std::string& text);

// One step of a line edit script: ' ' keeps old line i (new line j), '-'
// removes old line i, '+' inserts new line j.
struct Op {
    char kind = ' ';
    int64_t i = 0;
    int64_t j = 0;
};

// The most cells the table of a difference may have, and the most changed
// lines a difference past that may hold.
constexpr int64_t TABLE_CELLS = int64_t(1) << 22;
constexpr int64_t MAX_CHANGES = 2000;

// The edit script of two line lists; an error when they differ too much to
// compare within the bounds.
Result<std::vector<Op>, std::string> edit_script(const std::vector<std::string>& a,
                                                 const std::vector<std::string>& b);
// The unified difference of two texts; empty when they don't differ.
Result<std::string, std::string> diff(const std::string& path, const std::string& old_text,
                                      const std::string& new_text);

}  // namespace zyl::fmt

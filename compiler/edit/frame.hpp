#pragma once
// Call syntax read from raw source text: names at positions, bracketed
// lists, their top-level commas and their pieces.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zyl::edit {

using Cs = std::vector<char32_t>;

struct Brackets {
    int64_t close = -1;
    std::vector<int64_t> commas;
    bool comment = false;
};

struct ListAt {
    int64_t open = -1;
    Brackets b;
    std::string err;
};

int64_t offset_of(const Cs& cs, int64_t line, int64_t col);
int64_t name_at(const Cs& cs, int64_t i, const Cs& name);
Brackets brackets(const Cs& cs, int64_t open);
std::vector<std::string> pieces(const Cs& cs, int64_t open, const Brackets& b);
Cs replace_list(const Cs& cs, int64_t open, int64_t close, const std::vector<std::string>& items);
int64_t paren_after(const Cs& cs, int64_t j);
std::pair<std::string, std::string> split_mode(const std::string& a);
ListAt list_at(const Cs& cs, int64_t i, const std::string& name, const std::string& where);
std::string first_word(const std::string& l);
bool starts_directive(const std::string& w);
// The line with its string literals blanked and its comment cut off.
std::string code_of(const std::string& line);

}  // namespace zyl::edit

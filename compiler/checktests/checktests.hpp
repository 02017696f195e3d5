#pragma once
// The tests a clean check runs again: the program cut into one block per
// top-level declaration and linked by the names each block's text
// mentions, and the test cases with the block where each begins. The run
// itself builds programs, so it lives with the commands (main/).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast/program.hpp"

namespace zyl::checktests {

struct Block {
    std::string text;
    std::vector<std::string> fx;  // effects of the functions declared inside
};

struct Reach {
    std::vector<Block> blocks;
    std::unordered_map<std::string, std::vector<int64_t>> defs;
    std::vector<std::vector<int64_t>> line_block;  // per file, per line: the owning block or -1
    std::string loose;
};

using EdgeMemo = std::unordered_map<int64_t, std::vector<int64_t>>;

struct Place {
    size_t file = 0;
    int64_t line = 0;  // 0-based within the file
};

bool own_file(const ast::SourceFile& f);
bool lead_line(const std::string& line);
std::string last_part(const std::string& name);
std::vector<std::string> words_of(const std::string& text);
void note_name(std::unordered_map<std::string, std::vector<int64_t>>& defs, const std::string& name, int64_t block);
std::optional<Place> place(const std::vector<ast::SourceFile>& files, const std::vector<int64_t>& sizes, ast::Pos at);
int64_t block_at(const std::vector<std::vector<int64_t>>& line_block, const std::vector<ast::SourceFile>& files,
                 const std::vector<int64_t>& sizes, ast::Pos at);

// `texts` is parallel to the program's files (it may be longer); `effects`
// holds the inferred effects of each function by index (it may be shorter).
Reach graph(const ast::Program& prog, const std::vector<std::string>& texts,
            const std::vector<std::vector<std::string>>& effects, const std::string& dir);
// Every block reachable from `start`, itself first, in breadth-first order.
std::vector<int64_t> closure(const Reach& g, int64_t start, EdgeMemo& edges);

struct Case {
    std::string name;
    int64_t block = 0;
    bool outside = false;   // its own effects reach the outside world: never cached
    bool by_reach = false;  // the blocks it reaches are looked at for such effects too
};

const std::vector<std::string>& OUTSIDE_EFFECTS();
bool touches_outside(const std::vector<std::string>& effects);
// The program's root file for a path given on the command line, or "".
std::string test_file(const std::string& given);
std::string plain_path(const std::string& p);
int64_t root_index(const ast::Program& prog, const std::vector<std::string>& texts, const std::string& root);
std::vector<std::string> used_modules(const std::string& text);
bool has_attr(const ast::FnDecl& f, const std::string& name);
// The function each case runs is `fns[fn]` of the program.
struct FnCase {
    Case c;
    int64_t fn = 0;
};
std::vector<FnCase> cases(const ast::Program& prog, const std::vector<std::string>& texts,
                          const std::vector<std::vector<std::string>>& effects, const Reach& g, int64_t root);

}  // namespace zyl::checktests

#pragma once
// The output budget: run a command, cut its output into records, rank them
// and print as many as fit a token budget, with a trailer that says how to
// go on.
#include <cstdint>
#include <string>
#include <vector>

namespace zyl::budget {

struct Budget {
    int64_t tokens = 0;
    int64_t from = 0;
};

struct Taken {
    bool given = false;
    Budget budget;
    std::string error;
};

struct Record {
    std::string text;
    int64_t rank = 4;
    std::string kind;
    bool stderr_ = false;
};

struct Count {
    std::string kind;
    int64_t n = 0;
};

struct Pick {
    int64_t shown = 0;
    int64_t full = 0;
};

const std::vector<std::string>& KINDS();

Taken take(std::vector<std::string>& options);
int run(const Budget& b, const std::string& program, const std::vector<std::string>& args, bool json);
std::vector<std::string> apply(const Budget& b, const std::string& out, const std::string& err, bool json);
void records(const std::string& text, bool from_stderr, std::vector<Record>& out);
Pick choose(const std::vector<Record>& ranked, int64_t from, int64_t tokens, int64_t reserved);
std::string note(const Budget& b, int64_t total, int64_t shown, int64_t full, int64_t tokens,
                 const std::vector<Count>& counts, bool json);
int64_t estimate_tokens(const std::string& text);
int64_t rank_of(const std::string& kind);
int64_t commands(const std::string& word);
std::vector<std::string> lines_inc(const std::string& text);
std::vector<std::string> splitn(const std::string& text, const std::string& sep, size_t n);
std::string one_line(const std::string& text);
std::string chomp(const std::string& line);
std::string classify(const std::string& line);
bool is_summary(const std::string& line);

// `zyl budget ...`: the arguments after the command word.
int command(const std::vector<std::string>& args);

}  // namespace zyl::budget

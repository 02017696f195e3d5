#pragma once
// Rounds of applying suggested fixes to one file's text in memory: each
// round takes the first fix of every diagnostic unless it touches text that
// an earlier fix of the round changes, and applies them right to left.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "fix/edit.hpp"

namespace zyl::fixrun {

// The formatter's verdict on a text: code 0 when accepted, and its output.
struct Formatted {
    int64_t code = 1;
    std::string text;
};

// The formatter and the differ sit above this module; the driver hands them
// in. Without a formatter no text counts as canonical; without a differ a
// dry run shows no difference.
struct Tools {
    std::function<Formatted(const std::string& source)> format;
    std::function<std::string(const std::string& path, const std::string& old_text, const std::string& new_text)>
        diff;
};

struct Run {
    int64_t code = -1;  // -1 while the run goes on
    std::string path;
    std::string text;    // with every round applied so far
    std::string before;  // as read
    bool dry_run = false;
    bool json = false;
    bool was_formatted = false;
    int64_t applied = 0;
    int64_t rounds = 0;  // rounds that applied at least one fix
    std::string out;     // gathered for standard output
    std::vector<std::string> rules;
    bool sure_only = false;
    Tools tools;
};

struct Diag {
    std::string rule;
    ast::Pos pos;
    bool warning = false;
    std::vector<fix::Fix> fixes;  // settled against the current text
    bool loader = false;          // the loader's own (a syntax error's), not the checker's
};

struct Diagnosis {
    std::vector<Diag> diags;
    std::string report = "";
    int64_t other_errors = 0;  // errors of the program's other files, reported but not fixed here
};

// Replaces the characters [from, to) of the whole text, counted in code points.
struct Span {
    int64_t from = 0;
    int64_t to = 0;
    std::string text;
};

struct Chosen {
    std::string rule;
    ast::Pos pos;
    std::string title;
    std::vector<Span> edits;
    // A fix only offered, which may change what the program means.
    bool offered = false;
};

Run begin(const std::vector<std::string>& args, Tools tools = {});
bool step(Run& run, const Diagnosis& d);
void reformat(Run& run);
int64_t finish(Run& run, const Diagnosis& d);
void emit(const std::string& text, bool to_err);
std::vector<Chosen> choose(const std::vector<Diag>& diags, const std::string& text);
std::string apply(const std::string& text, const std::vector<Chosen>& chosen);
// The character offset of a position; none outside the text, and none for a
// column outside its line.
std::optional<int64_t> offset(const std::vector<int64_t>& starts, int64_t n, ast::Pos p);
std::vector<int64_t> line_starts(const std::vector<char32_t>& chars);
const std::string& output(const Run& run);

}  // namespace zyl::fixrun

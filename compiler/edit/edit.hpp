#pragma once
// `zyl edit`: structured edits and refactorings applied to an in-memory copy
// of a program, formatted and checked before anything is written.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/refs.hpp"
#include "ast/program.hpp"
#include "check/checker.hpp"

namespace zyl::edit {

// The request's JSON value; numbers keep their source text.
struct J {
    enum class Kind { Null, Bool, Num, Str, Arr, Obj };
    Kind kind = Kind::Null;
    bool b = false;
    std::string text;  // Num, Str
    std::vector<J> items;  // Arr; Obj values
    std::vector<std::string> keys;  // Obj
    const J* get(const std::string& key) const;
    std::optional<std::string> str(const std::string& key) const;
};

// The deepest nesting of arrays and objects the reader follows.
constexpr int64_t MAX_DEPTH = 200;

struct Parsed {
    J value;
    std::string err;
};
Parsed parse_json(const std::string& text);
struct Ops {
    std::vector<J> ops;
    std::string err;
};
Ops parse_compact(const std::string& text);
J hunk_op(bool has_id, const std::string& id, const std::vector<std::string>& lines);

// One top-level declaration found by the line scanner.
struct Decl {
    std::string id;
    std::string name;
    int64_t start = 0;
    int64_t head = 0;
    int64_t sig_end = 0;
    int64_t end = 0;
};

std::string word(const std::string& s);
int64_t indent_of(const std::string& l);
std::pair<std::string, std::string> declares(const std::string& l);
std::vector<Decl> decls(const std::string& src);
int64_t signature_end(const std::vector<std::string>& lines, int64_t i);
std::vector<std::string> reindent(const std::string& text, int64_t by);
std::string splice(const std::string& src, int64_t from, int64_t to, const std::vector<std::string>& new_lines);
std::string module_of(const std::string& root, const std::string& path);
std::string qualified(const std::string& id, const std::string& module);
std::vector<std::string> split_lines(const std::string& s);  // at "\n", nothing dropped
bool ident_char(char32_t c);
bool is_ident(const std::string& s);
bool text_at(const std::vector<char32_t>& cs, int64_t i, const std::vector<char32_t>& s);

struct Hit {
    int64_t file = -1;
    Decl decl;
};
struct Spot {
    int64_t file = -1;
    int64_t line = 0;
    int64_t col = 0;
    std::string name;
};

struct Work {
    std::string root;
    bool is_dir = false;
    std::vector<std::string> paths;
    std::vector<std::string> texts;
    std::string err;
    std::string std;
    // The command's settings' check_gaps, for each check of the program.
    bool show_gaps = false;
    int64_t index(const std::string& file) const;
    std::string module(const std::string& path) const;
    void fail(const std::string& msg);
    Hit find(const std::string& id);
    int64_t target(const J& op);
    Spot declared_at(const std::string& id);
};

void apply(Work& work, const J& op);
void span_edit(Work& work, const J& op);
std::string with_use(const std::string& src, const std::string& line);
int64_t name_column(const std::string& head, const Decl& d);

struct Hunked {
    std::string text;
    std::string err;
};
Hunked hunk(const std::string& src, int64_t from, int64_t to, const std::vector<std::string>& lines);

// The program as the edit holds it now, loaded and checked cleanly.
struct Checked {
    ast::Program prog;
    check::Analysis facts;
    api::RefIndex ref_index;
};
struct Place {
    std::string name;
    int64_t file = 0;
    int64_t line = 0;
    int64_t col = 0;
};
std::optional<Checked> checked(Work& work, const std::string& what, const std::string& code);
std::vector<Place> places(const Work& work, const Checked& ck);
std::string want_id(const Work& work, const std::string& id, int64_t f);
std::string full_id(Work& work, const std::string& id);
void rename(Work& work, const std::string& id, const std::string& to);
void change_sig(Work& work, const J& op);
void extract(Work& work, const J& op);
void move_decl(Work& work, const J& op);

extern const std::vector<std::string> USAGE;
std::string counted(int64_t n, const std::string& word);
std::vector<std::string> files_of(const std::string& path);
std::string test_target(const std::string& dir);
// The edits come from standard input, or from `edits` when it is given;
// show_gaps is the command's settings' check_gaps.
int command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps,
            const std::string* edits = nullptr);

}  // namespace zyl::edit

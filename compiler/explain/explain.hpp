#pragma once
// Rule explanations read from the toolchain checkout's rule catalogue:
// chapters under docs/spec, the decision index, the fixable list and the
// table of constructs outside the native subset.
#include <optional>
#include <string>
#include <vector>

#include "host/result.hpp"
#include "host/stop.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"

namespace zyl::explain {

struct Chapter {
    std::string name;  // the file name, such as "README.md"
    std::string text;
};

struct RuleRow {
    std::string rule;
    std::string chapter;  // the id's first part
    std::string file;     // the chapter's file name
};

struct Adr {
    std::string id;  // four digits
    std::string title;
};

struct Worked {
    std::string rejected;
    std::optional<std::string> fixed;
};

struct Explanation {
    std::string rule;
    std::string file;  // "docs/spec/" and the chapter's file name
    int64_t line = 0;  // 1-based line of the rule line
    std::string text;
    std::vector<Adr> adrs;
    std::optional<std::string> example;
    std::optional<std::string> rejected;
    std::optional<std::string> fixed;
};

// One rule line prepared for searching.
struct Brief {
    std::string rule;
    std::string file;
    int64_t line = 0;
    std::string text;  // the paragraph as one line
};

// The diagnostic code that is no rule id but is always explained.
inline const std::string& UNSUPPORTED = rules::code(Rule::bootstrap_unsupported);
// The rule whose text lists the constructs outside the native subset.
inline const std::string& SUBSET_RULE = rules::code(Rule::native_subset_1);
inline constexpr int64_t TEXT_CHARS = 400;
inline constexpr int64_t SUMMARY_CHARS = 100;

// Words that never name a topic in the overview of a large family.
const std::vector<std::string>& COMMON_WORDS();

// ---- The catalogue (catalogue.cpp)

// ZYL_ROOT, else the toolchain directory that ZYL_COMPILER implies, else ".".
std::string root();
// The text of root-relative paths; a file that can't be read stops with
// "error: can't read PATH: fs.IoKind.K" and status 2.
Stopping<std::string> read(const std::string& path);
// The ".md" chapters of ROOT/docs/spec, by name; stops like read.
Stopping<std::vector<Chapter>> spec_files();
// The same for a given root, the error passed back.
Result<std::vector<Chapter>, fs::IoError> spec_files_in(const std::string& root);
std::string read_error_text(const fs::IoError& e);

bool is_rule_id(const std::string& t);
// The id that a rule line defines, or none.
std::optional<std::string> rule_at(const std::string& line);
// A rule line's own text: after the first "** ", leading blanks and dashes
// dropped; without "** " the whole line.
std::string first_sentence(const std::string& line);
bool is_fence(const std::string& line);

std::vector<RuleRow> all_rows(const std::vector<Chapter>& chapters);
std::vector<std::string> rule_ids(const std::vector<Chapter>& chapters);
// The ids of compiler/explain/fixable.txt; none when it can't be read.
std::vector<std::string> fixable_ids();
bool is_fixable(const std::string& rule);

// The explanation; the decision index is read for its records.
Stopping<std::optional<Explanation>> explanation(const std::vector<Chapter>& chapters, const std::string& rule);
// The same with the decision index's text given.
std::optional<Explanation> explanation_with(const std::vector<Chapter>& chapters, const std::string& rule,
                                            const std::string& index);
std::optional<Worked> worked_example(const std::vector<Chapter>& chapters, const std::string& rule);
std::optional<std::string> tagged_example(const std::vector<Chapter>& chapters, const std::string& rule);
std::vector<Adr> adrs_with(const std::string& text, const std::string& index);
std::string strip_links(const std::string& text);
// The body of the code block whose fence line is lines[at].
std::string block(const std::vector<std::string>& lines, size_t at);
// The rows of docs/design/native-subset-constructs.md.
Stopping<std::vector<std::vector<std::string>>> subset_constructs();
std::vector<std::vector<std::string>> subset_rows(const std::string& table);
std::string json_str(const std::string& text);

// ---- Search by family and word (search.cpp)

std::vector<Brief> briefs(const std::vector<Chapter>& chapters);
std::string query_of(const std::string& arg);
// Prints the answer and returns true, or prints nothing and returns false.
bool discover(const std::vector<Chapter>& chapters, const std::string& query, bool json);
std::vector<Brief> matches(const std::vector<Brief>& briefs, const std::string& prefix, const std::string& word);
std::vector<std::string> span_names(const std::string& text);
bool has_word(const std::string& text, const std::string& word);
std::string summary(const std::string& text);
std::string family_name(const std::string& name);
// The texts the two listings print.
std::string rules_text(const std::string& query, const std::vector<Brief>& hits, size_t limit, bool json);
std::string sections_text(const std::string& query, const std::vector<Brief>& family, bool json);

// ---- The command (command.cpp)

// The command's status, or what stops it.
Stopping<int> command(const std::vector<std::string>& args);
Stopping<int> run(const std::string& arg, bool json);
Stopping<Unit> list(bool json);
Stopping<std::string> to_text(const Explanation& e);
std::string to_json(const Explanation& e);
std::string shorten(const std::string& text);
void emit(const std::string& text);
std::vector<std::string> near(const std::vector<Chapter>& chapters, const std::string& text);
// Whether `check` applies its certain fixes by itself.
bool fix_env(bool no_fix, const std::optional<std::string>& zyl_fix);

}  // namespace zyl::explain

#pragma once
// Questions about a checked program: the question words, the reference
// graph the answers come from, snapshots of two versions and the impact of
// an edit between them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/api.hpp"
#include "api/refs.hpp"
#include "check/checker.hpp"
#include "load/load.hpp"

namespace zyl::api {

enum class AskKind : uint8_t { Writes = 0, Reads, Calls, Callees, Effects, Uses, Tests, Where };

struct Question {
    AskKind kind = AskKind::Where;
    std::string subject;
    bool subject_first = false;
};

extern const char* const ASK_USAGE;
const std::vector<std::string>& ASK_STOP();
std::optional<AskKind> question_kind(const std::string& word);
std::string clean_word(const std::string& w);
std::optional<Question> parse_question(const std::vector<std::string>& words);
std::vector<std::string> kind_prefixes(AskKind k);
std::string kind_noun(AskKind k);

struct AskSite {
    std::string within;
    std::string target;
    std::string kind;
    ast::Pos pos;
};

// Reads the program and the analysis it was built from, which must outlive
// it; nothing changes them.
struct Graph {
    const ast::Program& prog;
    const check::Analysis& analysis;
    std::vector<Ref> refs;
    std::vector<std::pair<ast::Pos, std::string>> items;
    std::vector<std::string> fn_ids;
    std::set<int64_t> writes;
    Api model;  // the outline model of every file but the prelude
    std::map<std::string, int64_t> first_fn;  // id -> the first function index with it

    std::optional<int64_t> fn_index(const std::string& id) const;
    std::string within_id(const Ref& r) const;
    std::vector<std::string> candidates(const std::string& name, const std::vector<std::string>& prefixes) const;
    std::vector<AskSite> sites(const std::string& target, AskKind kind) const;
    std::vector<AskSite> callees(const std::string& id) const;
    std::vector<std::string> effects_of(const std::string& id) const;
    std::vector<std::string> effect_chain(const std::string& id, const std::string& effect,
                                          std::set<std::string>& seen) const;
    std::vector<AskSite> tests_of(const std::string& id) const;
    std::vector<AskSite> decl_sites(const std::string& id) const;
};

// with_writes false: no reference counts as a write (the context command).
Graph new_graph(const ast::Program& prog, const check::Analysis& a, bool with_writes);
std::string ref_kind(const Graph& g, const Ref& r);
std::map<std::string, std::vector<std::string>> trait_fills(const ast::Program& prog,
                                                             const std::vector<std::string>& fn_ids);
bool is_test_fn(const ast::FnDecl& f);
bool is_foreign(const ast::Program& prog, int64_t line);
void ask_signatures(const std::vector<Item>& items, std::map<std::string, std::string>& out);

int ask_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);
int context_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);
int review_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);
// The program a module's file (one without `main`) or folder is part of,
// and the file or folder as that program's loader names it; none for a
// program's own file or folder.
struct ModuleFile {
    std::string program, file;
    bool folder = false;
};
using ModuleFileOf = std::function<std::optional<ModuleFile>(const std::string& path)>;
int semantic_diff_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps,
                          const ModuleFileOf& module_file = {});

// Snapshots and impact.
struct Snap {
    ast::Program prog;
    std::vector<std::string> texts;
    check::Analysis analysis;
    Api api;
    std::vector<std::pair<ast::Pos, std::string>> decls;

    std::map<std::string, std::string> texts_by_id(bool members) const;
    std::vector<std::pair<std::string, std::vector<std::string>>> uses_of() const;
    bool is_test(int64_t i) const;
};

Snap new_snap(const load::Loaded& loaded, const check::Analysis& a);
int64_t indent_width(const std::string& line);
std::string without_attrs(const std::string& line);
std::string block_text(const std::string& text, int64_t line);
// The same on a file already split into lines.
std::string block_text_of(const std::vector<std::string>& lines, int64_t line);
// A source line as its tokens and comment, blanks only where needed;
// `triple` carries a multi-line string from line to line.
std::string token_form(const std::string& line, bool& triple);

struct EffectChange {
    std::string id;
    std::vector<std::string> old_names;
    std::vector<std::string> new_names;
};

struct Impact {
    std::vector<std::string> changed;
    std::vector<std::string> affected;
    std::vector<std::string> tests;
    std::vector<EffectChange> effects;
    std::vector<std::string> untested;
    std::vector<std::pair<std::string, std::string>> via;
    std::vector<std::pair<std::string, std::vector<std::string>>> reaches;
    bool partial = false;
};

Impact impact_between(const load::Loaded& before, const check::Analysis& ba, const load::Loaded& after,
                      const check::Analysis& aa);
bool same_set(std::vector<std::string> a, std::vector<std::string> b);
std::string impact_text(const Impact& im);
std::string impact_json(const Impact& im);

struct Affected {
    load::Loaded loaded;
    check::Analysis analysis;
    bool has_errors = false;
};
std::optional<Affected> affected_load(const std::string& path, const std::string& std_dir, bool show_gaps, bool tolerant);
int affected_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);

}  // namespace zyl::api

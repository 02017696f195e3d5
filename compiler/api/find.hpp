#pragma once
// The standard library search: the index built from the rule catalogue,
// the built-in method table and the std sources; scoring by words and by
// shape; names; the how-to document; the language card.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zyl::api {

struct FindEntry {
    std::string owner;
    std::string sig;
    std::string rule;
    std::string name;
    std::vector<std::string> words;
    std::string recv;
    std::string desc;
};

using RuleText = std::pair<std::string, std::string>;  // id, text

const std::vector<std::string>& FIND_STOP();
const std::vector<std::string>& FIND_COMMON();

std::string std_root();
std::vector<std::string> find_words(const std::string& text);
std::vector<std::string> find_design_rows(const std::string& name);
std::vector<RuleText> find_rules();
std::string find_any_rule_id(const std::string& line);
std::string find_rule_text(const std::vector<RuleText>& rules, const std::string& id);
std::string find_signature(const std::string& text);
std::vector<std::string> find_provided(const std::string& text);
std::string find_name_of(const std::string& sig);
std::pair<std::string, std::string> find_drop_self(const std::string& sig);
std::vector<FindEntry> find_methods(const std::vector<RuleText>& rules);
std::string find_clean(const std::string& text);
std::vector<std::string> find_sentences(const std::string& text);
std::string find_drop_sigs(const std::string& sentence);
std::string find_cap(const std::string& desc);
bool find_mentions(const std::string& sentence, const std::string& name);
// The sentence that names a method: the first that names it with its
// type (`Listener.accept(`, from the signature's head), else the first that
// names it at all; npos for none. A rule of several types' methods of one
// name says what each does apart.
size_t find_naming(const std::vector<std::string>& sentences, const std::string& sig, const std::string& name);
std::string find_desc(const std::string& text, const std::string& name, bool fallback, const std::string& sig = "");
std::vector<FindEntry> find_index(const std::vector<RuleText>& rules);
std::string find_cite(const std::string& text);

// Scoring.
struct Score {
    int64_t score = 0;
    bool strong = false;
};
using Shape = std::pair<std::vector<std::string>, std::string>;
Score find_score_words(const FindEntry& f, const std::vector<std::string>& query);
Shape find_shape(const std::string& text);
Score find_score_sig(const FindEntry& f, const std::vector<std::string>& params, const std::string& result);
std::vector<std::string> find_synonyms(const std::vector<std::string>& query);
std::string find_show(const FindEntry& f);
std::string find_hint(const std::vector<std::string>& query);
std::vector<std::string> find_query(const std::vector<std::string>& args);

int find_command(const std::vector<std::string>& args);
int how_command(const std::vector<std::string>& args);
int lookup_command(const std::vector<std::string>& args);
int card_topic_command(const std::vector<std::string>& args);

}  // namespace zyl::api

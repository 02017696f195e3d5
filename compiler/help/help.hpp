#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "rules/rules.hpp"

namespace zyl::help {

struct CommandRow {
    std::string name;
    std::string group;
    std::string summary;
    std::string usage;
    std::vector<std::string> rules;
};

// Group names in display order.
const std::vector<std::string>& GROUP_TITLES();

CommandRow c(const std::string& name, const std::string& group, const std::string& summary, const std::string& usage,
             std::initializer_list<Rule> rules);
std::vector<CommandRow> commands();
bool is_command(const std::string& word);
std::string synonym(const std::string& word);

int command(const std::vector<std::string>& args);
std::string overview(const std::vector<CommandRow>& rows);
std::string usage_text(const CommandRow& row);
std::string row_json(const CommandRow& row);
std::string table_json(const std::vector<CommandRow>& rows);
std::string json_text(const std::string& s);
std::string nearest(const std::vector<CommandRow>& rows, const std::string& word);
// "unknown command WORD" with the nearest command and its usage, or the
// advice to run `zyl help` when none is near.
std::string unknown_command(const std::vector<CommandRow>& rows, const std::string& word);

}  // namespace zyl::help

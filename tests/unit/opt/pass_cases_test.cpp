// Every row of the pass table has a case under tests/cases that shows what
// it does, as tests/cases/mir/passes.txt lists them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/opt/passes.hpp"

using namespace zyl;
using namespace zyl::mir;

namespace {

const std::string CASES = std::string(ZYL_SOURCE_DIR) + "/tests/cases/";

// The table's lines: a pass word, then its cases as FOLDER/NAME.
std::map<std::string, std::vector<std::string>> read_table(const std::string& src) {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& line : text::split(src, "\n")) {
        std::vector<std::string> words;
        for (const std::string& w : text::split(text::trim(line), " "))
            if (!w.empty()) words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        auto& cases = out[words[0]];
        cases.insert(cases.end(), words.begin() + 1, words.end());
    }
    return out;
}

// A case runs from its NAME.cmd, or its NAME.zyl with the folder's _cmd.
std::string case_command(const std::string& c) {
    if (auto cmd = fs::read_text(CASES + c + ".cmd")) return *cmd;
    std::string dir = c.substr(0, c.rfind('/') + 1);
    if (!fs::exists(CASES + c + ".zyl")) return "";
    auto cmd = fs::read_text(CASES + dir + "_cmd");
    return cmd ? *cmd : "";
}

bool lists(const std::string& list, const std::string& word) {
    for (const std::string& w : text::split(list, ","))
        if (w == word) return true;
    return false;
}

// The case shows the form without the pass: it runs the pass alone on a
// MIR input, or its environment leaves the pass out.
bool shows_other_form(const std::string& c, const std::string& cmd, const PassInfo& info) {
    std::vector<std::string> args = text::split(text::trim(cmd), " ");
    for (size_t k = 0; k + 1 < args.size(); ++k)
        if (args[k] == "--passes" && lists(args[k + 1], info.word)) return true;
    auto env = fs::read_text(CASES + c + ".env");
    if (!env) return false;
    for (const std::string& line : text::split(*env, "\n"))
        if (text::starts_with(line, "ZYL_OPT_OFF=") && lists(text::trim(line.substr(12)), info.off)) return true;
    return false;
}

// What the table misses of the rows the driver has, one text each.
std::vector<std::string> table_problems(const std::string& src) {
    auto table = read_table(src);
    std::vector<std::string> out;
    for (size_t k = 0; k < PASS_COUNT; ++k) {
        const PassInfo& info = pass_info(Pass(k));
        std::vector<std::string> cases;
        if (auto at = table.find(info.word); at != table.end()) {
            cases = at->second;
            table.erase(at);
        }
        if (cases.empty()) {
            out.push_back(std::string(info.word) + ": no case");
            continue;
        }
        bool other = info.off[0] == 0;
        for (const std::string& c : cases) {
            std::string cmd = case_command(c);
            if (cmd.empty()) out.push_back(std::string(info.word) + ": " + c + " is no case on disk");
            else other = other || shows_other_form(c, cmd, info);
        }
        if (!other) out.push_back(std::string(info.word) + ": no case shows the MIR without it");
    }
    for (const auto& [word, cases] : table) out.push_back(word + ": no pass row has this word");
    return out;
}

}  // namespace

TEST(PassCases, EveryRowHasACase) {
    auto src = fs::read_text(CASES + "mir/passes.txt");
    ASSERT_TRUE(src) << src.error().to_str();
    EXPECT_EQ(table_problems(*src), std::vector<std::string>{});
}

TEST(PassCases, NamesWhatTheTableMisses) {
    std::vector<std::string> problems = table_problems(
        "# a comment\n"
        "simplify opt/simplify_branches\n"
        "constfold\n"
        "fill mir/opt_fill mir/no_such_case\n"
        "select mir/select_pick\n"
        "nosuch opt/simplify_branches\n");
    auto has = [&](const std::string& t) { return std::find(problems.begin(), problems.end(), t) != problems.end(); };
    EXPECT_FALSE(has("simplify: no case"));
    EXPECT_TRUE(has("constfold: no case"));
    EXPECT_TRUE(has("optret: no case"));
    EXPECT_TRUE(has("fill: mir/no_such_case is no case on disk"));
    EXPECT_TRUE(has("fill: no case shows the MIR without it"));
    EXPECT_TRUE(has("select: no case shows the MIR without it"));
    EXPECT_TRUE(has("nosuch: no pass row has this word"));
    EXPECT_EQ(problems.size(), PASS_COUNT + 1);
}

// The rule registry against the tree: every registered rule is reached by
// some test, and no compiler source writes a rule code outside the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/fail.hpp"
#include "pattern.hpp"
#include "rules/rules.hpp"

using namespace zyl;

namespace {

// Every path in this file hangs off this compile-time directory, so the tests don't depend on the
// folder they are started from.
const std::string ROOT = ZYL_SOURCE_DIR;

// Registered rules that no test reaches yet, grouped by the reason.
struct Unreached {
    // Printed in the failure message once a test reaches one of the group's rules.
    const char* why;
    std::vector<Rule> rules;
};

// The table is built on the first call and lives until the program ends, so unreached_why may hand
// out its `why` pointers.
const std::vector<Unreached>& UNREACHED() {
    static const std::vector<Unreached> t{
        {"the parser names them only where the caller has already seen the part they report missing",
         {Rule::type_struct_3}},
        {"a request's method not in capitals fails the call with a net.NetError, which names no rule",
         {Rule::std_net_6}},
    };
    return t;
}

struct File {
    std::string path;  // relative to the checkout
    std::string text;
};

// The files below ROOT/dir whose names end in one of `exts`, except those
// below ROOT/skip.
std::vector<File> files_below(const std::string& dir, const std::vector<std::string>& exts,
                              const std::string& skip = "") {
    // A directory that doesn't exist throws here, so a wrong path can't pass for a tree without
    // matching files.
    std::vector<File> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ROOT + "/" + dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(e.path(), ROOT).string();
        // The added slash limits the skip to the folder itself: "compiler/rules" leaves out
        // "compiler/rules/a.cpp" but not "compiler/rules_a.cpp".
        if (!skip.empty() && rel.rfind(skip + "/", 0) == 0) continue;
        std::string name = e.path().filename().string();
        bool wanted = std::any_of(exts.begin(), exts.end(), [&](const std::string& x) {
            return name.size() >= x.size() && name.compare(name.size() - x.size(), x.size(), x) == 0;
        });
        if (!wanted) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back({rel, ss.str()});
    }
    // Directory iteration has no fixed order; sorting keeps the failure lists the same from run to
    // run.
    std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.path < b.path; });
    return out;
}

bool code_char(char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `code` stands in `text` as a whole code: "expr.bind.1" is not in
// "expr.bind.14" nor in "xexpr.bind.1".
bool mentions(const std::string& text, const std::string& code) {
    // The search resumes one character after a failed hit, so a code inside a longer one doesn't
    // hide a whole one later in the text.
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1)) {
        size_t end = at + code.size();
        bool open = at == 0 || !(code_char(text[at - 1]) || text[at - 1] == '.');
        // A dot continues the code only when a code character follows it. "expr.bind.1." at the
        // end of a sentence still counts, while "expr.bind.1.x" doesn't.
        bool dot_on = end + 1 < text.size() && text[end] == '.' && code_char(text[end + 1]);
        bool shut = end == text.size() || !(code_char(text[end]) || dot_on);
        if (open && shut) return true;
    }
    return false;
}

struct Literal {
    // The line the literal opens on, counted from 1.
    int64_t line;
    std::string text;  // between the quotes, escapes as written
};

// Whether a quote or `R` at s[i] starts a literal: not inside a word, except
// after an encoding prefix (u8, u, U, L).
bool starts_literal(const std::string& s, size_t i) {
    if (i == 0) return true;
    char b = s[i - 1];
    bool in_word = std::isalnum(static_cast<unsigned char>(b)) || b == '_';
    // The quote in 1'000 follows a digit and so opens nothing, whereas the one in u8"a" follows a
    // prefix and does.
    return !in_word || std::string("8uUL").find(b) != std::string::npos;
}

// The string literals of a C++ source; comments and character literals are
// skipped, a raw string is one literal.
std::vector<Literal> literals(const std::string& s) {
    std::vector<Literal> out;
    int64_t line = 1;
    size_t i = 0;
    const size_t n = s.size();
    // Moves i and counts the newlines passed over, which keeps `line` the line of s[i]. A target
    // past the end, npos included, is cut to n, so an unclosed comment ends the scan. Literals
    // must be stored before this is called, or they would get the line of their end.
    auto advance = [&](size_t to) {
        line += std::count(s.begin() + int64_t(i), s.begin() + int64_t(std::min(to, n)), '\n');
        i = std::min(to, n);
    };
    while (i < n) {
        char c = s[i];
        if (s.compare(i, 2, "//") == 0) {
            // Stops on the newline itself; the next step counts it.
            advance(s.find('\n', i));
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t e = s.find("*/", i + 2);
            advance(e == std::string::npos ? n : e + 2);
        } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' && starts_literal(s, i)) {
            size_t open = s.find('(', i + 2);
            // The delimiter between the quote and the parenthesis is part of the closing mark:
            // R"x(a)x" ends at )x", so a plain quote inside doesn't end it.
            std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            size_t e = s.find(close, open);
            out.push_back({line, s.substr(open + 1, e - open - 1)});
            advance(e + close.size());
        } else if (c == '"' || (c == '\'' && starts_literal(s, i))) {
            // A backslash takes the next character with it, so the \" in "see \"expr.if.1\""
            // doesn't close the literal.
            size_t j = i + 1;
            while (j < n && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            // Character literals are walked as well but not kept; otherwise the quote in '"' would
            // open a string and shift all that follow.
            if (c == '"') out.push_back({line, s.substr(i + 1, j - i - 1)});
            advance(j + 1);
        } else {
            advance(i + 1);
        }
    }
    return out;
}

// Relies on the Rule values running from 0 to RULE_COUNT - 1, as do the loops in the tests below.
bool registered(const std::string& s) {
    for (size_t k = 0; k < rules::RULE_COUNT; ++k)
        if (rules::code(Rule(k)) == s) return true;
    return false;
}

// A literal that is a rule code, or a comma-separated list of them.
bool names_rules(const std::string& text) {
    // The shape alone catches a code that isn't registered, such as a mistyped number. It needs a
    // final number, so "std.io" doesn't fit, and "bootstrap.unsupported" is found only through
    // registered().
    static const test_support::Pattern shape("[a-z]+(\\.[a-z_0-9]+)+\\.[0-9]+");
    if (text.empty()) return false;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        part.erase(0, part.find_first_not_of(' '));
        // One part that is no code rejects the whole literal, so prose with commas isn't taken for
        // a list.
        if (!shape.whole(part) && !registered(part)) return false;
    }
    return true;
}

// The reason a rule is listed in UNREACHED, or none.
const char* unreached_why(Rule r) {
    for (const auto& group : UNREACHED())
        if (std::count(group.rules.begin(), group.rules.end(), r)) return group.why;
    return nullptr;
}

}  // namespace

TEST(Rules, RowsAreSortedAndMessagesOnlyWhereFixed) {
    // Within an area, "expr.bind.2" comes before "expr.bind.14".
    auto parts = [](const std::string& code) {
        std::vector<std::string> out;
        std::stringstream ss(code);
        for (std::string p; std::getline(ss, p, '.');) out.push_back(p);
        return out;
    };
    auto before = [&](const std::string& a, const std::string& b) {
        auto x = parts(a), y = parts(b);
        for (size_t k = 0; k < std::min(x.size(), y.size()); ++k) {
            if (x[k] == y[k]) continue;
            // Numeric parts compare as numbers: for "expr.bind.2" and "expr.bind.14" the third
            // parts give 2 < 14, where text order would put "14" first.
            bool numbers = std::isdigit(static_cast<unsigned char>(x[k][0])) &&
                           std::isdigit(static_cast<unsigned char>(y[k][0]));
            return numbers ? std::stoll(x[k]) < std::stoll(y[k]) : x[k] < y[k];
        }
        // Equal codes give false here, so a code registered twice in a row fails the test too.
        return x.size() < y.size();
    };
    for (size_t k = 1; k < rules::RULE_COUNT; ++k)
        EXPECT_TRUE(before(rules::code(Rule(k - 1)), rules::code(Rule(k))))
            << rules::code(Rule(k - 1)) << " is listed before " << rules::code(Rule(k));
    EXPECT_EQ(rules::message(Rule::lex_block_4), "tab character in indentation");
    // Asking for the text of a rule without a fixed message throws instead of returning an empty
    // string.
    EXPECT_THROW(rules::message(Rule::lex_str_1), MainError);
    EXPECT_EQ(rules::codes({Rule::mod_use_3, Rule::bootstrap_unsupported}),
              (std::vector<std::string>{"mod.use.3", "bootstrap.unsupported"}));
}

TEST(Rules, EveryRuleIsReachedByATest) {
    std::string seen;
    for (const auto& f : files_below("tests/cases", {".out", ".err"})) seen += f.text + "\n";
    // This folder is left out because the codes written in its own tests would count as reached.
    // The newline after each text keeps a code at the end of one file from running into the start
    // of the next.
    for (const auto& f : files_below("tests/unit", {".cpp", ".hpp"}, "tests/unit/rules")) seen += f.text + "\n";
    for (size_t k = 0; k < rules::RULE_COUNT; ++k) {
        const std::string& code = rules::code(Rule(k));
        // The check works both ways: a listed rule that turns up in a test fails as well, so the
        // list can't go stale.
        if (const char* why = unreached_why(Rule(k)))
            EXPECT_FALSE(mentions(seen, code))
                << code << " is reached by a test now; take it off UNREACHED (" << why << ")";
        else
            EXPECT_TRUE(mentions(seen, code)) << code << " is reached by no case or unit test";
    }
    std::vector<Rule> listed;
    for (const auto& group : UNREACHED()) listed.insert(listed.end(), group.rules.begin(), group.rules.end());
    // adjacent_find sees only neighbours, so duplicates from different groups must be sorted
    // together first.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "a rule is in UNREACHED twice";
}

TEST(Rules, ScannerFindsCodeLiterals) {
    const std::string src = R"~(// "lex.str.1" in a comment
/* "lex.str.2"
   across lines */
char q = '"'; int n = 1;
auto a = "gram.fn.2";
auto b = R"x(not "lex.str.3" alone)x";
auto c = "type.coll.4,std.use.4";
auto d = "see \"expr.if.1\"";
auto e = "std.io";
auto f = "bootstrap.unsupported";
)~";
    std::vector<std::string> found;
    for (const auto& l : literals(src))
        if (names_rules(l.text)) found.push_back(std::to_string(l.line) + " " + l.text);
    EXPECT_EQ(found, (std::vector<std::string>{"5 gram.fn.2", "7 type.coll.4,std.use.4", "10 bootstrap.unsupported"}));
}

TEST(Rules, NoCodeLiteralOutsideTheRegistry) {
    // Gathers all hits into one string, so a single failure lists every place to change. Only
    // literals are looked at, so comments in the compiler may name codes.
    std::string bare;
    for (const auto& f : files_below("compiler", {".cpp", ".hpp", ".h", ".inc", ".def"}, "compiler/rules"))
        for (const auto& l : literals(f.text))
            if (names_rules(l.text)) bare += "  " + f.path + ":" + std::to_string(l.line) + ": \"" + l.text + "\"\n";
    EXPECT_EQ(bare, "") << "write rules::code(Rule::...) instead of these literals";
}

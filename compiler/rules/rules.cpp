/*
 * Turns the rows of rules.def into a table and serves a rule's code or fixed message with the enum
 * value as the index. Compile-time checks hold the table to the length of the enum and each
 * identifier to its code. The strings are built once, on first use, and handed out by reference,
 * so a caller may keep the reference.
 */
#include "rules/rules.hpp"

#include "host/fail.hpp"

namespace zyl::rules {

namespace {

struct Row {
    const char* code;
    const char* message;  // nullptr where the message varies by site
};

constexpr Row ROWS[] = {
#define RULE(id, code) {code, nullptr},
#define RULE_TEXT(id, code, message) {code, message},
#include "rules/rules.def"
};
static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == RULE_COUNT);

// An identifier is its code with `_` for `.`, so that grep finds both.
constexpr bool derived(const char* id, const char* code) {
    // `type_coll_4` fits "type.coll.4": each `.` must meet a `_`. A shorter identifier fails at
    // its own end, before the scan can run past it.
    for (; *code; ++id, ++code)
        if (*id != (*code == '.' ? '_' : *code)) return false;
    return *id == '\0';
}
#define RULE(id, code) static_assert(derived(#id, code), "the identifier of " code " is not derived from it");
#include "rules/rules.def"

struct Texts {
    std::vector<std::string> codes;
    std::vector<std::string> messages;
};

const Texts& texts() {
    static const Texts t = [] {
        Texts out;
        for (const Row& row : ROWS) {
            out.codes.emplace_back(row.code);
            out.messages.emplace_back(row.message ? row.message : "");
        }
        return out;
    }();
    return t;
}

}  // namespace

const std::string& code(Rule r) { return texts().codes[size_t(r)]; }

const std::string& message(Rule r) {
    // The row is asked, not the text: texts() stores a missing message as "", which no longer
    // shows that it was missing.
    if (!ROWS[size_t(r)].message) fail_main("internal error: rule " + code(r) + " has no fixed message");
    return texts().messages[size_t(r)];
}

std::vector<std::string> codes(std::initializer_list<Rule> rs) {
    std::vector<std::string> out;
    out.reserve(rs.size());
    for (Rule r : rs) out.push_back(code(r));
    return out;
}

}  // namespace zyl::rules

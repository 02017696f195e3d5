#pragma once
// The program card: a program's modules, declarations, tests, manifest and
// examples, rendered at trimming levels to fit a token budget.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api.hpp"
#include "host/result.hpp"

namespace zyl::api {

struct CardEntry {
    bool pub = false;
    std::string kind;
    std::string name;
    std::string signature;
    std::optional<std::string> bare;
    std::optional<std::string> doc;
    std::vector<std::string> requires_;
    std::vector<std::string> ensures;
    std::vector<std::string> fails_with;
    std::vector<std::string> effects;
    std::vector<CardEntry> members;
    std::string file;
    int64_t line = 0;
    int64_t col = 0;
};

struct CardModule {
    std::string name;  // empty: the root module
    std::vector<CardEntry> members;
};

struct Card {
    std::string name;
    std::optional<std::string> entry;
    std::vector<std::string> tests;
    std::vector<std::string> test_modules;
    std::vector<std::string> manifest;
    std::vector<std::pair<std::string, std::string>> examples;
    std::vector<CardModule> modules;
};

// A non-empty report is printed as it is; else "error: " and the message.
struct CardError {
    std::string message;
    std::string report;
};

const std::vector<std::string>& DROPPED();
Result<Card, CardError> card_build(const std::string& target, const std::string& std_dir, bool show_gaps, bool json);
std::string card_bare_signature(const std::string& sig, const std::vector<J>& params);
std::string card_render(const Card& card, int level, bool json, int64_t budget, bool trailer);
std::string card_fit(const Card& card, int64_t budget, bool json);
int card_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);

}  // namespace zyl::api

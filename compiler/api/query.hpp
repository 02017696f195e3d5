#pragma once
// The position queries' pieces that the query commands share.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api.hpp"
#include "check/checker.hpp"

namespace zyl::api {

// The word under a cursor: 1-based columns, end just after its last character.
struct Token {
    int64_t start = 0;
    int64_t end = 0;
    std::string text;
};

std::pair<std::string, int64_t> query_file_of(const ast::Program& prog, int64_t line);
void flatten_decls(const std::vector<Item>& items, std::vector<std::pair<ast::Pos, std::string>>& out);
std::string plain_path(const std::string& p);
int64_t find_file(const ast::Program& prog, const std::string& file, const std::string& target);
int64_t file_base(const ast::Program& prog, const std::string& file, const std::string& target);
std::optional<Token> token_at(const std::vector<std::string>& lines, int64_t line, int64_t col);
int64_t indent_of(const std::string& s);
// `lines` are the lines of the file whose program-wide line base is `base`;
// line and col are within that file.
bool in_scope(const check::LocalRow& l, const std::vector<std::string>& lines, int64_t line, int64_t col,
              int64_t base = 0);
std::vector<check::LocalRow> visible_locals(const std::vector<check::LocalRow>& locals,
                                            const std::vector<std::string>& lines, int64_t line, int64_t col,
                                            int64_t base = 0);
std::optional<std::string> resolved_in(const Facts& facts, const ast::Pos& pos);
int query_error(const std::string& message);

}  // namespace zyl::api

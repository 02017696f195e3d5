#pragma once
// The checker's diagnostic record, built by copy-and-extend, and its JSON.
#include <optional>
#include <string>
#include <vector>

#include "ast/pos.hpp"
#include "ast/source_file.hpp"
#include "fix/edit.hpp"
#include "fix/fix.hpp"
#include "host/members.hpp"
#include "host/omap.hpp"

namespace zyl::check {

struct Note {
    ast::Pos pos;
    std::string text;
    // Set once placed, for a note in another file than its diagnostic's.
    std::string file;
};

struct Diag {
    std::string rule;
    ast::Pos pos;
    std::string message;
    std::optional<std::string> help;  // an empty text is a present help
    std::vector<Note> notes;
    std::vector<fix::Fix> fixes;
    bool warning = false;

    // Defined once in core/diag.cpp, not inline in every file that keeps one.
    ZYL_COPY_MEMBERS(Diag)

    // `new` is a C++ keyword.
    static Diag new_(std::string rule, ast::Pos pos, std::string message);

    // Each returns a changed copy; the diagnostic itself stays as it was.
    Diag with_note(ast::Pos at, std::string text) const;
    Diag with_help(std::string text) const;
    Diag did_you_mean(const std::string& name) const;
    Diag with_fix(std::string title, std::vector<fix::Edit> edits) const;
    Diag with_sure_fix(std::string title, std::vector<fix::Edit> edits) const;
    Diag replace_fix(const std::string& old_name, const std::string& new_name) const;

    // The diagnostic's JSON object: placed in its file, fixes settled
    // against that file's lines when the map holds them.
    std::string to_json(const std::vector<ast::SourceFile>& files,
                        const OrderedMap<std::string, fix::Lines>& lines) const;
};

std::string quote(const std::string& s);
// The edit with its start and end lines lowered by the base.
fix::Edit shifted(const fix::Edit& e, int64_t base);
// The JSON object of a settled fix; expects holds each edit's replaced text.
std::string fix_json(const fix::Fix& f, const std::vector<std::string>& expects);

}  // namespace zyl::check

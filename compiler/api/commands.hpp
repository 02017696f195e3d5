#pragma once
// The program-model commands and the frame they share: load the program,
// check it with facts, refuse it when it has errors.
#include <optional>
#include <string>
#include <vector>

#include "api/api.hpp"
#include "check/checker.hpp"
#include "host/stop.hpp"
#include "load/load.hpp"

namespace zyl::api {

struct CheckedModel {
    load::Loaded loaded;
    check::Analysis analysis;
};

Facts facts_of(const check::Analysis& a);
// A failure is the report (or load error) for standard error, status 2, or
// what stopped a derive generator's run.
// "mod.main.1" is left out, as a library file or package may lack `main`.
// `newline` adds a line end after the report; a `refusal` text follows it
// on a line "error: FILE" + refusal.
Stopping<CheckedModel> checked_model(const std::string& file, const std::string& std_dir, bool show_gaps, bool json, bool expanded,
                                     bool newline = false, const std::string& refusal = "");
// Writes the failure's text and gives its status, for the command to end with.
int64_t reported(const Stop& s);
int64_t pkg_file_at(const ast::Program& prog, int64_t line);
Item pkg_shift(const Item& item, int64_t base);
std::string package_outline(const ast::Program& prog, const Facts& facts, const std::string& dir, int form,
                            bool symbols);

int package_command(const std::string& dir, int form, const std::string& std_dir, bool show_gaps, bool symbols);
int diff_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);
int query_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);
int errors_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps);

}  // namespace zyl::api

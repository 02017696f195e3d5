/*
 * Turns a path into a loaded program plus one report text and an error flag, keeping the printing
 * apart from the work. load_quiet fills a Checked, report_checked prints it and hands the program
 * on only when no error was found, and load_checked feeds the one into the other.
 */
#include "main/load_checked.hpp"

#include "check/checker.hpp"
#include "compile/program_check.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

bool missing_main(const std::string& rule, const std::string& message) {
    // The text must match the checker's word for word: were it reworded there, a library without
    // `main` would be refused.
    return rule == rules::code(Rule::mod_main_1) && message == "program has no `main` function";
}

Checked load_quiet(const std::string& path, const std::string& std_dir, bool json, bool library) {
    Checked c;
    auto loaded = load::load(path, std_dir);
    if (!loaded) {
        c.error = loaded.error().message;
        c.errors = true;
        return c;
    }
    std::vector<report::Diag> diags;
    for (const auto& d : loaded->diags) diags.push_back(report::from_syntax_diag(d));
    // Even a mere warning from loading keeps the checker from running.
    if (diags.empty()) {
        check::Checked found = check::analyze_dump(loaded->program, settings().check_gaps);
        for (const auto& d : found.diags)
            if (!library || !missing_main(d.rule, d.message)) diags.push_back(report::from_check_diag(d));
        compile::keep_trait_picks(*loaded, found);
    }
    if (!diags.empty()) c.report = report::report(loaded->program.files, loaded->texts, diags, json);
    // A warning lands in the report but leaves `errors` false, so report_checked prints it and
    // still returns the program.
    for (const auto& d : diags)
        if (!d.warning) c.errors = true;
    // Moved last, since the report above still reads the program's files and texts.
    c.loaded = std::move(*loaded);
    return c;
}

std::optional<load::Loaded> report_checked(Checked c) {
    if (!c.loaded) {
        io::eprint("error: " + c.error);
        return std::nullopt;
    }
    if (!c.report.empty()) io::eprint(c.report);
    if (c.errors) return std::nullopt;
    return std::move(c.loaded);
}

std::optional<load::Loaded> load_checked(const std::string& path, const std::string& std_dir, bool json,
                                         bool library) {
    return report_checked(load_quiet(path, std_dir, json, library));
}

}  // namespace zyl::main

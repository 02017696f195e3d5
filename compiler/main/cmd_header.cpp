/*
 * Turns a program's path into C header text in one pass: load, diagnose, gather doc comments,
 * generate, then print or write. Each stage runs only if the one before it left no error, so a
 * failed run leaves the output file untouched by this code up to the final write. Failures return
 * 2 and success 0.
 */
#include "main/cmd_header.hpp"

#include "check/checker.hpp"
#include "doc/docs.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/c_header.hpp"
#include "load/load.hpp"
#include "main/driver.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"

namespace zyl::main {

int header_command(const std::vector<std::string>& args, const std::string& std_dir) {
    std::string out;
    std::vector<std::string> paths;
    for (size_t k = 0; k < args.size(); ++k) {
        // A trailing `-o` has no value and counts as a path, so `a.zyl -o` yields two paths and
        // the usage message.
        if (args[k] == "-o" && k + 1 < args.size()) out = args[++k];
        else paths.push_back(args[k]);
    }
    if (paths.size() != 1) {
        io::eprint("usage: zyl header FILE|DIR [-o OUT.h]");
        return 2;
    }
    auto loaded = load::load(paths[0], std_dir);
    if (!loaded) {
        io::eprint("error: " + loaded.error().message);
        return 2;
    }
    std::vector<report::Diag> diags;
    for (const auto& d : loaded->diags) diags.push_back(report::from_syntax_diag(d));
    // The checker runs only when loading gave no diagnostics, so even a syntax warning skips it.
    if (diags.empty())
        for (const auto& d : check::analyze_dump(loaded->program, settings().check_gaps).diags) diags.push_back(report::from_check_diag(d));
    if (!diags.empty()) {
        io::eprint(report::report(loaded->program.files, loaded->texts, diags, false));
        // Warnings alone are printed but don't stop the header.
        for (const auto& d : diags)
            if (!d.warning) return 2;
    }
    // The doc comments above the exported functions go into the header.
    doc::DocMap docs;
    const auto& files = loaded->program.files;
    for (size_t k = 0; k < files.size() && k < loaded->texts.size(); k++)
        for (const auto& [line, d] : doc::by_line(loaded->texts[k])) docs[files[k].base + line] = d;
    std::string text = load::c_header(doc::attach_lines(loaded->program, docs), paths[0]);
    if (out.empty()) {
        io::print(text::trim_end(text));
        return 0;
    }
    if (auto w = fs::replace_file(out, text, std::nullopt); !w) {
        io::eprint("error: can't write " + out + ": " + fs::kind_text(w.error()));
        return 2;
    }
    return 0;
}

}  // namespace zyl::main

// `zyl mv [--dry-run] [--in DIR] NAME... MODULE`: each named declaration
// moved into MODULE of the package at DIR (the current folder unless
// given), as `zyl edit` moves it: uses requalified, `use` lines carried,
// and nothing written unless every move can be made.
#include "main/cmd_mv.hpp"

#include "edit/edit.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/driver.hpp"
#include "rules/rules.hpp"

namespace zyl::main {

int mv_command(const std::vector<std::string>& args, const std::string& std_dir) {
    auto usage = [] {
        io::eprint("usage: zyl mv [--dry-run] [--in DIR] NAME... MODULE (" + rules::code(Rule::mv_run_1) + ")");
        return 2;
    };
    bool dry = false;
    std::string dir = ".";
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dry-run") {
            dry = true;
        } else if (a == "--in") {
            if (i + 1 >= args.size()) return usage();
            dir = args[++i];
        } else if (text::starts_with(a, "-")) {
            io::eprint("error: unknown option `" + a + "`");
            return usage();
        } else {
            words.push_back(a);
        }
    }
    if (words.size() < 2) return usage();
    std::string module = words.back();
    words.pop_back();
    std::string edits = "[";
    for (size_t i = 0; i < words.size(); ++i)
        edits += std::string(i ? "," : "") + "{\"op\":\"move\",\"id\":" + json_quote(words[i]) +
                 ",\"to\":" + json_quote(module) + "}";
    edits += "]";
    std::vector<std::string> edit_args{dir};
    if (dry) edit_args.push_back("--dry-run");
    return edit::command(edit_args, std_dir, settings().check_gaps, &edits);
}

}  // namespace zyl::main

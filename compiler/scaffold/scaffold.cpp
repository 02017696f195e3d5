// The texts `zyl new` writes are fixed; only the project's name is filled in.
#include "scaffold/scaffold.hpp"

#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::scaffold {

namespace {

// The line end goes between the lines and once after the last, so a written file ends in one; an
// empty string in the list gives a blank line.
std::string lines(const std::vector<std::string>& ls) { return text::join(ls, "\n") + "\n"; }

// The result is the command's exit status: 1 for a failed file operation, where wrong usage gives
// 2. The verb follows "can't", so it is passed in its bare form, as "write" or "make".
int io_failure(const fs::IoError& e, const char* verb) {
    io::eprint(std::string("error: can't ") + verb + " " + e.path + ": " + fs::kind_text(e));
    return 1;
}

}  // namespace

// Command() joins an accepted name to file paths as it stands. As `/` and `.` are refused, the
// name can only be one folder directly under the current directory.
bool is_name(const std::string& name) {
    if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z')) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

// The mapping isn't reversible: `my-app` and `my_app` both give `my_app`.
std::string package_name(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '-') c = '_';
    return out;
}

// Only the package line depends on the name, and it takes the mapped form; the folder keeps the
// name as it was typed.
std::string manifest_text(const std::string& name) {
    return lines({"zyl 0.2",
                  "# `caps` is what `zyl run` lets this program reach: files under this directory and the temp "
                  "directory,",
                  "# no network, no other programs. A refused call names the entry to add here (`zyl explain "
                  "eff.allow.10`).",
                  "package " + package_name(name) + " caps fs=.,fs=@tmp,env,clock,random"});
}

// The name goes in unmapped, dashes included, since it stands only in a comment line. `{who}` is
// left for zyl to fill when the program runs. The test spells out what greet gives for "zyl", so a
// change to the greeting has to be made in both places.
std::string main_text(const std::string& name) {
    return lines({"## " + name + ": say what this program does.", "", "## The greeting for `who`.",
                  "fn greet(who str) str", "    \"Hello, {who}!\"", "", "fn main()", "    print(greet(\"world\"))", "",
                  "@test fn greets()", "    assert_eq(greet(\"zyl\"), \"Hello, zyl!\")"});
}

const std::vector<std::string>& core_lines() {
    static const std::vector<std::string> t = {
        "- Read `zyl card full` once, all of it (a few thousand tokens; bare `zyl card` is only the core), before "
        "writing code. It names the spellings agents guess wrong (Habits from other languages) and the code that "
        "compiles but does not do what you meant (the topic of that name); few diagnostics reach "
        "the second, so check it yourself.",
        "- `zyl check` and `zyl fix` rewrite some wrong spellings in your files and print `fixed ...`. "
        "Read the file again before you edit it.",
    };
    return t;
}

// The core lines come straight after the introduction, and the fixed list that follows opens with
// "Then look up", so it has to stay behind them.
std::string agents_md() {
    std::vector<std::string> ls = {"# AGENTS.md", "",
                                   "ZYL project: source is `.zyl`, the CLI is `zyl`. Use a tool when its line "
                                   "applies, not as a ritual.",
                                   ""};
    for (const std::string& l : core_lines()) ls.push_back(l);
    for (const char* l : {
             "- Then look up, never guess: `zyl card TOPIC` (one section), `zyl ask std WORDS` (std and methods), "
             "`zyl ask how WORDS`.",
             "- A diagnostic `error[RULE]`: `zyl check --fix FILE` applies the fixes it carries; `zyl explain RULE` "
             "gives the meaning and a fix.",
             "- Before editing a function you did not write: `zyl context FILE FN --budget 800` (callees, callers, "
             "types, tests), not the whole file.",
             "- Before changing a signature or a type: `zyl ask FILE what calls FN` (also: who uses T). Never grep.",
             "- Two candidate fixes: `zyl try FILE` checks and tests each on a copy.",
             "- After a change: `zyl check FILE`, then `zyl test FILE`; run the project's own build and test "
             "commands as well.",
             "- `zyl fmt FILE` formats; `zyl test FILE` runs the `@test` functions.",
             "- `.mcp.json` registers `zyl mcp`: the same tools as MCP calls (`zyl_ask`, `zyl_check`, `zyl_context`, "
             "...), each answered with what its command prints and its status.",
         })
        ls.push_back(l);
    return lines(ls);
}

// The JSON is written by hand, line by line: a server or key added here needs its own commas and
// braces to keep the file readable for a JSON parser.
std::string mcp_json() {
    return lines({"{", "  \"mcpServers\": {", "    \"zyl\": {", "      \"command\": \"zyl\",", "      \"args\": [\"mcp\"]",
                  "    }", "  }", "}"});
}

// One matching name is enough. A directory that can't be listed counts as no project, so kit_here
// answers with its usage error and status 2, not with an I/O failure.
bool is_project() {
    auto names = fs::list_dir(".");
    if (!names) return false;
    for (const std::string& n : *names)
        if (text::ends_with(n, ".zyl") || n == "zyl.pkg") return true;
    return false;
}

// Each of the two files is handled by itself: one that exists is printed as a block to add by
// hand, one that doesn't is written. There is no taking back here, unlike in command(): if
// `.mcp.json` can't be written, an AGENTS.md written just before stays, and the next run finds it
// and leaves it alone.
int kit_here(bool kit) {
    if (!kit) {
        io::eprint("error[tool.new.5]: `zyl new .` only writes the agent kit, so `--no-agent` leaves nothing to do");
        return 2;
    }
    // Tested before anything is written, so a refused directory is left as it was.
    if (!is_project()) {
        io::eprint("error[tool.new.5]: this directory holds no `.zyl` file or zyl.pkg; use `zyl new NAME` for a new "
                   "project");
        return 2;
    }
    // Holds only what this run created; when both files were there already it stays empty and no
    // "wrote" line is printed.
    std::vector<std::string> wrote;
    // Files of the project's own are never overwritten.
    if (fs::exists("AGENTS.md")) {
        io::print("AGENTS.md exists and was left alone; add this block to it:\n\n" + agents_md());
    } else {
        auto r = fs::write_text("AGENTS.md", agents_md());
        if (!r) return io_failure(r.error(), "write");
        wrote.push_back("AGENTS.md");
    }
    if (fs::exists(".mcp.json")) {
        io::print(".mcp.json exists and was left alone; register `zyl mcp` on stdio under mcpServers.zyl:\n\n" +
                  mcp_json());
    } else {
        auto r = fs::write_text(".mcp.json", mcp_json());
        if (!r) return io_failure(r.error(), "write");
        wrote.push_back(".mcp.json");
    }
    if (!wrote.empty()) io::print("wrote " + text::join(wrote, ", "));
    return 0;
}

// Returns 0 when done, 1 when a file operation failed and 2 for wrong words or a name that can't
// be used. All the words are read before the disk is touched, so `--no-agent` may stand before or
// after the name.
int command(const std::vector<std::string>& words) {
    bool kit = true;
    std::vector<std::string> names;
    for (const std::string& w : words) {
        if (w == "--no-agent") {
            kit = false;
        } else if (w.size() > 1 && w[0] == '-') {
            // A lone `-` doesn't get here: it is collected as a name, and is_name refuses it
            // later.
            io::eprint(text::option_error(w, "usage: zyl new [--no-agent] NAME"));
            return 2;
        } else {
            names.push_back(w);
        }
    }
    if (names.size() != 1) {
        io::eprint("usage: zyl new [--no-agent] NAME");
        return 2;
    }
    const std::string& name = names[0];
    // This has to come before the name checks, because is_name refuses `.`.
    if (name == ".") return kit_here(kit);
    if (!is_name(name)) {
        io::eprint("error[tool.new.1]: `" + name +
                   "` isn't a package name; use lowercase letters, digits, `_` and `-`, starting with a letter");
        return 2;
    }
    // Checked before the folder is made: the clean-up further down removes the folder by this
    // name, and must not meet one that was there before.
    if (fs::exists(name)) {
        io::eprint("error[tool.new.1]: `" + name + "` already exists; choose another name");
        return 2;
    }
    if (auto r = fs::make_dir(name); !r) return io_failure(r.error(), "make");
    // The list drives both the writing and the taking back, which relies on the files before index
    // k having been written.
    std::vector<std::pair<std::string, std::string>> files = {{"zyl.pkg", manifest_text(name)},
                                                              {"main.zyl", main_text(name)}};
    if (kit) {
        files.push_back({"AGENTS.md", agents_md()});
        files.push_back({".mcp.json", mcp_json()});
    }
    // A project is made whole or not at all: a failed write (a full disk)
    // takes back the folder and what went into it, so the name stays free.
    for (size_t k = 0; k < files.size(); ++k) {
        auto r = fs::write_text(name + "/" + files[k].first, files[k].second);
        if (r) continue;
        // If the third write fails, k is 2 and files 0 and 1 are removed before their folder. The
        // results of the removals are dropped, so that the error reported is the one that stopped
        // the write.
        for (size_t j = 0; j < k; ++j) (void)fs::remove(name + "/" + files[j].first);
        (void)fs::remove(name);
        return io_failure(r.error(), "write");
    }
    // These names are spelled out apart from `files`, so a file added to the list has to be added
    // here too.
    io::print("created " + name + "/ (" + (kit ? "zyl.pkg, main.zyl, AGENTS.md, .mcp.json" : "zyl.pkg, main.zyl") + ")");
    io::print("next: zyl run " + name + "    zyl test " + name + "/main.zyl");
    io::print("runs reach only files under " + name + "/ (no network, no other programs); `caps` in " + name +
              "/zyl.pkg lists more");
    // Only a hint: the project is complete by now, and the status stays 0.
    if (proc::which("zyl").empty())
        io::eprint("hint: `zyl` is not on your PATH, so the kit's commands won't run; `zyl doctor --path` prints the "
                   "line to add");
    return 0;
}

}  // namespace zyl::scaffold

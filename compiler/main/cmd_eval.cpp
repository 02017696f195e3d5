// `zyl eval 'EXPR' ['EXPR'...]`: the value and type of expressions, with no
// file. The parts become, in order, the body of a scratch program's `main`:
// a `use M` part its imports, a binding (`x := ...`, `x = ...`, `x += ...`)
// a statement, any other part a value, printed with the type the checker
// gives it. A part whose value can't be bound (a call that gives nothing)
// runs as a statement; a value with no text form shows its type alone.
#include "main/cmd_eval.hpp"

#include <algorithm>
#include <set>

#include "check/checker.hpp"
#include "compile/private_dirs.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "main/cmd_check.hpp"
#include "main/driver.hpp"
#include "main/prepare_run.hpp"
#include "report/diag.hpp"
#include "report/report.hpp"
#include "rules/rules.hpp"
#include "stdfn/modules.hpp"

namespace zyl::main {

namespace {

enum class Kind { Use, Binding, Value, Statement };

struct Part {
    std::string text;
    Kind kind = Kind::Value;
    std::string ty;
    bool shown = true;  // false: the value has no text form
};

bool ident_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

// `x := e`, `mut x := e`, `x = e` and `x op= e`; `x == e` is a value.
bool is_binding(const std::string& t) {
    size_t i = 0;
    if (text::starts_with(t, "mut ")) i = 4;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size() || !ident_start(t[i])) return false;
    while (i < t.size() && (ident_char(t[i]) || t[i] == '.')) ++i;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i + 1 < t.size() && t[i] == ':' && t[i + 1] == '=') return true;
    if (i < t.size() && t[i] == '=') return i + 1 >= t.size() || t[i + 1] != '=';
    if (i + 1 < t.size() && std::string("+-*/%").find(t[i]) != std::string::npos && t[i + 1] == '=') return true;
    return false;
}

std::string value_name(size_t i) { return "__eval_" + std::to_string(i + 1); }

// The scratch program, and for each of its lines the part it holds (-1 for
// none) and where the part's text starts on it.
struct Layout {
    std::string text;
    std::vector<int> part;
    std::vector<int64_t> col;
};

Layout layout(const std::vector<Part>& parts, bool prints) {
    Layout l;
    auto line = [&](const std::string& s, int part, int64_t col) {
        l.text += s + "\n";
        l.part.push_back(part);
        l.col.push_back(col);
    };
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].kind == Kind::Use) line(parts[i].text, int(i), 0);
    line("fn main()", -1, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.kind == Kind::Use) continue;
        if (p.kind != Kind::Value) {
            line("    " + p.text, int(i), 4);
            continue;
        }
        std::string head = "    " + value_name(i) + " := ";
        line(head + p.text, int(i), int64_t(head.size()));
        if (!prints) continue;
        std::string v = value_name(i);
        bool plain = p.ty.find_first_of("{}\"\\") == std::string::npos && p.ty != "?" && !p.ty.empty();
        std::string ty = plain ? " : " + p.ty : "";
        if (!p.shown)
            line("    print(\"(no text form)" + ty + "\")", int(i), 4);
        else if (p.ty == "str")
            line("    print(\"{" + v + ".to_json()}" + ty + "\")", int(i), 4);
        else
            line("    print(\"{" + v + "}" + ty + "\")", int(i), 4);
    }
    // The bindings count as used, so the build warns of none of them.
    if (prints)
        for (const auto& p : parts)
            if (p.kind == Kind::Binding && p.text.find(":=") != std::string::npos) {
                std::string n = text::trim(p.text.substr(0, p.text.find(":=")));
                if (text::starts_with(n, "mut ")) n = text::trim(n.substr(4));
                line("    _ := " + n, -1, 0);
            }
    return l;
}

struct Verdict {
    std::vector<report::Diag> errors;  // file-relative positions
    std::map<std::string, std::string> types;
};

// The scratch program checked as `zyl check` checks it; with `types`, and
// when it checks clean, the types the checker gave the values too.
Verdict check_text(const std::string& path, const std::string& text, const std::string& std_dir, bool types) {
    Verdict v;
    load::TextMap over;
    over.set(path, text);
    Found f = find_diags(path, std_dir, over, CheckScope{});
    if (!f.loaded) {
        report::Diag d;
        d.rule = rules::code(Rule::eval_run_1);
        d.message = f.error;
        v.errors.push_back(d);
        return v;
    }
    for (auto d : f.diags) {
        if (d.warning) continue;
        auto [file, at] = report::locate(f.loaded->program.files, d.pos);
        d.pos = file == path ? at : ast::Pos{0, 0};
        v.errors.push_back(d);
    }
    if (!types || !v.errors.empty()) return v;
    for (const auto& r : check::analyze(f.loaded->program, true, settings().check_gaps).local_rows)
        if (text::starts_with(r.name, "__eval_")) v.types[r.name] = r.ty;
    return v;
}

int part_at(const Layout& l, const report::Diag& d) {
    int64_t k = d.pos.line - 1;
    return k >= 0 && k < int64_t(l.part.size()) ? l.part[size_t(k)] : -1;
}

// Errors as the compiler shows them, with `eval:N:COL` for column COL of
// part N.
int report_errors(const Layout& l, const std::vector<Part>& parts, const std::vector<report::Diag>& errors) {
    report::Columns cols;
    static const std::string none;
    for (const auto& d : errors) {
        int p = part_at(l, d);
        std::string head = "eval: ";
        int64_t col = 0;
        if (p >= 0) {
            col = std::max<int64_t>(1, d.pos.col - l.col[size_t(d.pos.line - 1)]);
        } else if (d.pos.line > int64_t(l.part.size()) && !l.part.empty() && l.part.back() >= 0) {
            // Past the scratch program's end: the last part ended too soon
            // (`1 +`), so the place is just after its text.
            p = l.part.back();
            col = int64_t(text::char_count(parts[size_t(p)].text)) + 1;
        }
        if (p >= 0) head = "eval:" + std::to_string(p + 1) + ":" + std::to_string(col) + ": ";
        const std::string& src = p >= 0 ? parts[size_t(p)].text : none;
        io::eprint(head + "error[" + d.rule + "]: " + d.message);
        if (p >= 0 && src.find('\n') == std::string::npos) {
            // A long part shows a window around the column, as a file's
            // report does, not the whole part under each error.
            report::Excerpt e = report::excerpt(src, col, &cols);
            int64_t caret = e.text == src ? std::min<int64_t>(col - 1, int64_t(src.size())) : e.caret - 1;
            io::eprint("    " + e.text);
            io::eprint("    " + std::string(size_t(std::max<int64_t>(caret, 0)), ' ') + "^");
        }
        // A help that names the scratch program's own locals would mislead.
        if (d.help && d.help->find("__eval_") == std::string::npos) io::eprint("help: " + *d.help);
    }
    return 2;
}

// A trap's places in the scratch program become places in the parts: its
// `PATH:LINE:COL:` head, the source line shown under it and its caret; the
// frames of `main` go.
std::string at_parts(const std::string& err, const std::string& path, const Layout& l,
                     const std::vector<Part>& parts) {
    std::string out;
    int part = -1;
    int64_t col = 0;
    for (const auto& line : text::split(err, "\n")) {
        std::string t = text::trim(line);
        if (text::starts_with(line, path + ":")) {
            std::string rest = line.substr(path.size() + 1);
            size_t c1 = rest.find(':'), c2 = c1 == std::string::npos ? c1 : rest.find(':', c1 + 1);
            int64_t ln = c2 == std::string::npos ? 0 : num::parse_int(rest.substr(0, c1)).value_or(0);
            int64_t cl = c2 == std::string::npos ? 0 : num::parse_int(rest.substr(c1 + 1, c2 - c1 - 1)).value_or(0);
            part = ln >= 1 && ln <= int64_t(l.part.size()) ? l.part[size_t(ln - 1)] : -1;
            if (part >= 0) {
                col = std::max<int64_t>(1, cl - l.col[size_t(ln - 1)]);
                out += "eval:" + std::to_string(part + 1) + ":" + std::to_string(col) + rest.substr(c2) + "\n";
                continue;
            }
        } else if (part >= 0 && t.find(" | ") != std::string::npos && !t.empty() && t[0] >= '0' && t[0] <= '9') {
            out += "    " + parts[size_t(part)].text + "\n";
            continue;
        } else if (part >= 0 && text::starts_with(t, "| ") && text::ends_with(t, "^")) {
            out += "    " + std::string(size_t(col - 1), ' ') + "^\n";
            continue;
        } else if (part >= 0 && text::starts_with(t, "at ") && text::ends_with(t, " in main()")) {
            continue;
        }
        out += line + "\n";
    }
    while (text::ends_with(out, "\n\n")) out.pop_back();
    if (!text::ends_with(err, "\n") && text::ends_with(out, "\n")) out.pop_back();
    return out;
}

}  // namespace

int eval_command(const std::vector<std::string>& args, const std::string& std_dir) {
    static const char* const USAGE =
        "usage: zyl eval 'EXPR' ['EXPR'...]   (also a binding `x := ...` or `use M` as a part)";
    std::vector<Part> parts;
    for (const auto& a : args) {
        std::string t = text::trim(a);
        if (t.empty() || t.find('\n') != std::string::npos) {
            io::eprint(std::string(t.empty() ? "error: an empty part" : "error: a part spans lines") + " (" +
                       rules::code(Rule::eval_run_1) + ")");
            io::eprint(USAGE);
            return 2;
        }
        Part p;
        p.text = t;
        p.kind = text::starts_with(t, "use ") ? Kind::Use : is_binding(t) ? Kind::Binding : Kind::Value;
        // The scratch program has no modules of its own: `use bigint` can
        // only mean the standard one, which a file writes `use std.bigint`.
        if (p.kind == Kind::Use) {
            std::string m = text::trim(t.substr(4));
            const auto& builtin = stdfn::module_names();
            const auto& sources = stdfn::source_module_names();
            if (!text::starts_with(m, "std.") &&
                (std::find(builtin.begin(), builtin.end(), m) != builtin.end() ||
                 std::find(sources.begin(), sources.end(), "std." + m) != sources.end()))
                p.text = "use std." + m;
        }
        parts.push_back(p);
    }
    bool values = false;
    for (const auto& p : parts) values = values || p.kind != Kind::Use;
    if (!values) {
        io::eprint(USAGE);
        return 2;
    }
    auto dir = compile::make_private_temp_dir("zyl-eval.");
    if (!dir) {
        io::eprint("error: can't make a scratch folder: " + dir.error().to_str());
        return 2;
    }
    std::string path = path::join(*dir, "eval.zyl");
    auto stop = [&](int st) {
        compile::remove_private_dir(*dir);
        return st;
    };
    // A value that can't be bound (a call that gives nothing) runs as a
    // statement.
    Verdict v;
    Layout l;
    for (;;) {
        l = layout(parts, false);
        v = check_text(path, l.text, std_dir, true);
        bool again = false;
        for (const auto& d : v.errors) {
            int p = part_at(l, d);
            if (p >= 0 && parts[size_t(p)].kind == Kind::Value && d.rule == rules::code(Rule::expr_bind_1)) {
                parts[size_t(p)].kind = Kind::Statement;
                again = true;
            }
        }
        if (again) continue;
        if (!v.errors.empty()) return stop(report_errors(l, parts, v.errors));
        break;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        auto it = v.types.find(value_name(i));
        if (it != v.types.end()) parts[i].ty = it->second;
    }
    // A value whose printing doesn't check has no text form.
    for (;;) {
        l = layout(parts, true);
        v = check_text(path, l.text, std_dir, false);
        if (v.errors.empty()) break;
        int p = part_at(l, v.errors[0]);
        if (p < 0 || parts[size_t(p)].kind != Kind::Value || !parts[size_t(p)].shown)
            return stop(report_errors(l, parts, v.errors));
        parts[size_t(p)].shown = false;
    }
    if (auto w = fs::write_text(path, l.text); !w.ok()) {
        io::eprint("error: can't write " + path + ": " + w.error().to_str());
        return stop(2);
    }
    // Checked above: the build's own check would show its warnings with the
    // scratch program's file and names.
    mir::OptSwitches s = settings();
    s.build_check = false;
    std::string exe = cli_prepare_with(path, 0, 0, false, s);
    compile::remove_private_dir(*dir);
    proc::Options o;
    o.inherit_stdin = true;
    auto r = proc::run(exe, {}, o);
    if (!r) {
        io::eprint("error: can't start " + exe + ": " + r.error().to_str());
        return 2;
    }
    io::out(r->out);
    io::err(at_parts(r->err, path, l, parts));
    return r->status;
}

}  // namespace zyl::main

// One fix run: reading the file, the rounds, and the final write and summary.
#include "fixrun/fixrun.hpp"

#include <algorithm>
#include <map>

#include "ast/lines.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::fixrun {


Run begin(const std::vector<std::string>& args, Tools tools) {
    Run run;
    run.tools = std::move(tools);
    for (const std::string& a : args) {
        if (a == "--dry-run") run.dry_run = true;
        if (a == "--json") run.json = true;
    }
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (text::starts_with(a, "--")) {
            if (a == "--dry-run" || a == "--json") continue;
            io::eprint("error: unknown option " + a + " for `zyl fix`");
            run.code = 2;
            return run;
        }
        files.push_back(a);
    }
    if (files.size() != 1) {
        io::eprint("usage: zyl fix FILE [--dry-run] [--json]");
        run.code = 2;
        return run;
    }
    run.path = files[0];
    auto read = fs::read_text(run.path);
    if (!read) {
        io::eprint("error: can't read " + run.path + ": " + fs::kind_text(read.error()));
        if (read.error().kind == fs::IoKind::IsDir)
            io::eprint("help: `zyl fix` fixes one file at a time: name a file of the folder, such as " +
                       path::join(run.path, "main.zyl"));
        run.code = 2;
        return run;
    }
    // A file too long to load is refused before it is formatted.
    if (text::line_count(*read) >= ast::FILE_LINES) {
        io::eprint("error: " + run.path + " has more than " + std::to_string(ast::FILE_LINES - 1) + " lines");
        run.code = 2;
        return run;
    }
    run.text = *read;
    run.before = *read;
    if (run.tools.format) {
        Formatted f = run.tools.format(run.text);
        run.was_formatted = f.code == 0 && f.text == run.text;
    }
    return run;
}

std::vector<int64_t> line_starts(const std::vector<char32_t>& chars) {
    std::vector<int64_t> starts{0};
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == U'\n') starts.push_back(static_cast<int64_t>(i) + 1);
    return starts;
}

std::optional<int64_t> offset(const std::vector<int64_t>& starts, int64_t n, ast::Pos p) {
    int64_t lines = static_cast<int64_t>(starts.size());
    if (p.line < 1 || p.line > lines) return std::nullopt;
    // A column past its line's end would land on a later line: refuse it
    // rather than edit text the fix never meant.
    int64_t line_end = p.line < lines ? starts[p.line] - 1 : n;
    int64_t at = starts[p.line - 1] + p.col - 1;
    if (p.col < 1 || at > line_end || at < 0 || at > n) return std::nullopt;
    return at;
}

std::vector<Chosen> choose(const std::vector<Diag>& diags, const std::string& source) {
    std::vector<char32_t> cs = text::chars(source);
    int64_t n = static_cast<int64_t>(cs.size());
    std::vector<int64_t> starts = line_starts(cs);
    // The spans taken so far, joined where they touch, by their start: they
    // don't overlap, so only the one starting last at or before a span's
    // end can meet it, and a round of many fixes stays n log n.
    std::map<int64_t, int64_t> taken;
    auto meets = [&](const Span& s) {
        auto it = taken.upper_bound(s.to);
        return it != taken.begin() && std::prev(it)->second >= s.from;
    };
    std::vector<Chosen> result;
    for (const Diag& d : diags) {
        if (d.fixes.empty()) continue;
        const fix::Fix& f = d.fixes.front();
        std::vector<Span> spans;
        bool refused = false;
        for (const fix::Edit& e : f.edits) {
            auto from = offset(starts, n, e.pos);
            auto to = offset(starts, n, e.end);
            // An end before its start cannot be applied.
            if (from && to && *from <= *to) {
                spans.push_back(Span{*from, *to, e.text});
            } else {
                refused = true;
            }
        }
        if (refused) continue;
        if (std::any_of(spans.begin(), spans.end(), meets)) continue;
        for (const Span& sp : spans) {
            int64_t from = sp.from, to = sp.to;
            // Join it with every taken span it meets (its own fix's).
            for (auto it = taken.upper_bound(to); it != taken.begin();) {
                --it;
                if (it->second < from) break;
                from = std::min(from, it->first);
                to = std::max(to, it->second);
                it = taken.erase(it);
            }
            taken[from] = to;
        }
        result.push_back(Chosen{d.rule, d.pos, f.title, spans, !f.sure});
    }
    return result;
}

namespace {

// A run of spans that overlap: applied as before, last first, on its own
// stretch of the text.
void apply_cluster(std::vector<char32_t>& out, const std::vector<char32_t>& cs, std::vector<Span>& spans, size_t a,
                   size_t b, int64_t from, int64_t to, bool crlf) {
    std::vector<char32_t> part(cs.begin() + from, cs.begin() + to);
    for (size_t k = b; k-- > a;) {
        Span& s = spans[k];
        if (crlf) s.text = text::with_crlf(s.text);
        // Clamped: overlapping edits within one fix may have shrunk the text.
        int64_t size = static_cast<int64_t>(part.size());
        int64_t f = std::min(s.from - from, size), t = std::min(std::max(s.to - from, f), size);
        std::vector<char32_t> repl = text::chars(s.text);
        part.erase(part.begin() + f, part.begin() + t);
        part.insert(part.begin() + f, repl.begin(), repl.end());
    }
    out.insert(out.end(), part.begin(), part.end());
}

}  // namespace

std::string apply(const std::string& source, const std::vector<Chosen>& chosen) {
    std::vector<Span> spans;
    for (const Chosen& c : chosen) spans.insert(spans.end(), c.edits.begin(), c.edits.end());
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& x, const Span& y) { return x.from < y.from || (x.from == y.from && x.to < y.to); });
    std::vector<char32_t> cs = text::chars(source);
    int64_t size = static_cast<int64_t>(cs.size());
    // Fixes write bare line feeds; a file whose lines end in CR LF keeps them.
    bool crlf = text::crlf_lines(source);
    // One pass over the text: the stretch before each run of overlapping
    // spans is copied, then the run is applied.
    std::vector<char32_t> out;
    out.reserve(cs.size());
    int64_t at = 0;
    for (size_t a = 0; a < spans.size();) {
        int64_t from = std::min(spans[a].from, size), to = std::min(std::max(spans[a].to, from), size);
        size_t b = a + 1;
        while (b < spans.size() && spans[b].from <= to) to = std::max(to, std::min(spans[b++].to, size));
        from = std::max(from, at);
        to = std::max(to, from);
        out.insert(out.end(), cs.begin() + at, cs.begin() + from);
        apply_cluster(out, cs, spans, a, b, from, to, crlf);
        at = to;
        a = b;
    }
    out.insert(out.end(), cs.begin() + at, cs.end());
    return text::from_chars(out);
}

static std::string applied_line(const Run& run, const Chosen& c) {
    if (!run.json) {
        return "fixed " + ast::place_text(run.path, c.pos) + ": [" + c.rule + "] " + c.title +
               (c.offered ? " (offered: see that it keeps the meaning)" : "") + "\n";
    }
    Json inner = Json::obj();
    inner.add("round", Json::num(static_cast<double>(run.rounds)));
    inner.add("rule", Json::str(c.rule));
    inner.add("line", Json::num(static_cast<double>(c.pos.line)));
    inner.add("col", Json::num(static_cast<double>(c.pos.col)));
    inner.add("title", Json::str(c.title));
    inner.add("sure", Json::boolean(!c.offered));
    Json line = Json::obj();
    line.add("api", Json::num(1));
    line.add("applied", inner);
    return line.to_text() + "\n";
}

bool step(Run& run, const Diagnosis& d) {
    std::vector<Diag> kept;
    for (const Diag& g : d.diags) {
        if (run.sure_only && (g.warning || g.fixes.empty() || !g.fixes.front().sure)) continue;
        // An unused binding is often work in progress; never remove it here.
        if (g.rule == rules::code(Rule::expr_bind_14)) continue;
        kept.push_back(g);
    }
    std::vector<Chosen> chosen = choose(kept, run.text);
    if (chosen.empty()) return false;
    run.rounds += 1;
    for (const Chosen& c : chosen) {
        run.applied += 1;
        run.rules.push_back(c.rule);
        run.out += applied_line(run, c);
    }
    run.text = fixrun::apply(run.text, chosen);
    return true;
}

void reformat(Run& run) {
    if (run.applied == 0 || !run.was_formatted || !run.tools.format) return;
    Formatted f = run.tools.format(run.text);
    if (f.code == 0) run.text = f.text;
}

int64_t finish(Run& run, const Diagnosis& d) {
    int64_t errors = d.other_errors;
    for (const Diag& g : d.diags)
        if (!g.warning) ++errors;
    if (run.applied > 0 && run.text != run.before) {
        if (run.dry_run) {
            if (!run.json && run.tools.diff) run.out += run.tools.diff(run.path, run.before, run.text);
        } else {
            auto w = fs::replace_text(run.path, run.text);
            if (!w) {
                io::eprint("error: can't write " + run.path + ": " + fs::kind_text(w.error()));
                return 2;
            }
        }
    }
    if (run.json) {
        Json s = Json::obj();
        s.add("api", Json::num(1));
        s.add("summary", Json::boolean(true));
        s.add("applied", Json::num(static_cast<double>(run.applied)));
        s.add("rounds", Json::num(static_cast<double>(run.rounds)));
        s.add("dry_run", Json::boolean(run.dry_run));
        s.add("clean", Json::boolean(errors == 0));
        s.add("errors", Json::num(static_cast<double>(errors)));
        run.out += s.to_text() + "\n";
    } else {
        run.out += std::string(run.dry_run ? "would apply" : "applied") + " " + std::to_string(run.applied) +
                   " fix(es) in " + std::to_string(run.rounds) + " round(s); " + std::to_string(errors) +
                   " error(s) remain\n";
    }
    emit(run.out, false);
    if (!d.diags.empty() || d.other_errors > 0) emit(d.report, true);
    return errors == 0 ? 0 : 1;
}

void emit(const std::string& t, bool to_err) {
    if (t.empty()) return;
    std::string body = t.back() == '\n' ? t.substr(0, t.size() - 1) : t;
    if (to_err) {
        io::eprint(body);
    } else {
        io::print(body);
    }
}

const std::string& output(const Run& run) { return run.out; }

}  // namespace zyl::fixrun

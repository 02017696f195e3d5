// The one engine of certain fixes: `check`, `check --fix` and `fix` all take
// their certain fixes from here, so a program gets the same ones whichever
// command applies them. Rounds run in memory, the loader's fixes before the
// checker's; a round of checker fixes that leaves the program with more
// errors than before is taken back and its fixes are tried one at a time,
// and a fix that still adds errors is left out and its diagnostic reported
// as it is.
#include <algorithm>
#include <set>

#include "ast/lines.hpp"
#include "compile/c_symbols.hpp"
#include "compile/program_check.hpp"
#include "compile/target.hpp"
#include "check/checker.hpp"
#include "derive/derive.hpp"
#include "fix/fix.hpp"
#include "host/json.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "main/cmd_check.hpp"
#include "main/driver.hpp"
#include "main/stop.hpp"

namespace zyl::main {

std::string left_out_json(const fixrun::Diag& d, const std::string& path, const char* before_key, int64_t before,
                          const char* after_key, std::optional<int64_t> after) {
    Json inner = Json::obj();
    inner.add("rule", Json::str(d.rule));
    inner.add("path", Json::str(path));
    inner.add("line", Json::num(double(d.pos.line)));
    inner.add("col", Json::num(double(d.pos.col)));
    inner.add("title", Json::str(d.fixes[0].title));
    inner.add(before_key, Json::num(double(before)));
    if (after) inner.add(after_key, Json::num(double(*after)));
    Json j = Json::obj();
    j.add("api", Json::num(1));
    j.add("left_out", inner);
    return j.to_text();
}

namespace {


// Whether a round of checker fixes left the program worse. The loader's
// own fixes are not judged by counting: mending one broken line lets the
// parser reach the next, whose errors it could not see before.
bool worse(const Found& after, const Found& before) {
    if (!after.loaded) return true;
    return after.syntax_errors > before.syntax_errors || after.errors > before.errors;
}

std::vector<fixrun::Diag> settled(const std::vector<fixrun::Diag>& ds, const std::string& text) {
    fix::Lines lines = fix::split_lines(text);
    std::vector<fixrun::Diag> out;
    for (const auto& d : ds) out.push_back(fixrun::Diag{d.rule, d.pos, d.warning, fix::settle_fixes(d.fixes, lines)});
    return out;
}

std::string plain(std::string p) {
    while (text::starts_with(p, "./")) p = p.substr(2);
    return p;
}

std::string line_at(const std::string& text, int64_t line) {
    std::vector<std::string> lines = text::split(text, "\n");
    return line >= 1 && line <= int64_t(lines.size()) ? lines[size_t(line - 1)] : "";
}

struct Engine {
    const std::string& path;
    const std::string& std_dir;
    const CheckScope& scope;
    const CertainOptions& opts;
    Certain out;
    std::set<std::string> refused;  // fixes taken back, by file, rule, title and line text
    std::string root_key;           // the loader's path of the root run's file
    // A fix written, with the line it left and the rules of the errors that
    // line held before: when the fix of an error new on that line is left
    // out, the fix traded its error for one that stays, and is taken back.
    struct Written {
        std::string file, key, line;
        fixrun::Diag d;
        std::set<std::string> rules_before;
        int64_t before = 0, after = 0;
    };
    std::vector<Written> written;
    std::optional<Written> retake;

    fixrun::Run& run_of(const std::string& file) {
        if (file == root_key && opts.root) return *opts.root;
        if (auto* r = out.runs.find(file)) return *r;
        fixrun::Run r = fixrun::begin({file}, fix_tools());
        r.sure_only = true;
        out.runs.set(file, std::move(r));
        return *out.runs.find(file);
    }

    load::TextMap texts() const {
        load::TextMap m;
        for (const auto& [file, r] : out.runs)
            if (r.code < 0) m.set(file, r.text);
        if (opts.root && !root_key.empty()) m.set(root_key, opts.root->text);
        return m;
    }

    std::string key(const std::string& file, const fixrun::Diag& d, const std::string& text) const {
        return file + "\n" + d.rule + "\n" + d.fixes[0].title + "\n" + line_at(text, d.pos.line);
    }

    // The loader's diagnostics while there are any with a certain fix:
    // the checker's are placed against code the parser may not have read
    // whole. They come first in the list.
    static std::vector<report::Diag> round_diags(const Found& f, bool loader) {
        size_t n = std::min(size_t(f.syntax_errors), f.diags.size());
        if (loader) return std::vector<report::Diag>(f.diags.begin(), f.diags.begin() + std::ptrdiff_t(n));
        return std::vector<report::Diag>(f.diags.begin() + std::ptrdiff_t(n), f.diags.end());
    }
    static bool loader_round(const Found& f) { return has_sure_fix(round_diags(f, true)); }

    // The certain fixes of a round: the loader's while it has any not
    // taken back, then the checker's, so a loader fix left out doesn't
    // hold back the checker's fixes of other lines.
    std::vector<std::pair<std::string, std::vector<fixrun::Diag>>> picks(const Found& f, bool& loader) {
        loader = loader_round(f);
        auto all = picks_of(f, round_diags(f, loader));
        if (all.empty() && loader) {
            loader = false;
            all = picks_of(f, round_diags(f, false));
        }
        return all;
    }

    // The certain fixes of a diagnosis, file by file, not yet refused.
    std::vector<std::pair<std::string, std::vector<fixrun::Diag>>> picks_of(const Found& f,
                                                                            const std::vector<report::Diag>& diags) {
        std::vector<std::pair<std::string, std::vector<fixrun::Diag>>> all;
        const auto& files = f.loaded->program.files;
        std::set<std::string> seen;
        for (const auto& file : files) {
            if (text::starts_with(file.path, "<std>/") || !load::is_user_file(file.path)) continue;
            if (!seen.insert(file.path).second) continue;
            if (opts.only_root && file.path != root_key) continue;
            if (!opts.only_files.empty() &&
                std::find(opts.only_files.begin(), opts.only_files.end(), file.path) == opts.only_files.end())
                continue;
            // The fix command's own run says where each diagnostic is, as
            // its later rounds do.
            bool own = opts.root && file.path == root_key;
            std::vector<fixrun::Diag> ds = certain_picks(files, diags, file, own);
            if (ds.empty()) continue;
            fixrun::Run& r = run_of(file.path);
            if (r.code >= 0) continue;  // unreadable: fixrun::begin said so
            std::vector<fixrun::Diag> kept;
            // Nothing taken back yet (the usual case): no key is needed, and
            // a key for each of many fixes would read the whole text again.
            for (auto& d : settled(ds, r.text))
                if (!d.fixes.empty() && (refused.empty() || !refused.count(key(file.path, d, r.text))))
                    kept.push_back(std::move(d));
            if (!kept.empty()) all.emplace_back(file.path, std::move(kept));
        }
        return all;
    }

    struct Snapshot {
        OrderedMap<std::string, fixrun::Run> runs;
        std::optional<fixrun::Run> root;
    };
    Snapshot snapshot() const { return Snapshot{out.runs, opts.root ? std::optional(*opts.root) : std::nullopt}; }
    void restore(const Snapshot& s) {
        out.runs = s.runs;
        if (opts.root) *opts.root = *s.root;
    }

    bool step(const std::string& file, const std::vector<fixrun::Diag>& ds) {
        fixrun::Run& r = run_of(file);
        bool sure = r.sure_only;
        r.sure_only = true;
        bool stepped = fixrun::step(r, fixrun::Diagnosis{ds, ""});
        r.sure_only = sure;
        return stepped;
    }

    void leave_out(const std::string& file, const fixrun::Diag& d, const std::string& text, const Found& before,
                   const Found& after, bool trade = false) {
        refused.insert(key(file, d, text));
        std::string errs = after.loaded ? std::to_string(after.errors) : "a program that does not load";
        note_left_out(file, d, before.errors, after.loaded ? std::optional<int64_t>(after.errors) : std::nullopt,
                      trade ? "what it writes would hold an error with no certain fix"
                            : "it would leave " + errs + " error(s) where there are " + std::to_string(before.errors));
    }

    // Once no round has a fix left: a fix whose line holds an error it
    // didn't hold before, whose certain fix was left out and would rewrite
    // what the fix wrote, traded its error for that one. (Another error of
    // the line is one the fix let the parser or checker see.)
    void find_trade(const Found& current) {
        if (!current.loaded) return;
        for (const auto& w : written) {
            const auto* run = out.runs.find(w.file);
            const std::string& text = w.file == root_key && opts.root ? opts.root->text : run ? run->text : "";
            std::vector<std::string> lines = text::split(text, "\n");
            for (const auto& sf : current.loaded->program.files) {
                if (sf.path != w.file) continue;
                for (const auto& d : current.diags) {
                    int64_t line = d.pos.line - sf.base;
                    if (d.warning || d.edits.empty() || !d.edits[0].sure || line < 1 || line > int64_t(lines.size()) || lines[size_t(line - 1)] != w.line ||
                        w.rules_before.count(d.rule))
                        continue;
                    if (!rewrites(current.loaded->program.files, d, sf, text, w, line)) continue;
                    retake = w;
                    return;
                }
            }
        }
    }

    void note_left_out(const std::string& file, const fixrun::Diag& d, int64_t before, std::optional<int64_t> after,
                       const std::string& why) {
        out.left_out_marks.push_back(d.rule + "\n" + d.fixes[0].title);
        std::string at = file + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col);
        if (opts.json)
            out.left_out.push_back(left_out_json(d, file, "errors_before", before, "errors_after", after));
        else
            out.left_out.push_back("note: " + at + ": left out the certain fix `" + d.fixes[0].title + "` [" + d.rule +
                                   "]: " + why);
    }

    // Whether the certain fix of `d` rewrites the place where `w` wrote.
    static bool rewrites(const std::vector<ast::SourceFile>& files, const report::Diag& d, const ast::SourceFile& sf,
                         const std::string& text, const Written& w, int64_t line) {
        if (w.d.fixes.empty() || w.d.fixes[0].edits.empty()) return false;
        int64_t col = w.d.fixes[0].edits[0].pos.col;
        fix::Lines ls = fix::split_lines(text);
        for (const auto& f : certain_picks(files, {d}, sf, false))
            for (const auto& fx : fix::settle_fixes(f.fixes, ls))
                for (const auto& e : fx.edits)
                    if (e.pos.line <= line && e.end.line >= line && (e.pos.line < line || e.pos.col <= col) &&
                        (e.end.line > line || col < e.end.col))
                        return true;
        return false;
    }

    // The errors at a line of a file that carry no certain fix, those from
    // column `from` to `to` (the text a fix wrote).
    static int64_t unsure_at(const Found& f, const std::string& file, int64_t line, int64_t from, int64_t to) {
        if (!f.loaded) return 0;
        int64_t base = -1;
        for (const auto& sf : f.loaded->program.files)
            if (sf.path == file) base = sf.base;
        int64_t n = 0;
        if (base >= 0)
            for (const auto& d : f.diags)
                n += !d.warning && d.pos.line == base + line && d.pos.col >= from && d.pos.col <= to &&
                     (d.edits.empty() || !d.edits[0].sure);
        return n;
    }
    static std::set<std::string> rules_at(const Found& f, const std::string& file, int64_t line) {
        std::set<std::string> out;
        if (!f.loaded) return out;
        for (const auto& sf : f.loaded->program.files)
            if (sf.path == file)
                for (const auto& d : f.diags)
                    if (d.pos.line == sf.base + line) out.insert(d.rule);
        return out;
    }
    // A checker fix that left an error no certain fix mends in the text it
    // wrote, where there was none, and no fewer errors: it traded its error.
    // (One elsewhere on the line is what the fix let the checker see.)
    static bool traded(const Found& after, const Found& before, const std::string& file, const fixrun::Diag& d,
                       bool alone) {
        if (!after.loaded || (alone && after.errors < before.errors) || d.fixes.empty()) return false;
        for (const auto& e : d.fixes[0].edits) {
            if (e.pos.line != e.end.line || text::contains(e.text, "\n")) continue;
            int64_t to = e.pos.col + int64_t(text::chars(e.text).size());
            if (unsure_at(after, file, e.pos.line, e.pos.col, to) > unsure_at(before, file, e.pos.line, e.pos.col, to))
                return true;
        }
        return false;
    }
    static bool any_traded(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all,
                           const Found& after, const Found& before) {
        for (const auto& [file, ds] : all)
            for (const auto& d : ds)
                if (traded(after, before, file, d, false)) return true;
        return false;
    }

    using Texts = std::vector<std::pair<std::string, std::string>>;
    // The fixes of a round, each keyed against the text it was placed on.
    Texts keys_of(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all) {
        Texts ks;
        for (const auto& [file, ds] : all)
            for (const auto& d : ds) ks.emplace_back(file, key(file, d, run_of(file).text));
        return ks;
    }
    void wrote(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all, const Texts& keys,
               const Found& before, const Found& after) {
        size_t k = 0;
        for (const auto& [file, ds] : all)
            for (const auto& d : ds)
                written.push_back(Written{file, keys[k++].second, line_at(run_of(file).text, d.pos.line), d,
                                          rules_at(before, file, d.pos.line), before.errors, after.errors});
    }

    Found find() const { return find_diags(path, std_dir, texts(), scope); }

    // Whether a loader fix traded its error for another: no fewer errors,
    // and the line it wrote now holds a loader error with no certain fix of
    // its own (`import math` made `use math` where the program has no
    // module `math`). Such a fix is offered, not written.
    static bool stranded(const Found& after, const Found& before, const std::string& file, int64_t line) {
        if (!after.loaded || after.errors < before.errors) return false;
        int64_t base = -1;
        for (const auto& f : after.loaded->program.files)
            if (f.path == file) base = f.base;
        if (base < 0) return false;
        size_t n = std::min(size_t(after.syntax_errors), after.diags.size());
        for (size_t k = 0; k < n; ++k) {
            const auto& d = after.diags[k];
            if (!d.warning && d.pos.line == base + line && (d.edits.empty() || !d.edits[0].sure)) return true;
        }
        return false;
    }
    // The loader errors that carry no certain fix.
    static int64_t unmended(const Found& f) {
        int64_t n = 0;
        for (size_t k = 0; k < std::min(size_t(f.syntax_errors), f.diags.size()); ++k) {
            const auto& d = f.diags[k];
            n += !d.warning && (d.edits.empty() || !d.edits[0].sure);
        }
        return n;
    }
    // A round of several fixes is judged as a whole: fewer errors may be
    // one line's doing while another's fix traded its error, and a fix that
    // adds or takes lines moves the others' lines. One that leaves more
    // errors without a certain fix is taken back, and each fix judged by
    // itself.
    static bool any_stranded(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all,
                             const Found& after, const Found& before) {
        for (const auto& [file, ds] : all)
            for (const auto& d : ds)
                if (stranded(after, before, file, d.pos.line)) return true;
        return false;
    }

    // After a round of several loader fixes that left more errors without
    // a certain fix, each fix tried alone: those stranded by themselves are
    // left out, and whether any was.
    bool leave_out_stranded(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all,
                            const Found& current) {
        bool any = false;
        for (const auto& [file, ds] : all)
            for (const auto& d : ds) {
                Snapshot before = snapshot();
                std::string text = run_of(file).text;
                if (!step(file, {d})) continue;
                Found trial = find();
                restore(before);
                if (trial.loaded && !stranded(trial, current, file, d.pos.line)) continue;
                leave_out(file, d, text, current, trial);
                any = true;
            }
        return any;
    }

    // A checker fix that gives a name its type lets the checker read the
    // code using it, whose errors it held back: more errors after it may be
    // those, carrying certain fixes of their own (`nums := List.of(1, 2)`
    // made a list shows `nums.stream()`). The fix is judged with the
    // certain fixes that follow it, a round or two, against the errors
    // before it; the program they give, when no worse.
    // The first trial is only read: the caller still reports it when
    // nothing better follows.
    std::optional<Found> followed(const Found& first, const Found& current) {
        const Found* from = &first;
        std::optional<Found> next;
        for (int k = 0; k < 2 && from->loaded; ++k) {
            bool loader = false;
            auto all = picks(*from, loader);
            if (all.empty() || !step_all(all)) return std::nullopt;
            next = find();
            if (!worse(*next, current)) return next;
            from = &*next;
        }
        return std::nullopt;
    }

    // A round that made things worse, again one fix at a time. A file
    // takes at most one fix here, since the others were placed against its
    // text before that fix; they come back in the next round.
    Found one_by_one(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all, Found current,
                     bool loader) {
        std::set<std::string> changed;
        for (const auto& [file, ds] : all) {
            for (const auto& d : ds) {
                if (changed.count(file)) break;
                Snapshot before = snapshot();
                std::string text = run_of(file).text;
                Texts keys{{file, key(file, d, text)}};
                if (!step(file, {d})) continue;
                Found trial = find();
                bool trade = !loader && !worse(trial, current) && traded(trial, current, file, d, true);
                if (loader ? !trial.loaded || stranded(trial, current, file, d.pos.line) : worse(trial, current) || trade) {
                    // The rest of the round was placed against the text
                    // before the fixes that followed: it comes back next.
                    if (!loader && !trade)
                        if (auto mended = followed(trial, current)) return std::move(*mended);
                    restore(before);
                    leave_out(file, d, text, current, trial, trade);
                    continue;
                }
                changed.insert(file);
                wrote({{file, {d}}}, keys, current, trial);
                current = std::move(trial);
            }
        }
        return current;
    }

    bool step_all(const std::vector<std::pair<std::string, std::vector<fixrun::Diag>>>& all) {
        bool any = false;
        for (const auto& [file, ds] : all) any = step(file, ds) || any;
        return any;
    }

    // A fix that traded its error for one whose certain fix is left out is
    // taken back: the rounds start again without it, as on a text where it
    // was offered only.
    bool taken_back(Found& current, const Snapshot& start, const std::set<std::string>& start_refused, int64_t& k,
                    int64_t& again) {
        if (!retake) return false;
        Written w = std::move(*retake);
        retake.reset();
        if (again++ >= 4) return false;
        restore(start);
        written.clear();
        out.rounds = 0;
        out.left_out.clear();
        out.left_out_marks.clear();
        taken.push_back(w);
        refused = start_refused;
        for (const auto& t : taken) refused.insert(t.key);
        current = find();
        k = -1;
        return true;
    }
    std::vector<Written> taken;

    void rounds(Found current) {
        Snapshot start = snapshot();
        std::set<std::string> start_refused = refused;
        int64_t again = 0;
        for (int64_t k = 0; k < opts.max_rounds && current.loaded; ++k) {
            bool loader = false;
            auto all = picks(current, loader);
            if (all.empty()) {
                find_trade(current);
                if (taken_back(current, start, start_refused, k, again)) continue;
                break;
            }
            Snapshot before = snapshot();
            Texts keys = keys_of(all);
            if (!step_all(all)) break;
            Found after = find();
            // Fewer errors may be one line's doing while another's fix
            // traded its error, and a fix that adds or takes lines moves
            // the others' lines: the stranded ones are found alone, and
            // the rest tried again together, in a round not counted.
            size_t fixes = 0;
            for (const auto& [file, ds] : all) fixes += ds.size();
            if (loader && fixes > 1 && after.loaded && unmended(after) > unmended(current)) {
                Snapshot applied = snapshot();
                restore(before);
                if (leave_out_stranded(all, current)) {
                    --k;
                    continue;
                }
                restore(applied);
            }
            ++out.rounds;
            if (loader ? after.loaded && !any_stranded(all, after, current)
                       : !worse(after, current) && !any_traded(all, after, current)) {
                wrote(all, keys, current, after);
                current = std::move(after);
                continue;
            }
            restore(before);
            current = one_by_one(all, std::move(current), loader);
        }
        for (const auto& t : taken)
            note_left_out(t.file, t.d, t.before, t.after,
                          "the error it leaves on its line has no certain fix that can be written");
    }
};

}  // namespace

bool has_sure_fix(const std::vector<report::Diag>& diags) {
    for (const auto& d : diags)
        if (!d.warning && !d.edits.empty() && d.edits[0].sure) return true;
    return false;
}

int64_t file_base_at(const std::vector<ast::SourceFile>& files, ast::Pos p) {
    if (p.line >= ast::PRELUDE_BASE) return -1;
    int64_t base = -1;
    for (const auto& f : files)
        if (f.base < p.line) base = f.base;
    return base;
}

Found find_diags(const std::string& path, const std::string& std_dir, const load::TextMap& texts,
                 const CheckScope& scope) {
    Found f;
    auto loaded = load::load_texts(path, std_dir, texts);
    if (!loaded) {
        f.error = loaded.error().message;
        return f;
    }
    bool only_ct = true;
    for (const auto& d : loaded->diags) only_ct = only_ct && text::starts_with(d.rule, "ct.");
    if (only_ct)
        if (auto gens = or_stop(derive::user_derive_texts(loaded->program, loaded->texts, path)); !gens.empty())
            if (auto again = load::load_full(path, std_dir, gens, texts)) *loaded = std::move(*again);
    f.diags = compile::found_diags(*loaded, scope.deny, scope.driver, settings().check_gaps);
    f.syntax_errors = int64_t(loaded->diags.size());
    for (const auto& d : f.diags) f.errors += d.warning ? 0 : 1;
    // A clean program's C functions are looked up as a build for this
    // machine looks them up, so that the check refuses what it would.
    if (f.errors == 0)
        for (auto& d : compile::unresolved_c_fns(loaded->program, loaded->texts, compile::host_target())) {
            f.diags.push_back(std::move(d));
            f.errors++;
        }
    f.loaded = std::move(*loaded);
    return f;
}

std::vector<fixrun::Diag> certain_picks(const std::vector<ast::SourceFile>& files,
                                        const std::vector<report::Diag>& diags, const ast::SourceFile& file,
                                        bool own_pos) {
    std::vector<fixrun::Diag> picked;
    for (const auto& d : diags) {
        if (d.warning || d.edits.empty() || !d.edits[0].sure || d.edits[0].edits.empty()) continue;
        const fix::Fix& f = d.edits[0];
        bool elsewhere = false;
        for (const auto& e : f.edits) elsewhere = elsewhere || file_base_at(files, e.pos) != file.base;
        if (elsewhere) continue;
        std::vector<fix::Edit> edits;
        for (const auto& e : f.edits) edits.push_back(check::shifted(e, file.base));
        ast::Pos at = own_pos ? ast::Pos{d.pos.line - file.base, d.pos.col}
                              : ast::Pos{f.edits[0].pos.line - file.base, f.edits[0].pos.col};
        picked.push_back(fixrun::Diag{d.rule, at, false, {fix::sure_fix(f.title, edits)}});
    }
    return picked;
}

Certain certain_fixes(const std::string& path, const std::string& std_dir, const CheckScope& scope, Found first,
                      const CertainOptions& opts) {
    Engine e{path, std_dir, scope, opts, {}, {}, {}, {}, {}, {}};
    if (opts.root && first.loaded)
        for (const auto& f : first.loaded->program.files)
            if (load::is_user_file(f.path) &&
                plain(f.path) == plain(opts.root->path)) {
                e.root_key = f.path;
                break;
            }
    e.rounds(std::move(first));
    // Runs that were only started, or whose rounds were all taken back.
    Certain out;
    for (auto& [file, r] : e.out.runs)
        if (r.code < 0 && !r.rules.empty()) out.runs.set(file, std::move(r));
    out.left_out = std::move(e.out.left_out);
    out.left_out_marks = std::move(e.out.left_out_marks);
    out.rounds = e.out.rounds;
    return out;
}

int64_t write_certain(Certain& c, const std::string& skip) {
    int64_t total = 0;
    std::string log;
    std::vector<std::string> written;
    for (auto& [file, run] : c.runs) {
        if (file == skip || run.rules.empty()) continue;
        fixrun::reformat(run);
        auto w = fs::replace_text(run.path, run.text);
        if (!w) {
            io::eprint("note: can't write the certain fixes to " + run.path + ": " + fs::kind_text(w.error()));
            continue;
        }
        total += int64_t(run.rules.size());
        log += run.out;
        written.push_back(run.path);
    }
    if (total > 0)
        io::eprint(log + "note: " + std::to_string(total) + " certain fix(es) written to " + text::join(written, ", ") +
                   "; reread before editing (`--no-fix` or `ZYL_FIX=0` turns this off, fix.auto.2)");
    return total;
}

}  // namespace zyl::main

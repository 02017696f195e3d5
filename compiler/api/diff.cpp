// The API diff: the public declarations of two versions compared key by
// key, with the changes that break users marked; and the scratch trees of a
// path as of a git revision.
#include "api/diff.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <unordered_map>

#include "api/commands.hpp"
#include "budget/budget.hpp"
#include "host/sys.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"
#include "report/diag.hpp"

namespace zyl::api {

// Matches the declarations of two sides by id and reports each one added, removed or changed, with
// a summary line last. diff_command reads the options, two_sides settles the two paths, load_side
// turns each into a list of Decl, and render_diff compares the lists. With `--rev`, at_revision
// unpacks a git archive into a scratch folder whose path travels in Sides until drop_revision_tree
// deletes it. That deletion acts only on names with this prefix, so the code that makes the folder
// and the code that drops it must share it.
static const char* const SCRAP_PREFIX = "zyl-rev-";
// git and tar get this long before a revision tree gives up: a guard
// against a hang, never reached by a sound run on busy cores.
static constexpr int64_t CHILD_LIMIT_MS = 600000;

// The order here is the order in which changed keys and breaking reasons are printed. flatten
// copies only these keys, so a key missing from this list is never compared.
const std::vector<std::string>& DIFF_KEYS() {
    static const std::vector<std::string> k{"signature", "effects", "fails_with", "requires", "ensures", "default"};
    return k;
}

static const char* const DIFF_USAGE =
    "usage: zyl api --diff OLD NEW [--budget N] [--json]   (two files, or two package directories)\n"
    "       zyl api --diff --rev REV PATH [--json]   (PATH as of git revision REV against now)";

// The first match wins. A missing key gives the empty text, so render_diff sees no difference
// between an absent key and an empty one.
std::string lookup_text(const Decl& d, const std::string& key) {
    for (const auto& [k, v] : d.keys)
        if (k == key) return v;
    return "";
}

// Collects the quoted strings of a JSON list by splitting at the quotes: `["io","net"]` gives `[`,
// `io`, `,`, `net`, `]`, and the odd places hold the contents. Text without quotes, such as the
// empty text of an absent key, gives the empty set.
std::set<std::string> set_of(const std::string& text) {
    std::set<std::string> out;
    auto pieces = text::split(text, "\"");
    for (size_t i = 1; i < pieces.size(); i += 2) out.insert(pieces[i]);
    return out;
}

// An empty `a` is a subset of anything, so a side without the key passes as the smaller set.
bool subset_of(const std::set<std::string>& a, const std::set<std::string>& b) {
    for (const auto& x : a)
        if (!b.count(x)) return false;
    return true;
}

// Tries to get the old signature back by cutting text out of the new one, from each parameter
// boundary up to the next `)`. With old `f(a: Int)` and new `f(a: Int, b: Int = 1)`, cut 1 leaves
// `f(a: Int` plus `)`, which equals the old text. The text cut out must contain ` = `, and
// everything outside it must match exactly, so a renamed parameter or a new return type gives
// false.
bool adds_defaulted_params(const std::string& old_sig, const std::string& new_sig) {
    if (new_sig.find(" = ") == std::string::npos) return false;
    auto parts = text::split(new_sig, ", ");
    for (size_t cut = 0; cut < parts.size(); ++cut) {
        std::string head, tail;
        // Cut 0 drops the whole parameter list, for a function that had none: `f(b: Int = 1)`
        // becomes `f(` plus `)`. The name and the open parenthesis share a piece with the first
        // parameter, so joining pieces can't produce this head.
        if (cut == 0) {
            size_t open = new_sig.find('(');
            if (open == std::string::npos) return false;
            head = new_sig.substr(0, open + 1);
            tail = new_sig.substr(open + 1);
        } else {
            head = text::join(std::vector<std::string>(parts.begin(), parts.begin() + long(cut)), ", ");
            tail = text::join(std::vector<std::string>(parts.begin() + long(cut), parts.end()), ", ");
        }
        size_t close = tail.find(')');
        // No `)` follows this cut, so it lies beyond the parameter list, for instance at a comma
        // in the return type.
        if (close == std::string::npos) continue;
        if (tail.substr(0, close).find(" = ") != std::string::npos && head + tail.substr(close) == old_sig) return true;
    }
    return false;
}

// Appends the item and then its members, depth first, each paired with whether it is listed as
// public. `inherit` carries the parent's visibility down; the binary search relies on `public_`
// being sorted by line.
void flatten(const ast::Program& prog, const Item& item, bool inherit, std::vector<std::pair<bool, Decl>>& out) {
    bool pub = item.line >= PRELUDE_BASE || inherit ||
               std::binary_search(prog.public_.begin(), prog.public_.end(), item.line);
    Decl d{item.id, item.kind, {{"signature", item.signature}}};
    // The signature already stands first in `keys`, so it is skipped here to keep it from
    // appearing twice. Values are stored as JSON text, which is why set_of looks for quotes and
    // breaks compares `default` with the word `true`.
    for (const auto& e : item.extra)
        for (const auto& k : DIFF_KEYS())
            if (e.key == k && k != "signature") d.keys.emplace_back(k, write_json(e.val, false, 0));
    // An impl is passed on as unlisted and its members are not visited; public_decls decides later
    // whether it counts.
    out.emplace_back(pub && item.kind != "impl", d);
    if (item.kind == "impl") return;
    for (const auto& g : item.groups) {
        // Variants of a public enum, their fields and the methods of a public trait are public
        // with their parent. Members of other groups must qualify by their own line.
        bool pass = pub && ((item.kind == "enum" && g.key == "variants") || (item.kind == "variant" && g.key == "fields") ||
                            (item.kind == "trait" && g.key == "methods"));
        for (const auto& m : g.items) flatten(prog, m, pass, out);
    }
}

// Takes two passes, because an impl is kept only if its type is listed and that type may come
// later in the model. For `impl:Shape.Draw` the text between the prefix and the first dot gives
// `type:Shape`, which is looked up among the listed ids.
std::vector<Decl> public_decls(const ast::Program& prog, const Facts& facts, bool whole) {
    auto model = whole ? new_api_of(prog, facts) : new_api(prog, facts);
    std::vector<std::pair<bool, Decl>> flat;
    for (const auto& it : model.items()) flatten(prog, it, false, flat);
    std::set<std::string> listed;
    for (const auto& [l, d] : flat)
        if (l) listed.insert(d.id);
    std::vector<Decl> out;
    for (auto& [l, d] : flat) {
        if (l) {
            out.push_back(d);
            continue;
        }
        if (d.kind != "impl") continue;
        std::string rest = text::starts_with(d.id, "impl:") ? d.id.substr(5) : "";
        if (listed.count("type:" + rest.substr(0, rest.find('.')))) out.push_back(d);
    }
    return out;
}

// The ending `.zyl` marks a single file; any other path is taken as a package directory and its
// API is built with `whole` set. The result holds its own strings, so a scratch tree can be
// deleted as soon as this returns.
Result<std::vector<Decl>, DiffError> load_side(const std::string& path, const std::string& std_dir, bool show_gaps) {
    bool file = text::ends_with(path, ".zyl");
    auto loaded = load::load(path, std_dir);
    if (!loaded) return err(DiffError{loaded.error().message});
    auto a = check::analyze(loaded->program, true, show_gaps);
    std::vector<report::Diag> diags;
    for (const auto& d : loaded->diags) diags.push_back(report::from_syntax_diag(d));
    if (diags.empty())
        for (const auto& d : a.checked.diags) diags.push_back(report::from_check_diag(d));
    for (const auto& d : diags) {
        // This one rule is waived for a single file but still stops a package. Warnings never stop
        // the comparison; the first other error does.
        if (file && d.rule == rules::code(Rule::mod_main_1)) continue;
        if (!d.warning) return err(DiffError{path + " has errors, so its API can't be compared; fix them first (api.diff.4)"});
    }
    Facts f{a.effects, {}, {}, {}};
    for (const auto& [k, v] : a.error_sets) f.fails[k] = v;
    return public_decls(loaded->program, f, !file);
}

// Starts with a comma so that it can be appended straight after another field of an object.
// Without reasons the field is left out altogether.
std::string breaking_json(const std::vector<std::string>& reasons) {
    if (reasons.empty()) return "";
    std::vector<std::string> q;
    for (const auto& r : reasons) q.push_back(quote(r));
    return ",\"breaking\":[" + text::join(q, ",") + "]";
}

// One key whose text differs; an empty text means that side lacks the key.
struct Change {
    std::string key, old_text, new_text;
};

// Both forms give one entry without a final newline. The text form spans several lines, one for
// each changed key, yet render_diff keeps or drops it as a unit.
std::string changed_entry(const Decl& d, const std::vector<Change>& changes, const std::vector<std::string>& reasons,
                          bool json) {
    if (json) {
        std::vector<std::string> ks;
        for (const auto& c : changes)
            ks.push_back(quote(c.key) + ":{\"old\":" + quote(c.old_text) + ",\"new\":" + quote(c.new_text) + "}");
        return "{\"change\":\"api\",\"op\":\"changed\",\"id\":" + quote(d.id) + ",\"kind\":" + quote(d.kind) +
               ",\"keys\":{" + text::join(ks, ",") + "}" + breaking_json(reasons) + "}";
    }
    std::string s = "~ " + d.id;
    if (!reasons.empty()) s += "  breaking: " + text::join(reasons, ", ");
    auto shown = [](const std::string& t) { return t.empty() ? std::string("(none)") : t; };
    for (const auto& c : changes) s += "\n    " + c.key + ": " + shown(c.old_text) + " -> " + shown(c.new_text);
    return s;
}

// Expects two texts that already differ. Effects and errors break when they grow: from `io` to
// `io`, `net` does, the reverse doesn't. An `ensures` breaks when an old promise is lost, and
// `default` when `true` goes away.
static bool breaks(const std::string& key, const std::string& o, const std::string& n) {
    if (key == "signature") return !adds_defaulted_params(o, n);
    if (key == "effects" || key == "fails_with") return !subset_of(set_of(n), set_of(o));
    if (key == "requires") {
        auto a = set_of(o), b = set_of(n);
        // Dropping all preconditions is fine for callers, and so is reordering them. Any other
        // difference counts as breaking, since the texts are compared only for equality and not
        // for which condition is stronger.
        return !b.empty() && !(a.size() == b.size() && subset_of(a, b) && subset_of(b, a));
    }
    if (key == "ensures") return !subset_of(set_of(o), set_of(n));
    if (key == "default") return o == "true" && n != "true";
    return false;
}

static std::string op_line(const char* op, const Decl& d, const std::string& reason, bool json) {
    std::string sig = lookup_text(d, "signature");
    if (json)
        return std::string("{\"change\":\"api\",\"op\":\"") + op + "\",\"id\":" + quote(d.id) + ",\"kind\":" +
               quote(d.kind) + ",\"signature\":" + quote(sig) +
               breaking_json(reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{reason}) + "}";
    std::string s = std::string(std::string(op) == "added" ? "+ " : "- ") + d.id + " " + sig;
    if (!reason.empty()) s += "  breaking: " + reason;
    return s;
}

// Additions and changes come in the order of `news`, then removals in the order of `olds`. `lines`
// and `hot` grow in step, so each push to one needs a push to the other, or the budget would judge
// the wrong entry.
std::pair<std::string, int64_t> render_diff(const std::string& old_label, const std::string& new_label,
                                            const std::vector<Decl>& olds, const std::vector<Decl>& news, bool json,
                                            int64_t budget) {
    // The pointers lead into `olds`, which must stay unchanged while the map is in use. If an id
    // occurs twice, the later declaration wins.
    std::unordered_map<std::string, const Decl*> old_by_id;
    for (const auto& d : olds) old_by_id[d.id] = &d;
    std::set<std::string> new_ids;
    for (const auto& d : news) new_ids.insert(d.id);
    int64_t added = 0, removed = 0, changed = 0, breaking = 0;
    std::vector<std::string> lines;
    std::vector<bool> hot;
    for (const auto& d : news) {
        auto it = old_by_id.find(d.id);
        if (it != old_by_id.end()) {
            std::vector<Change> changes;
            std::vector<std::string> reasons;
            for (const auto& k : DIFF_KEYS()) {
                std::string o = lookup_text(*it->second, k), n = lookup_text(d, k);
                if (o == n) continue;
                changes.push_back(Change{k, o, n});
                if (breaks(k, o, n)) reasons.push_back(k);
            }
            if (changes.empty()) continue;
            ++changed;
            if (!reasons.empty()) ++breaking;
            lines.push_back(changed_entry(d, changes, reasons, json));
            hot.push_back(!reasons.empty());
            continue;
        }
        ++added;
        std::string reason;
        if (d.kind == "variant") reason = "new variant";
        else if (d.kind == "method" && lookup_text(d, "default") == "false") reason = "new required trait method";
        if (!reason.empty()) ++breaking;
        lines.push_back(op_line("added", d, reason, json));
        hot.push_back(!reason.empty());
    }
    for (const auto& d : olds) {
        if (new_ids.count(d.id)) continue;
        ++removed;
        ++breaking;
        lines.push_back(op_line("removed", d, "removed", json));
        hot.push_back(true);
    }
    // Drops entries from the end until the estimate fits, passing over breaking ones. With a
    // budget of 50 and costs 30, 40 (breaking) and 20, the total of 90 falls to 70, then to 40.
    // Breaking entries alone may exceed the budget, the summary isn't counted, and 0 means no
    // limit.
    std::vector<bool> keep(lines.size(), true);
    if (budget > 0) {
        int64_t size = 0;
        std::vector<int64_t> cost;
        for (const auto& l : lines) {
            cost.push_back(estimate_tokens(l));
            size += cost.back();
        }
        for (size_t k = lines.size(); k > 0 && size > budget; --k)
            if (!hot[k - 1]) {
                keep[k - 1] = false;
                size -= cost[k - 1];
            }
    }
    std::string out;
    for (size_t k = 0; k < lines.size(); ++k)
        if (keep[k]) out += lines[k] + "\n";
    auto n = [](int64_t v) { return std::to_string(v); };
    if (json)
        out += "{\"summary\":true,\"old\":" + quote(old_label) + ",\"new\":" + quote(new_label) + ",\"added\":" +
               n(added) + ",\"removed\":" + n(removed) + ",\"changed\":" + n(changed) + ",\"breaking\":" + n(breaking) +
               "}\n";
    else
        out += n(added) + " added, " + n(removed) + " removed, " + n(changed) + " changed; " + n(breaking) + " breaking\n";
    // Counts entries the budget dropped as well, so the exit status of diff_command doesn't depend
    // on `--budget`.
    return {out, added + removed + changed};
}

int64_t estimate_tokens(const std::string& s) { return budget::estimate_tokens(s); }

// Revision trees.

void remove_quietly(const std::string& p) { (void)fs::remove(p); }

// Deletes the contents before the folder itself. `files` must spell paths the way path::join does
// here, or they won't be found in the set and stay behind.
void scrap_tree(const std::string& dir, const std::set<std::string>& files) {
    auto names = fs::list_dir(dir);
    if (!names) return;
    for (const auto& n : *names) {
        std::string p = path::join(dir, n);
        if (files.count(p)) {
            remove_quietly(p);
            continue;
        }
        // Never through a link: only what the walk saw goes.
        auto md = fs::link_metadata(p);
        if (!md || md->is_link || !md->is_dir) continue;
        scrap_tree(p, files);
    }
    remove_quietly(dir);
}

// The prefix check keeps a wrong path from being deleted, and the empty scratch of a two-path
// comparison falls out here too. A path that is already gone is ignored, so dropping twice does no
// harm. A link is removed itself, not followed.
void drop_revision_tree(const std::string& p) {
    if (p.empty() || !text::starts_with(path::base(p), SCRAP_PREFIX)) return;
    auto md = fs::link_metadata(p);
    if (!md) return;
    if (md->is_dir && !md->is_link) {
        auto files = fs::walk(p);
        if (!files) return;
        scrap_tree(p, std::set<std::string>(files->begin(), files->end()));
        return;
    }
    remove_quietly(p);
}

static std::string scratch_base() {
    std::string b = env::any_temp_dir();
    for (auto& c : b)
        if (c == '\\') c = '/';
    return b;
}

static std::string child_error(const proc::ProcError& e) { return e.to_str(); }

// A member that could land outside the scratch directory.
static bool unsafe_member(const std::string& name) {
    if (text::starts_with(name, "/")) return true;
    // Only a whole piece counts: `a/../b` is refused, while `a..b` passes.
    for (const auto& piece : text::split(name, "/"))
        if (piece == "..") return true;
    return false;
}

// Archives the folder at `rev`, checks the member names, unpacks into a fresh scratch folder and
// returns the path to load inside it. For `src/a.zyl` git runs in `src` and the target is `a.zyl`
// in the scratch folder. On success the caller owns `tmp` and must pass it to drop_revision_tree.
Result<RevisionTree, DiffError> at_revision(const std::string& rev, const std::string& p) {
    bool is_dir = !text::ends_with(p, ".zyl");
    std::string dir = is_dir ? p : (p.find('/') == std::string::npos ? "." : p.substr(0, p.rfind('/')));
    std::string base = scratch_base();
    std::string tmp;
    std::random_device rd;
    std::mt19937_64 gen((uint64_t(rd()) << 32) ^ uint64_t(time::now_ms()));
    for (int tries = 0;; ++tries) {
        std::string name = base + "/" + SCRAP_PREFIX + std::to_string(time::now_ms()) + "-" +
                           std::to_string(std::uniform_int_distribution<int64_t>(0, 999999999)(gen));
        // mkdir refuses a name that exists; nobody else may look inside.
        auto made = fs::make_dir(name);
        if (made && fs::set_mode(name, 0700)) {
            tmp = name;
            break;
        }
        if (made) {
            remove_quietly(name);
            return err(DiffError{"can't create a temporary directory: " + fs::IoError(name, fs::IoKind::Permission).to_str()});
        }
        // Only a name already taken is worth another try, and after 21 names the search gives up.
        if (made.error().kind != fs::IoKind::Exists || tries >= 20)
            return err(DiffError{"can't create a temporary directory: " + made.error().to_str()});
    }
    // Lies beside the scratch folder, so it doesn't mix with the unpacked files, and still begins
    // with the prefix that drop_revision_tree asks for.
    std::string archive = tmp + ".tar";
    // From here on every failure has to leave through this, or the folder and the archive would
    // stay on disk.
    auto fail = [&](std::string msg) -> Result<RevisionTree, DiffError> {
        drop_revision_tree(archive);
        drop_revision_tree(tmp);
        return err(DiffError{std::move(msg)});
    };
    proc::Options opts;
    opts.timeout_ms = CHILD_LIMIT_MS;
    auto git = proc::run("git", {"-C", dir, "archive", "--format=tar", "-o", archive, "--end-of-options", rev, "."}, opts);
    if (!git) return fail("can't run git: " + child_error(git.error()));
    if (git->status != 0) {
        // A revision that exists but lacks the directory: say that, not git's words for it.
        auto known = proc::run("git", {"-C", dir, "rev-parse", "--verify", "--quiet", "--end-of-options", rev + "^{commit}"},
                               opts);
        if (known && known->status == 0) return fail(p + " does not exist at " + rev);
        return fail("git archive --format=tar " + rev + " .: " + text::trim(git->err));
    }
    std::string tar = "tar";
    if (env::windows_host()) {
        std::string root = env::windows_root();
        if (fs::exists(root + "/System32/tar.exe")) tar = root + "/System32/tar.exe";
    }
    // Lists the names first, so that a bad one is refused before anything is unpacked.
    auto listed = proc::run(tar, {"-t", "-f", archive}, opts);
    if (!listed) return fail("can't run tar: " + child_error(listed.error()));
    for (const auto& m : text::lines(listed->out))
        if (unsafe_member(m)) return fail("can't unpack " + rev + ": the archive names " + m + ", outside its folder");
    auto unpacked = proc::run(tar, {"-x", "-f", archive, "-C", tmp}, opts);
    if (!unpacked) return fail("can't run tar: " + child_error(unpacked.error()));
    drop_revision_tree(archive);
    if (unpacked->status != 0) return fail("can't unpack " + rev + ": " + text::trim(unpacked->err));
    std::string target = is_dir ? tmp : path::join(tmp, path::base(p));
    if (!fs::exists(target)) return fail(p + " does not exist at " + rev);
    return RevisionTree{target, tmp};
}

std::optional<Sides> two_sides(const std::optional<std::string>& rev, const std::vector<std::string>& paths,
                               const char* usage, const char* rule_note) {
    if (!rev && paths.size() == 2) return Sides{paths[0], paths[1], ""};
    // A revision git would read as an option is refused with the usage.
    if (!rev || paths.size() != 1 || text::starts_with(*rev, "-")) {
        io::eprint(usage);
        return std::nullopt;
    }
    auto tree = at_revision(*rev, paths[0]);
    if (!tree) {
        io::eprint("error: " + tree.error().message + rule_note);
        return std::nullopt;
    }
    // The revision is the old side and the path as it is now the new one. The caller must drop the
    // scratch folder.
    return Sides{tree->target, paths[0], tree->tmp};
}

// Returns 0 when nothing changed, 1 for any change, breaking or not, and 2 for a usage or load
// error.
int diff_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    std::optional<std::string> rev;
    bool json = false;
    int64_t budget = 0;
    std::vector<std::string> paths;
    auto usage_after = [](const std::string& msg) {
        io::eprint(msg + "\n" + DIFF_USAGE);
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a == "--diff") continue;
        if (a == "--rev") {
            if (i + 1 >= args.size()) return usage_after("error: `--rev` needs a git revision, e.g. `--rev HEAD` (api.diff.1)");
            rev = args[++i];
            // A revision git would read as an option.
            if (text::starts_with(*rev, "-")) {
                io::eprint(DIFF_USAGE);
                return 2;
            }
        } else if (a == "--json") {
            json = true;
        } else if (a == "--budget") {
            int64_t v = 0;
            if (i + 1 < args.size()) {
                bool digits = !args[i + 1].empty();
                // A leading minus is let through so that `-5` parses and is refused below as not
                // positive. A missing, malformed or overflowing number leaves `v` at 0 and ends in
                // the same message.
                for (size_t k = args[i + 1][0] == '-' ? 1 : 0; k < args[i + 1].size(); ++k)
                    if (args[i + 1][k] < '0' || args[i + 1][k] > '9') digits = false;
                if (digits && args[i + 1] != "-") {
                    try {
                        v = std::stoll(args[i + 1]);
                    } catch (...) {
                        v = 0;
                    }
                }
                ++i;
            }
            if (v <= 0) return usage_after("error: `--budget` needs a positive number of tokens (api.diff.5)");
            budget = v;
        } else if (text::starts_with(a, "--")) {
            return usage_after("error: unknown option `" + a + "`");
        } else {
            paths.push_back(a);
        }
    }
    auto sides = two_sides(rev, paths, DIFF_USAGE, " (api.diff.1)");
    if (!sides) return 2;
    const auto& [old_path, new_path, scratch] = *sides;
    auto olds = load_side(old_path, std_dir, show_gaps);
    if (!olds) {
        drop_revision_tree(scratch);
        io::eprint("error: " + olds.error().message);
        return 2;
    }
    auto news = load_side(new_path, std_dir, show_gaps);
    // Both lists are in memory by now, so the folder goes before the error check and no later
    // return has to think of it.
    drop_revision_tree(scratch);
    if (!news) {
        io::eprint("error: " + news.error().message);
        return 2;
    }
    auto [report, changes] = render_diff(old_path, new_path, *olds, *news, json, budget);
    if (text::ends_with(report, "\n")) report.pop_back();
    io::print(report);
    return changes > 0 ? 1 : 0;
}

}  // namespace zyl::api

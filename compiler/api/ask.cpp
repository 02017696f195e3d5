// `zyl ask PROGRAM QUESTION...`: question words, the reference graph and
// the answers.
#include "api/ask.hpp"

#include <algorithm>
#include <deque>

#include "api/commands.hpp"
#include "api/find.hpp"
#include "api/query.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {


// Answers one question about a checked program and prints it as text or JSON. The argument words
// are cleaned and parsed into a kind and a subject, the subject is matched against the ids of the
// program's declarations, and each matching id is then answered from a Graph. That graph is built
// once per question and holds the outline items, the references, the function ids and the
// positions that count as writes; the answers are walks over these. Leading `how` and `std`, the
// `--affected` option and names given without a program go to other commands. On the main path the
// exit status is 0 with at least one answer, 1 with none and 2 for a question or name that can't
// be resolved.
const char* const ASK_USAGE =
    "usage: zyl ask PROGRAM QUESTION... [--json]   e.g. zyl ask app.zyl who writes field total\n"
    "  questions: who writes F | who reads F | what calls f | what does f call | which effects reach f | who uses T | "
    "which tests reach X | where is X\n"
    "  no program: zyl ask NAME... (std functions and built-in methods, each in full) | zyl ask std WORDS | zyl ask "
    "how WORDS";

// Words passed over when the subject is sought, so "who writes the field total" leaves `total`.
// They are compared with lowered words, so entries must be lower case.
const std::vector<std::string>& ASK_STOP() {
    static const std::vector<std::string> w{
        "who",      "what",  "which",     "does",     "do",         "is",    "are",    "the",       "of",
        "to",       "a",     "an",        "field",    "fields",     "function", "fn",  "method",    "type",
        "that",     "from",  "reach",     "reaches",  "in",         "on",    "by",     "and",       "all",
        "variable", "value", "constant",  "const",    "functions",  "methods", "types", "for",      "any",
        "there",    "me",    "can",       "how",      "many",       "be",    "been",   "was",       "were",
        "with",     "or",    "ever",      "anything", "everything", "places", "place"};
    return w;
}

struct KindRow {
    AskKind kind;
    std::vector<std::string> words;
};

// The rows are searched in order and the first hit decides, so a word belongs in one row. A word
// listed here can't be a question's subject either, as parse_question skips it.
static const std::vector<KindRow>& KIND_WORDS() {
    static const std::vector<KindRow> rows{
        {AskKind::Writes,
         {"writes", "write", "sets", "set", "changes", "change", "mutates", "mutate", "modifies", "modify", "assigns",
          "assign", "written", "changed", "mutated", "modified", "assigned"}},
        {AskKind::Reads, {"reads", "read", "gets", "get"}},
        {AskKind::Calls, {"calls", "call", "callers", "caller", "invokes", "invoke", "called", "calling", "invoked"}},
        {AskKind::Callees, {"callees", "callee"}},
        {AskKind::Effects, {"effects", "effect"}},
        {AskKind::Uses,
         {"uses", "use", "references", "reference", "refs", "used", "using", "usages", "referenced"}},
        {AskKind::Tests,
         {"tests", "test", "tested", "covers", "cover", "covered", "covering", "exercises", "exercise"}},
        {AskKind::Where,
         {"where", "defined", "declared", "definition", "declaration", "defines", "declares", "signature"}},
    };
    return rows;
}

// Expects a word already lowered; the match is exact.
std::optional<AskKind> question_kind(const std::string& word) {
    for (const auto& r : KIND_WORDS())
        if (std::find(r.words.begin(), r.words.end(), word) != r.words.end()) return r.kind;
    return std::nullopt;
}

// Drops the marks wherever they stand, so "`total`?" becomes `total`. Dots and colons stay, which
// lets a full id such as `method:Shape.area` pass through. The result can be empty.
std::string clean_word(const std::string& w) {
    std::string s = text::trim(w), out;
    for (char c : s)
        if (c != '`' && c != '?' && c != ',') out += c;
    return out;
}

// Goes by code point rather than by byte, so letters outside ASCII are lowered too. It serves
// comparison; the subject keeps its own case.
static std::string lowered(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) text::append_utf8(out, text::lower(text::decode(s, i)));
    return out;
}

// Two passes: the first picks the kind and the position of its word, the second the subject. "who
// writes field total" gives Writes at word 1, then skips `who` and `field` and takes `total`. None
// when either is absent.
std::optional<Question> parse_question(const std::vector<std::string>& words) {
    std::optional<AskKind> kind;
    size_t at = 0;
    bool by_where = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string lw = lowered(words[i]);
        auto k = question_kind(lw);
        if (!k) continue;
        // The first kind word wins, except that `where` gives way to a later one: "where is total
        // used" asks for Uses, while "where is total" stays Where.
        if (!kind || (by_where && lw != "where")) {
            kind = k;
            at = i;
            by_where = lw == "where";
        }
    }
    if (!kind) return std::nullopt;
    const auto& stop = ASK_STOP();
    std::string subject;
    bool first = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i == at) continue;
        std::string lw = lowered(words[i]);
        if (question_kind(lw) || std::find(stop.begin(), stop.end(), lw) != stop.end()) continue;
        // No break here: the last word that qualifies is the subject, and `first` tells whether
        // that one stood before the kind word.
        subject = words[i];
        first = i < at;
    }
    auto has = [&](const char* w) { return std::find(words.begin(), words.end(), w) != words.end(); };
    // Word order turns the question around. "what does run call" has the subject before `call` and
    // a `does`, and "what is called by run" has it after `called` with a `by`: both ask for
    // callees. "what calls run" stays Calls. The words are compared as typed here, hence the
    // separate `Does`.
    if (*kind == AskKind::Calls) {
        if (first && (has("does") || has("do") || has("Does"))) kind = AskKind::Callees;
        else if (!first && has("called") && has("by")) kind = AskKind::Callees;
    }
    if (subject.empty()) return std::nullopt;
    return Question{*kind, subject, first};
}

// The id prefixes a subject may match for each kind. Each ends in a colon, which candidates relies
// on when it cuts the prefix off.
std::vector<std::string> kind_prefixes(AskKind k) {
    switch (k) {
        case AskKind::Writes:
        case AskKind::Reads: return {"field:", "const:"};
        case AskKind::Calls:
        case AskKind::Callees:
        case AskKind::Effects: return {"fn:", "method:"};
        case AskKind::Uses:
        case AskKind::Tests:
        case AskKind::Where: return {"type:", "trait:", "variant:", "field:", "const:", "fn:", "method:"};
    }
    return {};
}

// Used for the wording of the error when no candidate is found. Writes and Reads say "field"
// though constants are accepted as well.
std::string kind_noun(AskKind k) {
    switch (k) {
        case AskKind::Writes:
        case AskKind::Reads: return "field";
        case AskKind::Calls:
        case AskKind::Callees:
        case AskKind::Effects: return "function";
        default: return "declaration";
    }
}

// The graph.

std::map<std::string, std::vector<std::string>> trait_fills(const ast::Program& prog,
                                                             const std::vector<std::string>& fn_ids) {
    // From a trait method's id to the ids of the functions that implement it: an `area` in an impl
    // of `Shape` is filed under `method:Shape.area`. Method indexes outside the function list are
    // skipped.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& im : prog.impls)
        for (int64_t m : im.methods)
            if (m >= 0 && size_t(m) < fn_ids.size())
                out["method:" + im.trait_name + "." + prog.fns[size_t(m)].name].push_back(fn_ids[size_t(m)]);
    return out;
}

bool is_test_fn(const ast::FnDecl& f) {
    for (const auto& a : f.attrs)
        if (a.name == "test") return true;
    return false;
}

bool is_foreign(const ast::Program& prog, int64_t line) {
    if (line >= PRELUDE_BASE) return true;
    const ast::SourceFile* at = nullptr;
    for (const auto& f : prog.files)
        if (f.base < line) at = &f;
    return at && (at->module == "std" || text::starts_with(at->module, "std."));
}

Graph new_graph(const ast::Program& prog, const check::Analysis& a, bool with_writes) {
    auto facts = facts_of(a);
    // The initialisers follow the field order of Graph; the empty ones are filled below. The
    // program and the analysis are held by reference.
    Graph g{prog, a, {}, {}, {}, {}, new_api_of(prog, facts), {}};
    flatten_decls(g.model.items(), g.items);
    g.refs = refs_of(prog, facts.resolved, facts.indirect).refs;
    g.fn_ids = g.model.fn_ids;
    // emplace keeps the first index when several functions share an id.
    for (size_t i = 0; i < g.fn_ids.size(); ++i) g.first_fn.emplace(g.fn_ids[i], int64_t(i));
    // Without these rows ref_kind sees no writes, and an assigned field is reported as a read.
    if (with_writes)
        for (const auto& p : a.write_rows) g.writes.insert(pk(p));
    return g;
}

std::optional<int64_t> Graph::fn_index(const std::string& id) const {
    auto it = first_fn.find(id);
    if (it == first_fn.end()) return std::nullopt;
    return it->second;
}

// An empty id means the reference lies outside the known functions; the text output shows it as
// "(top level)".
std::string Graph::within_id(const Ref& r) const {
    return r.fn >= 0 && size_t(r.fn) < fn_ids.size() ? fn_ids[size_t(r.fn)] : "";
}

static bool is_fn_id(const std::string& id) { return text::starts_with(id, "fn:") || text::starts_with(id, "method:"); }

// The order of the tests matters: a label is an init whatever it names, and a recorded write must
// be caught before the id's prefix would make it a read.
std::string ref_kind(const Graph& g, const Ref& r) {
    if (r.label) return "init";
    if (g.writes.count(pk(r.pos))) return "write";
    if (is_fn_id(r.id)) return "call";
    if (text::starts_with(r.id, "field:") || text::starts_with(r.id, "const:")) return "read";
    return "use";
}

// A name matches as the full id, as the id without its prefix, or as its last dotted part:
// `method:Shape.area`, `Shape.area` and `area` all find the same method, but `rea` does not,
// because the dot is part of the test. Ids come back once each, in declaration order.
std::vector<std::string> Graph::candidates(const std::string& name, const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const auto& [pos, id] : items) {
        bool pre = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return text::starts_with(id, p); });
        if (!pre) continue;
        std::string rest = id.substr(id.find(':') + 1);
        if (id != name && rest != name && !text::ends_with(rest, "." + name)) continue;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

std::vector<AskSite> Graph::sites(const std::string& target, AskKind kind) const {
    std::vector<const Ref*> sorted;
    for (const auto& r : refs) sorted.push_back(&r);
    // Sorting by position gives answers in source order and brings references at the same place
    // together, which the duplicate test below depends on.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Ref* a, const Ref* b) {
        return a->pos.line != b->pos.line ? a->pos.line < b->pos.line : a->pos.col < b->pos.col;
    });
    std::vector<AskSite> out;
    for (const Ref* r : sorted) {
        if (r->id != target) continue;
        std::string k = ref_kind(*this, *r);
        // A question about writes also takes inits, and Uses takes every reference to the target
        // whatever its kind.
        bool take = (kind == AskKind::Writes && (k == "write" || k == "init")) || (kind == AskKind::Reads && k == "read") ||
                    (kind == AskKind::Calls && k == "call") || kind == AskKind::Uses;
        if (!take) continue;
        if (!out.empty() && out.back().pos.line == r->pos.line && out.back().pos.col == r->pos.col && out.back().kind == k)
            continue;
        out.push_back(AskSite{within_id(*r), target, k, r->pos});
    }
    return out;
}

std::vector<AskSite> Graph::callees(const std::string& id) const {
    auto i = fn_index(id);
    if (!i) return {};
    std::vector<AskSite> out;
    std::set<std::string> listed;
    for (const auto& r : refs) {
        // Each target is listed once, at the first reference found. References are matched by
        // function index, so with a shared id the first function's calls are the ones shown.
        if (r.fn != *i || !is_fn_id(r.id) || ref_kind(*this, r) != "call" || listed.count(r.id)) continue;
        listed.insert(r.id);
        out.push_back(AskSite{id, r.id, "callee", r.pos});
    }
    return out;
}

// Empty both for an id that is no function and for a function the analysis has no row for.
std::vector<std::string> Graph::effects_of(const std::string& id) const {
    auto i = fn_index(id);
    if (!i || size_t(*i) >= analysis.effects.size()) return {};
    return analysis.effects[size_t(*i)];
}

// Follows one path of calls along which each function has the effect. If a calls b and b calls c,
// all three having it, the result is a, b, c.
std::vector<std::string> Graph::effect_chain(const std::string& id, const std::string& effect,
                                             std::set<std::string>& seen) const {
    // Shared by the whole descent, so recursive or mutually recursive functions can't make it run
    // forever.
    seen.insert(id);
    auto fills = trait_fills(prog, fn_ids);
    for (const auto& c : callees(id)) {
        // A call to a trait method may land in any implementation, so those are tried after the
        // method itself.
        std::vector<std::string> reach{c.target};
        if (auto f = fills.find(c.target); f != fills.end()) reach.insert(reach.end(), f->second.begin(), f->second.end());
        for (const auto& t : reach) {
            if (seen.count(t)) continue;
            auto j = fn_index(t);
            if (!j || size_t(*j) >= analysis.effects.size()) continue;
            const auto& es = analysis.effects[size_t(*j)];
            if (std::find(es.begin(), es.end(), effect) == es.end()) continue;
            std::vector<std::string> out{id};
            auto rest = effect_chain(t, effect, seen);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        }
    }
    // No unvisited callee has the effect, so the chain ends at this function.
    return {id};
}

std::vector<AskSite> Graph::tests_of(const std::string& id) const {
    // The references turned around: for each id, the functions that mention it. Any kind of
    // reference counts, so a test that reads a field reaches that field.
    std::map<std::string, std::vector<std::string>> users;
    for (const auto& r : refs) {
        if (r.fn < 0 || size_t(r.fn) >= fn_ids.size()) continue;
        auto& u = users[r.id];
        const auto& who = fn_ids[size_t(r.fn)];
        if (std::find(u.begin(), u.end(), who) == u.end()) u.push_back(who);
    }
    // The asked id isn't put in at the start, so a test asked about is listed itself only when
    // something leads back to it.
    std::set<std::string> reached;
    std::deque<std::string> queue{id};
    while (!queue.empty()) {
        std::string q = queue.front();
        queue.pop_front();
        auto it = users.find(q);
        if (it == users.end()) continue;
        // An id is queued on its first arrival only, which ends the walk when functions use each
        // other in a circle.
        for (const auto& u : it->second)
            if (reached.insert(u).second) queue.push_back(u);
    }
    std::vector<AskSite> out;
    for (size_t j = 0; j < fn_ids.size() && j < prog.fns.size(); ++j) {
        const auto& f = prog.fns[j];
        if (reached.count(fn_ids[j]) && is_test_fn(f) && !is_foreign(prog, f.pos.line))
            out.push_back(AskSite{fn_ids[j], id, "test", f.pos});
    }
    return out;
}

// At most one site, the first declaration with the id.
std::vector<AskSite> Graph::decl_sites(const std::string& id) const {
    for (const auto& [pos, d] : items)
        if (d == id) return {AskSite{"", id, "decl", pos}};
    return {};
}

// Descends into the groups so that nested items are found by id too; a later item with the same id
// replaces an earlier one.
void ask_signatures(const std::vector<Item>& items, std::map<std::string, std::string>& out) {
    for (const auto& it : items) {
        out[it.id] = it.signature;
        for (const auto& g : it.groups) ask_signatures(g.items, out);
    }
}

// The command.

static int ask_usage() {
    io::eprint(ASK_USAGE);
    return 2;
}

// Arguments are split at blanks, so a question quoted as one argument reads the same as one typed
// word by word. `from` steps over the program's path.
static std::vector<std::string> question_words(const std::vector<std::string>& args, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < args.size(); ++i)
        for (const auto& piece : text::split(args[i], " ")) {
            std::string w = clean_word(piece);
            if (!w.empty()) out.push_back(w);
        }
    return out;
}

// Turns a program-wide line into a file and its own line; an empty path stands for the program,
// shown as the user typed it.
static std::string location(const Graph& g, const ast::Pos& pos, const std::string& program) {
    auto [path, line] = query_file_of(g.prog, pos.line);
    return (path.empty() ? program : path) + ":" + std::to_string(line) + ":" + std::to_string(pos.col);
}

int ask_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    if (!args.empty() && args[0] == "how") return how_command(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "std") return find_command(std::vector<std::string>(args.begin() + 1, args.end()));
    if (std::find(args.begin(), args.end(), "--affected") != args.end()) return affected_command(args, std_dir, show_gaps);
    bool json = false;
    std::vector<std::string> pos;
    for (const auto& a : args) {
        if (a == "--json") json = true;
        else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + ASK_USAGE);
            return 2;
        } else pos.push_back(a);
    }
    // A first word that doesn't end in `.zyl`, has no slash and names nothing on disk is taken as
    // a name to look up. `.` exists, so it is a program, and a mistyped `ap.zyl` is still treated
    // as one because of its ending.
    if (!pos.empty() && !text::ends_with(pos[0], ".zyl") && pos[0].find('/') == std::string::npos &&
        !fs::exists(pos[0])) {
        if (json) {
            io::eprint(std::string("error: `--json` needs a program to ask about (api.ask.9)\n") + ASK_USAGE);
            return 2;
        }
        int status = lookup_command(pos);
        // The hint appears only when the words would have made a valid question had a program come
        // first.
        if (status == 1) {
            auto words = question_words(pos, 0);
            if (parse_question(words)) io::print("to ask about a program, name it first: `zyl ask . " + text::join(pos, " ") + "`");
        }
        return status;
    }
    if (pos.size() < 2) return ask_usage();
    const std::string& program = pos[0];
    auto words = question_words(pos, 1);
    auto q = parse_question(words);
    if (!q) {
        std::vector<std::string> rest(pos.begin() + 1, pos.end());
        io::eprint("error: can't read the question `" + text::join(rest, " ") + "` (api.ask.1)\n" + ASK_USAGE);
        return 2;
    }
    auto m = checked_model(program, std_dir, show_gaps, false, false, false,
                           " has errors, so it can't be asked about; fix them first (api.ask.6)");
    if (!m) return int(reported(m.error()));
    // The graph refers into `m`, which must stay alive and unmoved until the answers are written.
    Graph g = new_graph(m->loaded.program, m->analysis, true);
    std::map<std::string, std::string> sigs;
    if (q->kind == AskKind::Where) ask_signatures(g.model.items(), sigs);
    auto ids = g.candidates(q->subject, kind_prefixes(q->kind));
    if (ids.empty()) {
        io::eprint("error: no " + kind_noun(q->kind) + " named `" + q->subject + "` in " + program + " (api.ask.1)");
        return 2;
    }
    int64_t total = 0;
    std::vector<std::string> lines;
    std::vector<J> arr;
    // A short name can match several declarations; each is answered under its own heading line and
    // its own JSON object.
    for (const auto& id : ids) {
        std::vector<AskSite> answers;
        if (q->kind == AskKind::Effects) {
            for (const auto& e : g.effects_of(id)) {
                // A new set for each effect: one left over from the last effect would block
                // functions this chain has to pass through. The site's fields are borrowed here,
                // `target` for the effect and `kind` for the joined chain, and the position is a
                // filler.
                std::set<std::string> seen;
                answers.push_back(AskSite{id, e, text::join(g.effect_chain(id, e, seen), " > "), ast::Pos{0, 0}});
            }
        } else if (q->kind == AskKind::Callees) {
            answers = g.callees(id);
        } else if (q->kind == AskKind::Tests) {
            answers = g.tests_of(id);
        } else if (q->kind == AskKind::Where) {
            answers = g.decl_sites(id);
        } else {
            answers = g.sites(id, q->kind);
        }
        total += int64_t(answers.size());
        if (q->kind == AskKind::Where) {
            auto s = sigs.find(id);
            lines.push_back(id + "  " + (s == sigs.end() ? "" : s->second));
        } else {
            lines.push_back(id + "  (" + std::to_string(answers.size()) + ")");
        }
        std::vector<J> js;
        for (const auto& a : answers) {
            // Handled before any location is worked out, since these sites have no real position.
            if (q->kind == AskKind::Effects) {
                lines.push_back("  " + a.target + ": " + a.kind);
                js.push_back(J::obj({kv("effect", J::str(a.target)), kv("via", J::str(a.kind))}));
                continue;
            }
            std::string loc = location(g, a.pos, program);
            // For callees `within` is the asked function itself, so the called one is printed
            // instead.
            if (a.kind == "callee") lines.push_back("  " + a.target + "  " + loc);
            else if (a.kind == "decl") lines.push_back("  " + loc);
            else lines.push_back("  " + (a.within.empty() ? "(top level)" : a.within) + "  " + loc + "  " + a.kind);
            auto [path, line] = query_file_of(g.prog, a.pos.line);
            js.push_back(J::obj({kv("in", J::str(a.within)), kv("target", J::str(a.target)), kv("kind", J::str(a.kind)),
                                 kv("file", J::str(path.empty() ? program : path)), kv("line", J::integer(line)),
                                 kv("col", J::integer(a.pos.col))}));
        }
        arr.push_back(J::obj({kv("target", J::str(id)), kv("answers", J::arr(std::move(js)))}));
    }
    // Text and JSON are built side by side above, and one of them is printed.
    if (json) io::print(write_json(J::arr(std::move(arr)), false, 0));
    else io::print(text::join(lines, "\n"));
    return total > 0 ? 0 : 1;
}

}  // namespace zyl::api

// `zyl context PROGRAM SYMBOL`: what an edit to one function needs, in
// pieces of falling importance, cut to a token budget.
#include <algorithm>

#include "api/ask.hpp"
#include "api/commands.hpp"
#include "api/diff.hpp"
#include "api/query.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Collects what a reader needs around one function, as pieces ordered from most to least
// important, and prints as many as a token budget allows. context_command checks the program,
// resolves the symbol to a single id and has context_pieces walk the graph. It then prices the
// pieces with piece_cost and shows an unbroken run from the front, so cut_counts can describe the
// rest by its starting index alone. Pieces of one section must stay next to each other, because a
// heading is priced and printed where the section name changes.
static const char* const CONTEXT_USAGE =
    "usage: zyl context PROGRAM SYMBOL [--budget N] [--json]   e.g. zyl context app.zyl pay --budget 800";

struct CtxPiece {
    std::string section;
    std::vector<std::string> lines;
};

// Counts leading whitespace in characters, so a tab counts as one, the same as a space.
static int64_t indent_of_line(const std::string& l) { return text::char_count(l) - text::char_count(text::trim_start(l)); }

// Drops leading "@" words so that the declaration itself shows: "@a @b type T" gives "type T". A
// line holding nothing but such words gives an empty string.
static std::string ctx_head(const std::string& l) {
    std::string rest = text::trim(l);
    while (text::starts_with(rest, "@")) {
        size_t cut = rest.find(' ');
        rest = cut == std::string::npos ? "" : text::trim_start(rest.substr(cut));
    }
    return rest;
}

// Returns the indented lines under a declaration, found by layout alone. `line` counts from 1
// within `text`, and a line outside the text, such as the 0 that ctx_text_at gives on failure,
// yields an empty list. Blank lines are dropped, and the first line indented no deeper than the
// header ends the block.
static std::vector<std::string> decl_rest(const std::string& text, int64_t line) {
    auto lines = text::lines(text);
    int64_t i = line - 1;
    if (i < 0 || i >= int64_t(lines.size())) return {};
    int64_t base = indent_of_line(lines[size_t(i)]);
    size_t j = size_t(i) + 1;
    // A header that ends in "(" spreads its parameters over several lines. They are skipped up to
    // the line that starts with ")" at the header's own indent; otherwise that line would end the
    // block before the body began.
    if (text::ends_with(text::trim_end(lines[size_t(i)]), "(")) {
        while (j < lines.size()) {
            const auto& l = lines[j++];
            if (indent_of_line(l) == base && text::starts_with(text::trim_start(l), ")")) break;
        }
    }
    std::vector<std::string> out;
    for (; j < lines.size(); ++j) {
        if (text::trim(lines[j]).empty()) continue;
        if (indent_of_line(lines[j]) <= base) break;
        out.push_back(text::trim_end(lines[j]));
    }
    return out;
}

static bool ctx_has_letter(const std::string& w) {
    return std::any_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Accepts ids such as "mod.main.1": three or more non-empty parts, the last one all digits, the
// others lower-case letters, digits or "_". The first part needs a letter, which keeps out dotted
// numbers such as "1.2.3".
static bool is_rule_id(const std::string& w) {
    auto parts = text::split(w, ".");
    if (parts.size() < 3) return false;
    for (const auto& p : parts)
        if (p.empty()) return false;
    if (!ctx_has_letter(parts[0])) return false;
    if (!std::all_of(parts.back().begin(), parts.back().end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    for (size_t k = 0; k + 1 < parts.size(); ++k)
        for (char c : parts[k])
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Looks for rule ids from the first "#" of each line onwards and returns each id once, in order of
// appearance. Punctuation becomes spaces and trailing periods are stripped, so "# see
// (mod.main.1)." gives "mod.main.1".
static std::vector<std::string> cited_rules(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        size_t h = l.find('#');
        if (h == std::string::npos) continue;
        std::string s = l.substr(h);
        for (auto& c : s)
            if (std::string(",;:()`\"'[]#").find(c) != std::string::npos) c = ' ';
        for (auto w : text::split(s, " ")) {
            while (!w.empty() && w.back() == '.') w.pop_back();
            if (is_rule_id(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        }
    }
    return out;
}

// Falls back to the path from the command line when the line has no file of its own.
static std::string ctx_loc(const ast::Program& prog, int64_t line, const std::string& path) {
    auto [file, l] = query_file_of(prog, line);
    return (file.empty() ? path : file) + ":" + std::to_string(l);
}

// Finds the source text that holds a program-wide line, plus the line within it. It takes the last
// file whose base is below the line, so files must be in rising order of base, and texts[k] must
// belong to files[k].
static std::pair<std::string, int64_t> ctx_text_at(const ast::Program& prog, const std::vector<std::string>& texts,
                                                   int64_t line) {
    int64_t at = -1;
    for (size_t k = 0; k < prog.files.size(); ++k)
        if (prog.files[k].base < line) at = int64_t(k);
    if (at < 0 || size_t(at) >= texts.size()) return {"", 0};
    return {texts[size_t(at)], line - prog.files[size_t(at)].base};
}

static std::string ctx_fn_line(const ast::Program& prog, int64_t j, const std::string& path) {
    const auto& f = prog.fns[size_t(j)];
    return ctx_loc(prog, f.pos.line, path) + "  " + signature_text(f);
}

// Builds the pieces in the order in which they should survive a cut: signature, body, effects,
// callees, callers, types, tests, rules. Most pieces hold a single line, so a cut can fall inside
// a section. An id that isn't a function gives an empty list.
static std::vector<CtxPiece> context_pieces(const Graph& g, const std::vector<std::string>& texts,
                                            const std::string& id, const std::string& path) {
    auto i = g.fn_index(id);
    if (!i) return {};
    const auto& prog = g.prog;
    const auto& f = prog.fns[size_t(*i)];
    auto [text, at] = ctx_text_at(prog, texts, f.pos.line);
    auto body = decl_rest(text, at);
    auto item = g.model.fn_item(*i);
    std::vector<CtxPiece> out;
    CtxPiece sig{"signature", {ctx_loc(prog, f.pos.line, path) + "  " + item.signature}};
    for (const auto& r : entries_named(item, "requires")) sig.lines.push_back("    requires " + r);
    for (const auto& e : entries_named(item, "ensures")) sig.lines.push_back("    ensures " + e);
    std::vector<std::string> doc_lines;
    if (item.doc)
        for (const auto& d : text::split(*item.doc, "\n")) {
            sig.lines.push_back("    ## " + d);
            // Doc text is kept a second time with a "# " in front, because cited_rules reads only
            // what follows a "#".
            doc_lines.push_back("# " + d);
        }
    out.push_back(std::move(sig));
    if (!body.empty()) out.push_back(CtxPiece{"body", body});
    for (const auto& e : g.effects_of(id)) {
        // Each effect starts with an empty `seen`, so the walk for one effect can't block the walk
        // for the next.
        std::set<std::string> seen;
        out.push_back(CtxPiece{"effects", {e + ": " + text::join(g.effect_chain(id, e, seen), " > ")}});
    }
    std::set<std::string> handled;
    for (const auto& c : g.callees(id)) {
        // A function called several times gets one piece, at its first call. Targets that aren't
        // functions of the program, and foreign ones, are skipped.
        if (!handled.insert(c.target).second) continue;
        auto j = g.fn_index(c.target);
        if (!j || is_foreign(prog, prog.fns[size_t(*j)].pos.line)) continue;
        out.push_back(CtxPiece{"callees", {ctx_fn_line(prog, *j, path)}});
    }
    std::vector<int64_t> callers;
    for (const auto& s : g.sites(id, AskKind::Calls)) {
        // Sites outside a function and the function's calls to itself are no callers to show. Test
        // functions are left out below too, as they have their own section.
        if (s.within.empty() || s.within == id) continue;
        auto j = g.fn_index(s.within);
        if (!j || std::find(callers.begin(), callers.end(), *j) != callers.end() || is_test_fn(prog.fns[size_t(*j)]))
            continue;
        callers.push_back(*j);
    }
    // Callers are put in source order, whatever order the graph found the sites in.
    std::stable_sort(callers.begin(), callers.end(),
                     [&](int64_t a, int64_t b) { return prog.fns[size_t(a)].pos.line < prog.fns[size_t(b)].pos.line; });
    for (int64_t j : callers)
        if (!is_foreign(prog, prog.fns[size_t(j)].pos.line)) out.push_back(CtxPiece{"callers", {ctx_fn_line(prog, j, path)}});
    // Gathers the distinct types this function refers to, in order of first reference, and then
    // looks up where each is declared.
    std::vector<std::string> types;
    for (const auto& r : g.refs)
        if (r.fn == *i && text::starts_with(r.id, "type:") && std::find(types.begin(), types.end(), r.id) == types.end())
            types.push_back(r.id);
    for (const auto& t : types)
        for (const auto& [d, did] : g.items) {
            if (did != t || is_foreign(prog, d.line)) continue;
            auto [tt, l] = ctx_text_at(prog, texts, d.line);
            auto tl = text::lines(tt);
            if (l < 1 || l > int64_t(tl.size())) continue;
            std::vector<std::string> lines{ctx_loc(prog, d.line, path) + "  " + ctx_head(tl[size_t(l - 1)])};
            auto rest = decl_rest(tt, l);
            // At most 12 lines of a type's body are shown, so one large type can't use up the
            // budget. A body of 15 lines gives 12 and a "..." line, while one of exactly 12 is
            // shown whole.
            for (size_t k = 0; k < rest.size() && k < 12; ++k) lines.push_back(rest[k]);
            if (rest.size() > 12) lines.push_back("    ...");
            out.push_back(CtxPiece{"types", lines});
        }
    for (const auto& s : g.tests_of(id))
        if (auto j = g.fn_index(s.within)) out.push_back(CtxPiece{"tests", {ctx_fn_line(prog, *j, path)}});
    std::vector<std::string> cite = body;
    cite.insert(cite.end(), doc_lines.begin(), doc_lines.end());
    for (const auto& code : cited_rules(cite)) out.push_back(CtxPiece{"rules", {code}});
    return out;
}

// Prices a piece as it will be printed, with the two-space indent and line end of each line. The
// heading is charged only when the piece opens a section. A change to the text layout in
// context_command has to be matched here.
static int64_t piece_cost(const CtxPiece& p, bool new_section) {
    int64_t c = new_section ? estimate_tokens(p.section + "\n") : 0;
    for (const auto& l : p.lines) c += estimate_tokens("  " + l + "\n");
    return c;
}

// Pieces from `shown` on, counted per section in order of first appearance.
static std::vector<std::pair<std::string, int64_t>> cut_counts(const std::vector<CtxPiece>& pieces, size_t shown) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (size_t k = shown; k < pieces.size(); ++k) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == pieces[k].section; });
        if (it == out.end()) out.emplace_back(pieces[k].section, 1);
        else ++it->second;
    }
    return out;
}

// With three callers and two tests left out and a full cost of 2450, this gives "cut: callers 3,
// tests 2; --budget 2450 shows all".
static std::string cut_note(const std::vector<CtxPiece>& pieces, size_t shown, int64_t needs) {
    std::vector<std::string> parts;
    for (const auto& [s, n] : cut_counts(pieces, shown)) parts.push_back(s + " " + std::to_string(n));
    return "cut: " + text::join(parts, ", ") + "; --budget " + std::to_string(needs) + " shows all";
}

int context_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    int64_t budget = 2000;
    bool json = false;
    std::vector<std::string> pos;
    for (size_t k = 0; k < args.size(); ++k) {
        const auto& a = args[k];
        if (a == "--json") {
            json = true;
        } else if (a == "--budget") {
            if (k + 1 < args.size())
                if (auto v = num::parse_int(args[k + 1])) {
                    budget = *v;
                    ++k;
                }
        } else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + CONTEXT_USAGE);
            return 2;
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() != 2) {
        io::eprint(CONTEXT_USAGE);
        return 2;
    }
    if (budget < 1) {
        io::eprint("error: `--budget` needs a positive number of tokens (api.ctx.1)");
        return 2;
    }
    const std::string &program = pos[0], &symbol = pos[1];
    auto m = checked_model(program, std_dir, show_gaps, false, false, false,
                           " has errors, so it can't be read for context; fix them first (api.ctx.6)");
    if (!m) return int(reported(m.error()));
    Graph g = new_graph(m->loaded.program, m->analysis, false);
    auto ids = g.candidates(symbol, {"fn:", "method:"});
    if (ids.empty()) {
        io::eprint("error: no function named `" + symbol + "` in " + program + " (api.ctx.6)");
        return 2;
    }
    // An ambiguous name is refused rather than guessed at, and the message lists the full ids, one
    // of which can be passed instead.
    if (ids.size() > 1) {
        io::eprint("error: `" + symbol + "` names " + std::to_string(ids.size()) + " functions: " + text::join(ids, ", ") +
                   "; use one of these ids (api.ctx.6)");
        return 2;
    }
    const std::string& id = ids[0];
    auto pieces = context_pieces(g, m->loaded.texts, id, program);
    std::string title = "context " + id;
    int64_t needs = estimate_tokens(title + "\n");
    for (size_t k = 0; k < pieces.size(); ++k)
        needs += piece_cost(pieces[k], k == 0 || pieces[k].section != pieces[k - 1].section);
    // When something must be cut, room for the closing note is set aside first. The note is priced
    // as if all pieces after the first were cut, with a five-digit budget figure, because the real
    // cut isn't known yet. With a budget of 2000, a title of 5 tokens and a note of 30, the pieces
    // get 1965.
    int64_t reserve = budget >= needs ? 0 : estimate_tokens(cut_note(pieces, 1, 99999) + "\n");
    int64_t room = budget - estimate_tokens(title + "\n") - reserve;
    size_t shown = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        int64_t c = piece_cost(pieces[k], k == 0 || pieces[k].section != pieces[k - 1].section);
        // The first piece is shown even when it alone is over budget, so the signature is always
        // there. `room` may then be negative, which stops the loop at the next piece. Stopping at
        // the first misfit, rather than skipping it, keeps the shown pieces a prefix.
        if (c > room && shown > 0) break;
        room -= c;
        ++shown;
    }
    if (json) {
        std::vector<std::pair<std::string, std::vector<J>>> sections;
        // JSON holds the same pieces as the text form, since both use the count worked out from
        // text costs. The JSON syntax itself is not charged to the budget.
        for (size_t k = 0; k < shown; ++k) {
            auto it = std::find_if(sections.begin(), sections.end(),
                                   [&](const auto& s) { return s.first == pieces[k].section; });
            if (it == sections.end()) {
                sections.emplace_back(pieces[k].section, std::vector<J>{});
                it = sections.end() - 1;
            }
            it->second.push_back(J::str(text::join(pieces[k].lines, "\n")));
        }
        std::vector<Kv> sec, cut;
        for (auto& [s, xs] : sections) sec.push_back(kv(s, J::arr(std::move(xs))));
        for (const auto& [s, n] : cut_counts(pieces, shown)) cut.push_back(kv(s, J::integer(n)));
        io::print(write_json(J::obj({kv("api", J::integer(1)), kv("target", J::str(id)), kv("budget", J::integer(budget)),
                                     kv("needs", J::integer(needs)), kv("sections", J::obj(std::move(sec))),
                                     kv("cut", J::obj(std::move(cut)))}),
                             false, 0));
        return 0;
    }
    std::vector<std::string> lines{title};
    for (size_t k = 0; k < shown; ++k) {
        if (k == 0 || pieces[k].section != pieces[k - 1].section) lines.push_back(pieces[k].section);
        for (const auto& l : pieces[k].lines) lines.push_back("  " + l);
    }
    if (shown < pieces.size()) lines.push_back(cut_note(pieces, shown, needs));
    io::print(text::join(lines, "\n"));
    return 0;
}

}  // namespace zyl::api

// `zyl review`: what a change between two versions does: capabilities
// gained, API breaks, contract changes and untested functions, cut to a
// token budget.
#include <algorithm>
#include <map>
#include <set>

#include "api/ask.hpp"
#include "api/commands.hpp"
#include "api/diff.hpp"
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"

namespace zyl::api {

// Printed to stderr for a wrong number of paths, and after the message for an unknown option or a
// malformed range; each of those cases exits with 2.
static const char* const REVIEW_USAGE =
    "usage: zyl review BASE..HEAD [PATH] [--budget N] [--json] [--deny-new]   e.g. zyl review main..HEAD\n"
    "       zyl review --files OLD NEW [--budget N] [--json] [--deny-new]   (two files, or two package directories)";

// One line of the report. Items of one section must sit next to each other in the list, because
// the heading is printed, and its cost counted, wherever the section differs from the item before.
struct RvItem {
    std::string section;
    std::string text;
    // Set for a new capability or a breaking API change. It moves the item ahead of the plain ones
    // in its group, and the header counts and `--deny-new` are computed from it.
    bool hot = false;
};

// Packs the effects and error sets of an analysis into the form the API model builders take. The
// other members stay empty.
static Facts rv_facts(const check::Analysis& a) {
    Facts f{a.effects, {}, {}, {}};
    for (const auto& [k, v] : a.error_sets) f.fails[k] = v;
    return f;
}

// Lists the declarations of one version, nested ones included, each paired with the flag that
// review_sections reads as "public". Unlike public_decls, whose result feeds rv_api, this list
// keeps the entries whose flag is false, so rv_contracts can report on those too.
static std::vector<std::pair<bool, Decl>> rv_flat(const Affected& v, bool package) {
    auto model = package ? new_api_of(v.loaded.program, rv_facts(v.analysis)) : new_api(v.loaded.program, rv_facts(v.analysis));
    std::vector<std::pair<bool, Decl>> out;
    for (const auto& it : model.items()) flatten(v.loaded.program, it, false, out);
    return out;
}

// Compares two name lists as sets and returns the additions, then the removals, each sorted. Old
// {net, io} against new {net, fs} gives "+fs", "-io". The lists are taken by value, so sorting
// leaves the caller's order alone, and a mere reordering gives an empty result.
static std::vector<std::string> rv_delta(std::vector<std::string> a, std::vector<std::string> b) {
    std::vector<std::string> out;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (const auto& n : b)
        if (std::find(a.begin(), a.end(), n) == a.end()) out.push_back("+" + n);
    for (const auto& n : a)
        if (std::find(b.begin(), b.end(), n) == b.end()) out.push_back("-" + n);
    return out;
}

// Tells a gain from a pure loss by the "+" prefix that rv_delta writes, so the two must keep the
// same marker.
static bool has_plus(const std::vector<std::string>& d) {
    return std::any_of(d.begin(), d.end(), [](const std::string& s) { return text::starts_with(s, "+"); });
}

// Hot items first, then the others, each in the order found.
static void add_ordered(std::vector<RvItem>& out, std::vector<RvItem> found) {
    for (const auto& i : found)
        if (i.hot) out.push_back(i);
    for (const auto& i : found)
        if (!i.hot) out.push_back(i);
}

// Turns each changed effect set into one item. Only a gain can be hot, and only on `fn:main` or a
// public declaration; a private function that gains an effect is still listed, but as a plain item
// that `--deny-new` ignores.
static std::vector<RvItem> rv_effects(const Impact& im, const std::set<std::string>& pub) {
    std::vector<RvItem> out;
    for (const auto& e : im.effects) {
        auto d = rv_delta(e.old_names, e.new_names);
        std::string ds = text::join(d, " ");
        if (has_plus(d) && (e.id == "fn:main" || pub.count(e.id)))
            out.push_back(RvItem{"effects", "NEW CAPABILITY " + e.id + ": " + ds, true});
        else
            out.push_back(RvItem{"effects", e.id + ": " + ds, false});
    }
    return out;
}

// Compares the grants of the two versions. A grant is identified by its package together with its
// `own` flag, so the same package name with another flag is a different grant.
static std::vector<RvItem> rv_grants(const std::vector<ast::Grant>& olds, const std::vector<ast::Grant>& news) {
    std::vector<RvItem> out;
    for (const auto& g : news) {
        // Stays empty when the old version has no such grant, so every entry of a new grant comes
        // out with "+" and the item is hot.
        std::vector<std::string> prev;
        for (const auto& o : olds)
            if (o.package == g.package && o.own == g.own) prev = o.entries;
        auto d = rv_delta(prev, g.entries);
        // Equal or merely reordered entries give no delta and no item.
        if (d.empty()) continue;
        std::string label = g.package + (g.own ? " (this package)" : "");
        if (has_plus(d)) out.push_back(RvItem{"effects", "NEW CAPABILITY grant " + label + ": " + text::join(d, " "), true});
        else out.push_back(RvItem{"effects", "grant " + label + ": " + text::join(d, " "), false});
    }
    // The loop above walks only the new grants, so grants that were dropped are picked up here.
    // All their entries come out with "-", which is never a new capability. A dropped grant
    // without entries has nothing to show and is skipped.
    for (const auto& o : olds) {
        bool matched = std::any_of(news.begin(), news.end(),
                                   [&](const ast::Grant& g) { return g.package == o.package && g.own == o.own; });
        if (matched || o.entries.empty()) continue;
        out.push_back(RvItem{"effects", "grant " + o.package + ": " + text::join(rv_delta(o.entries, {}), " "), false});
    }
    return out;
}

// Decides whether a changed value of one key breaks callers or implementers. It is asked only
// about values that differ, and a key not named here counts as harmless, though the change is
// still listed.
static bool rv_breaks(const std::string& key, const std::string& o, const std::string& n) {
    if (key == "signature") return !adds_defaulted_params(o, n);
    // Growing these sets breaks, shrinking them does not: {io} to {io, net} is breaking, {io, net}
    // to {io} is not.
    if (key == "effects" || key == "fails_with") return !subset_of(set_of(n), set_of(o));
    // Dropping every precondition is fine; any other change of the set counts as breaking.
    if (key == "requires") return !set_of(n).empty() && set_of(n) != set_of(o);
    // The reverse of effects: each old guarantee has to survive, while added ones are harmless.
    if (key == "ensures") return !subset_of(set_of(o), set_of(n));
    // Only the loss of a default breaks; a method that gains one does not.
    if (key == "default") return o == "true" && n != "true";
    return false;
}

// Matches public declarations by id and reports changed and added ones in the order of the new
// version, then removed ones in the order of the old. The map holds pointers into `olds`, so that
// vector must not change while this runs.
static std::vector<RvItem> rv_api(const std::vector<Decl>& olds, const std::vector<Decl>& news) {
    std::vector<RvItem> out;
    std::map<std::string, const Decl*> old_by;  // the last old declaration of each id
    for (const auto& o : olds) old_by[o.id] = &o;
    std::set<std::string> new_ids;
    for (const auto& d : news) new_ids.insert(d.id);
    for (const auto& d : news) {
        auto found = old_by.find(d.id);
        const Decl* old = found == old_by.end() ? nullptr : found->second;
        if (old) {
            std::vector<std::string> changed;
            bool breaking = false;
            // One item names all the changed keys, and a single breaking key makes the whole item
            // breaking.
            for (const auto& k : DIFF_KEYS()) {
                std::string a = lookup_text(*old, k), b = lookup_text(d, k);
                if (a == b) continue;
                changed.push_back(k);
                if (rv_breaks(k, a, b)) breaking = true;
            }
            if (changed.empty()) continue;
            out.push_back(RvItem{"api", "~ " + d.id + ": " + text::join(changed, ", ") + (breaking ? "  BREAKING" : ""),
                                 breaking});
            continue;
        }
        // Additions are normally harmless. The exceptions are a variant and a trait method whose
        // `default` is "false"; these carry their reason and are hot.
        std::string reason = d.kind == "variant" ? "new variant"
                             : d.kind == "method" && lookup_text(d, "default") == "false" ? "new required trait method"
                                                                                          : "";
        if (!reason.empty()) out.push_back(RvItem{"api", "+ " + d.id + "  BREAKING: " + reason, true});
        else out.push_back(RvItem{"api", "+ " + d.id + " " + lookup_text(d, "signature"), false});
    }
    for (const auto& o : olds)
        if (!new_ids.count(o.id)) out.push_back(RvItem{"api", "- " + o.id + "  BREAKING: removed", true});
    return out;
}

// Shows old and new contract text for functions and methods, public or not. It walks the new
// version only, so a removed function gives no item here. These items are never hot; whether a
// contract change breaks the API is judged in rv_api.
static std::vector<RvItem> rv_contracts(const std::vector<std::pair<bool, Decl>>& olds,
                                        const std::vector<std::pair<bool, Decl>>& news) {
    std::vector<RvItem> out;
    auto shown = [](const std::string& t) { return t.empty() ? std::string("(none)") : t; };
    std::map<std::string, const Decl*> old_by;
    for (const auto& [p, o] : olds) old_by[o.id] = &o;
    for (const auto& [pub, d] : news) {
        if (d.kind != "fn" && d.kind != "method") continue;
        auto found = old_by.find(d.id);
        const Decl* old = found == old_by.end() ? nullptr : found->second;
        for (const char* k : {"requires", "ensures"}) {
            // A function with no old counterpart compares against empty text, so a new `requires`
            // reads "(none) -> ..." and a new function without contracts gives nothing.
            std::string a = old ? lookup_text(*old, k) : "", b = lookup_text(d, k);
            if (a != b) out.push_back(RvItem{"contracts", d.id + " " + k + ": " + shown(a) + " -> " + shown(b), false});
        }
    }
    return out;
}

// Loads both versions, compares them and returns the items in report order, plus a flag that is
// true when either version has check errors. Returns nothing if either load fails.
static std::optional<std::pair<std::vector<RvItem>, bool>> review_sections(const std::string& old_path,
                                                                           const std::string& new_path,
                                                                           const std::string& std_dir, bool show_gaps) {
    auto ov = affected_load(old_path, std_dir, show_gaps, true);
    if (!ov) return std::nullopt;
    auto nv = affected_load(new_path, std_dir, show_gaps, true);
    if (!nv) return std::nullopt;
    // The new path alone decides between file and package mode, and both versions are then read in
    // that mode.
    bool package = !text::ends_with(new_path, ".zyl");
    auto of = rv_flat(*ov, package), nf = rv_flat(*nv, package);
    Impact im = impact_between(ov->loaded, ov->analysis, nv->loaded, nv->analysis);
    std::set<std::string> pub;
    for (const auto& [p, d] : nf)
        if (p) pub.insert(d.id);
    auto old_pub = public_decls(ov->loaded.program, rv_facts(ov->analysis), package);
    auto new_pub = public_decls(nv->loaded.program, rv_facts(nv->analysis), package);
    std::vector<RvItem> items;
    // The order of these calls is the order of the report, and the budget cuts from the end, so
    // untested functions go first and effects last. Effects and grants share one section and must
    // stay adjacent. Hot items lead only within their own call: a hot grant still follows the
    // plain effect items.
    add_ordered(items, rv_effects(im, pub));
    add_ordered(items, rv_grants(ov->loaded.program.grants, nv->loaded.program.grants));
    add_ordered(items, rv_api(old_pub, new_pub));
    add_ordered(items, rv_contracts(of, nf));
    for (const auto& id : im.untested) items.push_back(RvItem{"untested", id, false});
    return std::make_pair(items, ov->has_errors || nv->has_errors);
}

// Counts over the full list, so the numbers in the header do not depend on the budget.
static int64_t count_of(const std::vector<RvItem>& items, const std::string& s, bool hot_only) {
    return int64_t(std::count_if(items.begin(), items.end(),
                                 [&](const RvItem& i) { return i.section == s && (!hot_only || i.hot); }));
}

// Summarises the items from index `k` on, by section in order of appearance. With one api and two
// contracts items left and `n` 812 it gives "cut: api 1, contracts 2; --budget 812 shows all".
static std::string cut_line(const std::vector<RvItem>& items, size_t k, int64_t n) {
    std::vector<std::pair<std::string, int64_t>> counts;
    for (size_t i = k; i < items.size(); ++i) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == items[i].section; });
        if (it == counts.end()) counts.emplace_back(items[i].section, 1);
        else ++it->second;
    }
    std::vector<std::string> parts;
    for (const auto& [s, c] : counts) parts.push_back(s + " " + std::to_string(c));
    return "cut: " + text::join(parts, ", ") + "; --budget " + std::to_string(n) + " shows all";
}

// Runs the command: parse the options, find the two trees, compare them, fit the result to the
// budget, print it. Returns 0 on success, 1 when `--deny-new` objects and 2 for bad arguments or a
// version that can't be loaded.
int review_command(const std::vector<std::string>& args, const std::string& std_dir, bool show_gaps) {
    int64_t budget = 500;
    bool json = false, deny = false, files = false;
    std::vector<std::string> pos;
    for (size_t k = 0; k < args.size(); ++k) {
        const auto& a = args[k];
        if (a == "--json") json = true;
        else if (a == "--deny-new") deny = true;
        else if (a == "--files") files = true;
        else if (a == "--budget") {
            if (k + 1 < args.size())
                if (auto v = num::parse_int(args[k + 1])) {
                    budget = *v;
                    // Steps past the number, or the loop would take it for a path.
                    ++k;
                }
        } else if (text::starts_with(a, "--")) {
            io::eprint("error: unknown option `" + a + "`\n" + REVIEW_USAGE);
            return 2;
        } else {
            pos.push_back(a);
        }
    }
    if (budget < 1) {
        io::eprint("error: `--budget` needs a positive number of tokens (api.rev.2)");
        return 2;
    }
    std::string old_path, new_path, label, old_tmp, new_tmp;
    if (files) {
        if (pos.size() != 2) {
            io::eprint(REVIEW_USAGE);
            return 2;
        }
        old_path = pos[0];
        new_path = pos[1];
        label = old_path + ".." + new_path;
    } else {
        if (pos.empty() || pos.size() > 2) {
            io::eprint(REVIEW_USAGE);
            return 2;
        }
        // Exactly two non-empty parts are accepted, so "main..HEAD" passes while "main", "..HEAD"
        // and "a..b..c" are refused.
        auto parts = text::split(pos[0], "..");
        if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
            io::eprint("error: `" + pos[0] + "` is not BASE..HEAD (api.rev.1)\n" + REVIEW_USAGE);
            return 2;
        }
        // A revision git would read as an option.
        if (text::starts_with(parts[0], "-") || text::starts_with(parts[1], "-")) {
            io::eprint("error: `" + pos[0] + "` is not BASE..HEAD (api.rev.1)\n" + REVIEW_USAGE);
            return 2;
        }
        std::string target = pos.size() == 2 ? pos[1] : ".";
        auto base = at_revision(parts[0], target);
        if (!base) {
            io::eprint("error: " + base.error().message + " (api.rev.1)");
            return 2;
        }
        auto head = at_revision(parts[1], target);
        if (!head) {
            // The base tree already exists at this point, and the early return would otherwise
            // leave it behind.
            drop_revision_tree(base->tmp);
            io::eprint("error: " + head.error().message + " (api.rev.1)");
            return 2;
        }
        old_path = base->target;
        new_path = head->target;
        old_tmp = base->tmp;
        new_tmp = head->tmp;
        label = pos[0];
    }
    auto result = review_sections(old_path, new_path, std_dir, show_gaps);
    // Both trees are dropped before the result is looked at, so a failed load cleans up too. The
    // items own their text and no longer need the files.
    drop_revision_tree(old_tmp);
    drop_revision_tree(new_tmp);
    if (!result) {
        if (!files)
            io::eprint("hint: PATH must be a program file or a directory with .zyl files at its top (default `.`), "
                       "e.g. zyl review main..HEAD compiler (api.rev.1)");
        return 2;
    }
    const auto& [items, partial] = *result;
    auto n = [](int64_t v) { return std::to_string(v); };
    std::string head = "review " + label + ": effects " + n(count_of(items, "effects", false)) + " (" +
                       n(count_of(items, "effects", true)) + " new capability), api " + n(count_of(items, "api", false)) +
                       " (" + n(count_of(items, "api", true)) + " breaking), contracts " +
                       n(count_of(items, "contracts", false)) + ", perf 0, untested " +
                       n(count_of(items, "untested", false)) + (partial ? "; partial, a version has check errors" : "");
    // Tokens that item `k` adds to the text report, including the section heading if it is the
    // first of its section. This adds up correctly only because the shown items are always an
    // unbroken run from the start.
    auto cost = [&](size_t k) {
        bool opens = k == 0 || items[k].section != items[k - 1].section;
        return (opens ? estimate_tokens(items[k].section + "\n") : 0) + estimate_tokens("  " + items[k].text + "\n");
    };
    // The size of the complete report. The cut line offers it as the budget to ask for: with
    // exactly that budget nothing is reserved and every item fits.
    int64_t needs = estimate_tokens(head + "\n");
    for (size_t k = 0; k < items.size(); ++k) needs += cost(k);
    // Room for the cut line is held back only when something will be cut. It is estimated here,
    // before the number of shown items is known.
    int64_t reserve = needs <= budget ? 0 : estimate_tokens(cut_line(items, 1, 99999) + "\n");
    // Example: a header of 40 and items of 30, 20 and 20 need 110. With budget 100 and a reserve
    // of 15 the room is 45; the first item leaves 15, the second doesn't fit, so one is shown. If
    // the header alone exceeds the budget, room is negative and no item is shown, but the header
    // is still printed.
    int64_t room = budget - estimate_tokens(head + "\n") - reserve;
    // Taking stops at the first item that doesn't fit, even if a later one is smaller, so nothing
    // is left out of the middle.
    size_t shown = 0;
    while (shown < items.size() && cost(shown) <= room) room -= cost(shown++);
    if (json) {
        // Vectors of pairs rather than maps, to keep the sections in report order. The cut is the
        // one computed for the text layout, so both formats show the same items.
        std::vector<std::pair<std::string, std::vector<J>>> secs;
        std::vector<std::pair<std::string, int64_t>> cuts;
        for (size_t k = 0; k < items.size(); ++k) {
            if (k < shown) {
                auto it = std::find_if(secs.begin(), secs.end(), [&](const auto& s) { return s.first == items[k].section; });
                if (it == secs.end()) {
                    secs.emplace_back(items[k].section, std::vector<J>{});
                    // Adding an element can move the vector's storage, so the iterator is taken
                    // afresh.
                    it = secs.end() - 1;
                }
                it->second.push_back(J::str(items[k].text));
            } else {
                auto it = std::find_if(cuts.begin(), cuts.end(), [&](const auto& s) { return s.first == items[k].section; });
                if (it == cuts.end()) cuts.emplace_back(items[k].section, 1);
                else ++it->second;
            }
        }
        std::vector<Kv> sm, cm;
        for (auto& [s, xs] : secs) sm.push_back(kv(s, J::arr(std::move(xs))));
        for (const auto& [s, c] : cuts) cm.push_back(kv(s, J::integer(c)));
        io::print(write_json(J::obj({kv("range", J::str(label)), kv("budget", J::integer(budget)),
                                     kv("needs", J::integer(needs)),
                                     kv("new_capabilities", J::integer(count_of(items, "effects", true))),
                                     kv("breaking", J::integer(count_of(items, "api", true))),
                                     kv("untested", J::integer(count_of(items, "untested", false))),
                                     kv("partial", J::boolean(partial)), kv("sections", J::obj(std::move(sm))),
                                     kv("cut", J::obj(std::move(cm)))}),
                             false, 0));
    } else {
        std::vector<std::string> lines{head};
        for (size_t k = 0; k < shown; ++k) {
            // Must match the heading test in `cost`, or the estimate and the printed text drift
            // apart.
            if (k == 0 || items[k].section != items[k - 1].section) lines.push_back(items[k].section);
            lines.push_back("  " + items[k].text);
        }
        if (shown < items.size()) lines.push_back(cut_line(items, shown, needs));
        io::print(text::join(lines, "\n"));
    }
    // Checked after printing, and over all items, so a capability cut from the output still fails
    // the run. Breaking API changes alone don't affect the exit code.
    if (deny && count_of(items, "effects", true) > 0) return 1;
    // A version with check errors was compared only in part, so no new
    // capability can be ruled out.
    if (deny && partial) {
        io::eprint("error: `--deny-new` can't rule out a new capability while a version has check errors");
        return 1;
    }
    return 0;
}

}  // namespace zyl::api

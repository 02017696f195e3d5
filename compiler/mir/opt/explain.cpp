// Performance remarks of one explained function: per loop, what happened to
// its bounds checks and why, whether a vector kernel took it, and which
// calls stayed calls. Lines are "perf", path, line, kind and text, apart by
// tabs; `zyl perf --explain` groups and prints them.
#include <algorithm>
#include <cctype>
#include <set>

#include "host/text.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

struct RkPlace {
    int64_t rk_file = 0;
    int64_t rk_line = 0;
};

struct RkShape {
    std::string rk_kind;
    int64_t rk_k = 0;
};

std::string tick_remarks(const std::string& s) { return "`" + s + "`"; }

// A name the lowering made (`__plo`, a range's start; `#comp3`, a list
// built in place) is not the source's.
bool rk_own_name(const Func& f, int64_t v) {
    return v >= 0 && v < int64_t(f.names.size()) && !f.names[v].empty() && !text::starts_with(f.names[v], "__") &&
           !text::starts_with(f.names[v], "#");
}

std::string rk_name(const Func& f, int64_t v) {
    if (rk_own_name(f, v)) return f.names[v];
    return "a list";
}

std::string rk_index_text(const Func& f, const std::vector<Def>& defs, int64_t v, int64_t depth) {
    if (rk_own_name(f, v)) return f.names[v];
    auto i = v >= 0 ? inst_of(f, defs, v) : std::nullopt;
    if (!i) return "the index";
    if (i->opcode == Opcode::Const) return std::to_string(i->imm);
    if (depth <= 0) return "an expression";
    if (i->opcode == Opcode::Get && i->n >= 2)
        return rk_name(f, i->a) + "[" + rk_index_text(f, defs, i->b, depth - 1) + "]";
    // The operators an index is computed with, so that a named operand shows.
    const char* sign = i->opcode == Opcode::Add ? " + " : i->opcode == Opcode::Sub ? " - " : i->opcode == Opcode::Mul ? " * "
                     : i->opcode == Opcode::Div ? " / " : i->opcode == Opcode::Rem ? " % " : nullptr;
    if (!sign || i->n < 2) return "an expression";
    bool product = i->opcode == Opcode::Mul || i->opcode == Opcode::Div || i->opcode == Opcode::Rem;
    auto part = [&](int64_t v, bool right) {
        std::string t = rk_index_text(f, defs, v, depth - 1);
        auto j = rk_own_name(f, v) || v < 0 ? std::nullopt : inst_of(f, defs, v);
        bool sum = j && (j->opcode == Opcode::Add || j->opcode == Opcode::Sub) && t != "an expression";
        return sum && (product || right) ? "(" + t + ")" : t;
    };
    std::string t = part(i->a, false) + sign + part(i->b, i->opcode != Opcode::Add);
    // A product of unknown parts is an inlined call's arithmetic, not the source's.
    return product && t.find("an expression") != std::string::npos ? "an expression" : t;
    return "an expression";
}

RkShape rk_shape(const Func& f, const std::vector<Def>& defs, int64_t v) {
    auto i = v >= 0 ? inst_of(f, defs, v) : std::nullopt;
    if (!i) return {"plain", 0};
    switch (i->opcode) {
        case Opcode::Add:
            if (auto k = i->n >= 2 ? const_of(f, defs, i->b) : std::nullopt) return {"off", *k};
            return {"sum", 0};
        case Opcode::Sub:
            // A constant of the smallest int has no negation; call it a sum.
            if (auto k = i->n >= 2 ? const_of(f, defs, i->b) : std::nullopt)
                if (*k != INT64_MIN) return {"off", -*k};
            return {"sum", 0};
        case Opcode::Mul:
        case Opcode::Shl: return {"stride", 0};
        case Opcode::Get:
        case Opcode::Ldx: return {"data", 0};
        case Opcode::Call: return {"call", 0};
        case Opcode::Load: return {"field", 0};
        default: return {"other", 0};
    }
}

// The constant a loop's counter v starts from: what the entry edge passes
// to the header's parameter.
std::optional<int64_t> rk_start(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t v) {
    if (lp.pre < 0 || lp.header < 0) return std::nullopt;
    const Ids& ps = f.blocks.at(lp.header).params;
    auto at = std::find(ps.begin(), ps.end(), v);
    if (at == ps.end()) return std::nullopt;
    const Term& t = f.blocks.at(lp.pre).term;
    for (size_t k = 0; k < t.targets.size() && k < t.args.size(); ++k)
        if (t.targets[k] == lp.header && size_t(at - ps.begin()) < t.args[k].size())
            return const_of(f, defs, t.args[k][size_t(at - ps.begin())]);
    return std::nullopt;
}

// Whether index v walks with the loop's counter: the counter itself, or the
// counter moved, scaled or divided by a value fixed in the loop. Only such
// an index is kept in range by bounding the loop by the list.
bool rk_walks(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, int64_t counter, int64_t v,
              int64_t depth) {
    if (v < 0) return false;
    if (v == counter) return true;
    auto i = inst_of(f, defs, v);
    if (!i || depth <= 0 || i->n < 2) return false;
    auto fixed = [&](int64_t x) { return x >= 0 && !inside(defs, lp, x); };
    switch (i->opcode) {
        case Opcode::Add:
            return (rk_walks(f, defs, lp, counter, i->a, depth - 1) && fixed(i->b)) ||
                   (fixed(i->a) && rk_walks(f, defs, lp, counter, i->b, depth - 1));
        case Opcode::Mul:
            return (rk_walks(f, defs, lp, counter, i->a, depth - 1) && fixed(i->b)) ||
                   (fixed(i->a) && rk_walks(f, defs, lp, counter, i->b, depth - 1));
        case Opcode::Sub:
        case Opcode::Div:
        case Opcode::Shl:
        case Opcode::Shr: return rk_walks(f, defs, lp, counter, i->a, depth - 1) && fixed(i->b);
        default: return false;
    }
}

RkBlocker rk_blocker(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const Inst& i,
                     const std::string& name) {
    int64_t list = i.a;
    std::string shown = tick_remarks(name + "[" + rk_index_text(f, defs, i.b, 3) + "]");
    RkBlocker out;
    out.rk_site = i.site;
    for (int64_t b : lp.blocks)
        for (const Inst& j : f.blocks.at(b).insts) {
            if (j.opcode != Opcode::Call && j.opcode != Opcode::Prim) continue;
            Ids ops = j.operands();
            if (std::find(ops.begin(), ops.end(), list) == ops.end()) continue;
            if (j.opcode == Opcode::Call && is_push(j.name)) {
                out.rk_what = shown + ": " + tick_remarks(name) + " is pushed to in the loop, so its length isn't fixed (native.bce.1)";
                out.rk_fix = "read from one list and push to another";
            } else {
                out.rk_what = shown + ": " + tick_remarks(name) + " is passed to " + tick_remarks(j.name) + ", which may resize it (native.bce.1)";
                out.rk_fix = "pass what the call needs (such as " + tick_remarks(name + ".len()") +
                             ") instead of the list, or call it outside the loop";
            }
            return out;
        }
    RkShape s = rk_shape(f, defs, i.b);
    auto c = counted_multi(f, defs, lp);
    auto moved = s.rk_kind == "off" ? inst_of(f, defs, i.b) : std::nullopt;
    if (moved && (!c || moved->a != c->p)) {
        // Stopping or starting the loop k away only fits the counter plus k.
        out.rk_what = shown + ": the index is a constant away from a value other than the counter, and only the "
                              "counter plus a constant is tracked (native.bce.8)";
    } else if (s.rk_kind == "off" && s.rk_k > 0) {
        std::string k = std::to_string(s.rk_k);
        out.rk_what = shown + " reaches " + k + " past the counter, which the loop bound doesn't cover (native.bce.8)";
        out.rk_fix = "stop the loop " + k + " earlier (" + tick_remarks("for i in 0..n - " + k) + ") so that " + tick_remarks("i + " + k) +
                     " stays below " + tick_remarks("n");
    } else if (s.rk_kind == "off" && s.rk_k < 0) {
        std::string k = std::to_string(-s.rk_k);
        auto d = inst_of(f, defs, i.b);
        auto from = d ? rk_start(f, defs, lp, d->a) : std::nullopt;
        if (from && *from >= -s.rk_k) {
            // Starting the loop later is no fix when it starts late enough.
            out.rk_what = shown + " reaches " + k + " below the counter; the loop starts at " + std::to_string(*from) +
                          ", so it is never negative, yet the check was not proven to hold (native.bce.8)";
        } else {
            out.rk_what = shown + " reaches " + k + " below the counter, so the first iterations may be negative (native.bce.8)";
            out.rk_fix = "start the loop at " + k + " (" + tick_remarks("for i in " + k + "..n") + ")";
        }
    } else if (s.rk_kind == "stride") {
        out.rk_what = shown + " multiplies the counter, and only a constant step is tracked (native.bce.9)";
        out.rk_fix = "step the counter (`i += s`, with `s` unchanged in the loop) instead of multiplying it";
    } else if (s.rk_kind == "data") {
        out.rk_what = shown + ": the index is read from a list, so no bound on it is known";
    } else if (s.rk_kind == "field") {
        out.rk_what = shown + ": the index is read from a record's field, so no bound on it is known";
    } else if (s.rk_kind == "call") {
        out.rk_what = shown + ": the index is a call's result";
    } else if (s.rk_kind == "sum") {
        auto d = inst_of(f, defs, i.b);
        auto fixed = [&](int64_t x) { return x >= 0 && !inside(defs, lp, x); };
        if (d && (fixed(d->b) || (d->opcode == Opcode::Add && fixed(d->a))))
            out.rk_what = shown + ": the index moves by a value that is fixed in the loop but not a constant, and "
                                  "only constant offsets are tracked (native.bce.8)";
        else
            out.rk_what = shown + ": the index adds two values that change in the loop";
    } else if (c && rk_walks(f, defs, lp, c->p, i.b, 4)) {
        out.rk_what = shown + ": the loop's bound isn't tied to the length of " + tick_remarks(name) + " (native.bce.1)";
        out.rk_fix = "bound the loop by the list: " + tick_remarks("for i in 0.." + name + ".len()");
    } else if (auto d = inst_of(f, defs, i.b); d && d->opcode == Opcode::Rem) {
        out.rk_what = shown + ": the index is a remainder, which is negative when the number divided is, so no bound "
                              "on it is known";
    } else if (i.b >= 0 && !inside(defs, lp, i.b)) {
        out.rk_what = shown + ": the index doesn't change in the loop, and nothing before the loop keeps it below "
                              "the length of " + tick_remarks(name);
    } else {
        out.rk_what = shown + ": the index doesn't walk with the loop's counter, so no bound on it is known";
    }
    return out;
}

// Why a check stays in a loop that isn't counted, whose other checks the
// tests before them dropped: a fix that bounds a `for` doesn't apply.
RkBlocker rk_tested_blocker(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const Inst& i,
                            const std::string& name, bool tested) {
    RkBlocker out = rk_blocker(f, defs, lp, i, name);
    if (!tested) {
        out.rk_what = tick_remarks(name + "[" + rk_index_text(f, defs, i.b, 3) + "]") +
                      ": the checks a loop's tests imply are kept (ZYL_OPT_OFF names whilebounds)";
        out.rk_fix = "";
        return out;
    }
    std::string kind = rk_shape(f, defs, i.b).rk_kind;
    if (kind == "data" || kind == "field" || kind == "call" || kind == "sum") return out;
    for (int64_t b : lp.blocks)
        for (const Inst& j : f.blocks.at(b).insts)
            if (j.opcode == Opcode::Call || j.opcode == Opcode::Prim) {
                Ids ops = j.operands();
                if (std::find(ops.begin(), ops.end(), i.a) != ops.end()) return out;
            }
    out.rk_what = tick_remarks(name + "[" + rk_index_text(f, defs, i.b, 3) + "]") +
                  ": no test before it keeps the index below the length of " + tick_remarks(name);
    out.rk_fix = "test the index against " + tick_remarks(name + ".len()") + " before the access";
    return out;
}

// A list with no name of its own (a record's field, a list built in place)
// and an index the lowering named, as the source writes them at the site:
// the site is the list's start or its index's.
struct RkSource {
    std::string path;
    std::string index;
};

std::optional<RkSource> rk_source_access(const Module& m, int64_t site) {
    if (site < 0 || site >= int64_t(m.sites.size())) return std::nullopt;
    const Site& s = m.sites[site];
    if (s.file < 0 || s.file >= int64_t(m.file_lines.size()) || s.line <= 0 ||
        s.line > int64_t(m.file_lines[s.file].size()) || s.col <= 0)
        return std::nullopt;
    const std::string& t = m.file_lines[s.file][s.line - 1];
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
    size_t col = size_t(s.col - 1);
    size_t at = t.find('[', col);
    bool named_here = at != std::string::npos;
    for (size_t k = col; named_here && k < at; k++) named_here = word(t[k]);
    if (!named_here) at = col > 0 ? t.rfind('[', col - 1) : std::string::npos;
    if (at == std::string::npos) return std::nullopt;
    size_t from = at;
    while (from > 0 && word(t[from - 1])) from -= 1;
    std::string path = t.substr(from, at - from);
    if (path.empty() || path.front() == '.' || std::isdigit(static_cast<unsigned char>(path.front()))) return std::nullopt;
    RkSource out{path, ""};
    int depth = 0;
    for (size_t k = at + 1; k < t.size(); k++) {
        if (t[k] == '[') depth++;
        if (t[k] == ']' && depth-- == 0) {
            out.index = t.substr(at + 1, k - at - 1);
            break;
        }
    }
    return out;
}

// A remark's text with the list it calls "a list" and the index it calls
// "the index" named: only where the name stands, in backticks or a
// suggested bound.
std::string rk_named(const std::string& t, const RkSource& src) {
    std::string out = t;
    std::vector<std::pair<std::string, std::string>> subs = {{"`a list", "`" + src.path},
                                                             {"..a list.", ".." + src.path + "."}};
    if (!src.index.empty()) subs.push_back({"[the index]`", "[" + src.index + "]`"});
    for (const auto& [from, to] : subs)
        for (size_t k = out.find(from); k != std::string::npos; k = out.find(from, k + to.size()))
            out.replace(k, from.size(), to);
    return out;
}

std::optional<RkPlace> rk_place(const Func& f, const LoopInfo& lp, const std::vector<Site>& sites,
                                const std::string& name) {
    std::optional<RkPlace> own, any;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts) {
            if (i.site < 0 || i.site >= int64_t(sites.size())) continue;
            const Site& s = sites[i.site];
            if (s.line <= 0) continue;
            if (s.func == name && (!own || s.line < own->rk_line)) own = RkPlace{s.file, s.line};
            if (!any || s.line < any->rk_line) any = RkPlace{s.file, s.line};
        }
    return own ? own : any;
}

// A `while` condition has no checked operation, so the loop's first one is
// in its body: its header is the nearest line above that opens a loop at a
// smaller indentation, past the headers of the loops inside it that hold
// that operation too (`skip`). Other loops keep the line they have.
int64_t rk_while_header(const Module& m, const RkPlace& p, int64_t skip) {
    if (p.rk_file < 0 || p.rk_file >= int64_t(m.file_lines.size()) || p.rk_line <= 0 ||
        p.rk_line > int64_t(m.file_lines[p.rk_file].size()))
        return p.rk_line;
    const std::vector<std::string>& lines = m.file_lines[p.rk_file];
    auto indent = [](const std::string& t) { return int64_t(t.find_first_not_of(' ')); };
    int64_t least = indent(lines[p.rk_line - 1]);
    for (int64_t l = p.rk_line - 1; l >= 1 && least > 0; --l) {
        const std::string& t = lines[l - 1];
        int64_t in = indent(t);
        if (in < 0 || t[size_t(in)] == '#' || in >= least) continue;
        least = in;
        std::string head = t.substr(size_t(in));
        bool loop = text::starts_with(head, "while ") || text::starts_with(head, "for ") ||
                    text::starts_with(head, "par for ");
        if (!loop) continue;
        if (skip-- > 0) continue;
        return text::starts_with(head, "while ") ? l : p.rk_line;
    }
    return p.rk_line;
}

RkPlace rk_unplaced(const std::vector<Site>& sites, const std::string& name, int64_t header) {
    RkPlace p{0, -(header + 1)};
    for (const Site& s : sites)
        if (s.func == name) {
            p.rk_file = s.file;
            break;
        }
    return p;
}

// The source line just before a loop that has none of its own: the last
// placed instruction met walking back from its header, outside it.
std::optional<int64_t> rk_before(const Func& f, const std::vector<LoopInfo>& loops, const LoopInfo& lp,
                                 const std::vector<Site>& sites, const std::string& name) {
    // The back edge of an enclosing loop leads from the end of its body,
    // not from before; that of an earlier loop does.
    auto back = [&](int64_t from, int64_t to) {
        for (const LoopInfo& o : loops)
            if (o.header == to && o.member.at(from) && o.member.at(lp.header)) return true;
        return false;
    };
    std::vector<Ids> preds(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (int64_t t : f.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
    std::vector<bool> seen(f.blocks.size(), false);
    Ids work = preds.at(lp.header);
    for (size_t w = 0; w < work.size() && w < 256; ++w) {
        int64_t b = work[w];
        if (seen.at(b) || lp.member.at(b)) continue;
        seen[b] = true;
        const std::vector<Inst>& is = f.blocks.at(b).insts;
        for (size_t k = is.size(); k-- > 0;) {
            int64_t s = is[k].site;
            if (s >= 0 && s < int64_t(sites.size()) && sites[s].line > 0 && sites[s].func == name) return sites[s].line;
        }
        for (int64_t q : preds.at(b))
            if (!back(q, b)) work.push_back(q);
    }
    return std::nullopt;
}

int64_t rk_depth(const std::vector<LoopInfo>& loops, const LoopInfo& lp) {
    int64_t n = 0;
    for (const LoopInfo& o : loops) n += o.header != lp.header && o.member.at(lp.header) ? 1 : 0;
    return n;
}

int64_t rk_accesses(const Func& f, const LoopInfo& lp) {
    int64_t n = 0;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts)
            if ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.a >= 0 && is_list(f.vals.at(i.a))) n += 1;
    return n;
}

std::string rk_line_of(const std::vector<std::string>& files, const RkPlace& p, const std::string& kind,
                       const std::string& text) {
    std::string path = p.rk_file >= 0 && p.rk_file < int64_t(files.size()) ? files[p.rk_file] : "?";
    std::string t = text;
    std::replace(t.begin(), t.end(), '\t', ' ');
    return "perf\t" + path + "\t" + std::to_string(p.rk_line) + "\t" + kind + "\t" + t;
}

std::vector<std::string> rk_kernels(const Func& f) {
    std::vector<std::string> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && text::starts_with(i.name, "rt.vec_") &&
                std::find(out.begin(), out.end(), i.name) == out.end())
                out.push_back(i.name);
    return out;
}

// The trap sites of the bounds checks a function still makes: list reads
// and writes that keep their site, and bounds instructions.
std::set<int64_t> rk_checks_left(const Func& f) {
    std::set<int64_t> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            bool list = (i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.a >= 0 && is_list(f.vals.at(i.a));
            if (i.site >= 0 && (list || (i.opcode == Opcode::Bounds && i.n == 2))) out.insert(i.site);
        }
    return out;
}

// The checked list accesses of a loop, one per site, in block order.
std::vector<const Inst*> rk_checked(const Func& f, const LoopInfo& lp) {
    std::vector<const Inst*> out;
    std::set<int64_t> seen;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts)
            if ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.site >= 0 && i.a >= 0 &&
                is_list(f.vals.at(i.a)) && seen.insert(i.site).second)
                out.push_back(&i);
    return out;
}

int64_t inst_count(const Func& f) {
    int64_t n = 0;
    for (const Block& b : f.blocks) n += int64_t(b.insts.size());
    return n;
}

std::string rk_inline_why(const std::vector<Func>& funcs, const std::string& caller, const std::string& callee) {
    if (callee == caller) return "it is recursive";
    const Func* fn = nullptr;
    for (const Func& f : funcs)
        if (f.name == callee) {
            fn = &f;
            break;
        }
    if (!fn) return "its body isn't in the program (an external or runtime call)";
    for (const Block& b : fn->blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call || i.opcode == Opcode::Icall)
                return "it calls other functions; only leaf functions are inlined";
    for (const Block& b : fn->blocks)
        for (int64_t t : b.term.targets)
            if (t == 0) return "it loops";
    int64_t n = inst_count(*fn);
    if (n > 40) return "it has " + std::to_string(n) + " instructions, over the limit of 40";
    return "the caller's inline budget (64 calls) was spent";
}

}  // namespace

std::vector<RkBlocker> rk_blockers(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    std::vector<RkBlocker> out;
    std::set<int64_t> seen;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts) {
            if ((i.opcode != Opcode::Get && i.opcode != Opcode::Set) || i.site < 0 || seen.count(i.site)) continue;
            if (i.a < 0 || !is_list(f.vals.at(i.a))) continue;
            seen.insert(i.site);
            out.push_back(rk_blocker(f, defs, lp, i, rk_name(f, i.a)));
        }
    return out;
}

std::vector<std::string> rk_explain(const std::string& name, const Func& before, const Func& xf, const Func& after,
                                    const std::vector<std::string>& note_lines, const Module& m, bool tested) {
    std::vector<std::string> out;
    std::vector<RkNote> notes;
    for (const std::string& l : note_lines)
        if (auto n = note_of(l)) notes.push_back(*n);
    std::vector<std::string> kernels = rk_kernels(after);
    if (!kernels.empty()) {
        std::string names;
        for (const std::string& k : kernels) names += (names.empty() ? "" : ", ") + k;
        out.push_back(rk_line_of(m.files, RkPlace{0, 0}, "func",
                                 "vector kernels: " + names +
                                     " (native.vec.1, native.vec.2); loops that were rewritten run in them"));
    }
    bool reordered = before.blocks.size() != xf.blocks.size();
    if (xf.blocks.empty()) return out;
    // The lines of the loops that map vectorisation or store pairing run in
    // vector instructions. A vector loop carries no checked access; it is
    // placed by the checked loop that its guard falls back to, found walking
    // back from it through the loops the optimizer made (a peel, a copy:
    // loops without a site) but into no loop of the source.
    std::set<int64_t> packed;
    {
        std::vector<LoopInfo> al = find_loops(after);
        size_t nb = after.blocks.size();
        std::vector<bool> vec_loop(al.size(), false);
        std::vector<Ids> preds(nb);
        for (size_t b = 0; b < nb; ++b)
            for (int64_t t : after.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
        for (size_t k = 0; k < al.size(); ++k)
            for (int64_t b : al[k].blocks)
                for (const Inst& i : after.blocks.at(b).insts)
                    vec_loop[k] = vec_loop[k] || (i.dst >= 0 && after.vals.at(i.dst).is_vec());
        std::vector<std::optional<RkPlace>> places;
        for (const LoopInfo& o : al) places.push_back(rk_place(after, o, m.sites, name));
        for (size_t k = 0; k < al.size(); ++k) {
            if (!vec_loop[k]) continue;
            const LoopInfo& v = al[k];
            auto apart = [&](const LoopInfo& o) { return !o.member.at(v.header); };
            std::optional<RkPlace> p;
            std::vector<bool> seen(nb, false);
            Ids work = preds.at(v.header);
            for (size_t w = 0; w < work.size() && w < 256 && !p; ++w) {
                int64_t b = work[w];
                if (seen.at(b) || v.member.at(b)) continue;
                seen[b] = true;
                bool inside = false;
                for (size_t j = 0; j < al.size(); ++j) inside = inside || (places[j] && apart(al[j]) && al[j].member.at(b));
                if (inside) continue;
                for (int64_t t : after.blocks[b].term.targets)
                    for (size_t j = 0; j < al.size() && !p; ++j)
                        if (!vec_loop[j] && apart(al[j]) && al[j].header == t) p = places[j];
                for (int64_t q : preds.at(b)) work.push_back(q);
            }
            if (p) packed.insert(p->rk_line);
        }

    }
    // The remarks say what the end result checks: passes after the one
    // that wrote the notes may drop checks the notes call kept.
    std::set<int64_t> left = rk_checks_left(after);
    std::vector<Def> xdefs = defs_of(xf);
    std::vector<LoopInfo> loops = find_loops(xf);
    std::vector<bool> placed;
    for (const LoopInfo& lp : loops) placed.push_back(rk_place(xf, lp, m.sites, name).has_value());
    for (const LoopInfo& lp : loops) {
        RkPlace place = rk_place(xf, lp, m.sites, name).value_or(rk_unplaced(m.sites, name, lp.header));
        if (place.rk_line > 0) {
            int64_t skip = 0;
            for (const LoopInfo& o : loops)
                if (o.header != lp.header && lp.member.at(o.header))
                    if (auto q = rk_place(xf, o, m.sites, name); q && q->rk_line == place.rk_line) skip++;
            place.rk_line = rk_while_header(m, place, skip);
        }
        auto line = [&](const std::string& kind, const std::string& text) {
            out.push_back(rk_line_of(m.files, place, kind, text));
        };
        bool inner = is_innermost(loops, lp);
        // The loops inside this one all lack a checked operation: such as
        // an inlined text compare, which the source does not show as a loop.
        bool only_unplaced = !inner;
        for (size_t k = 0; k < loops.size() && only_unplaced; ++k)
            if (loops[k].header != lp.header && lp.member.at(loops[k].header) && placed[k]) only_unplaced = false;
        std::string shape = inner ? "innermost" : only_unplaced ? "holds only loops with no checked operation, such as "
                                                                   "an inlined text compare"
                                                                 : "outer";
        line("loop", shape + ", nesting depth " + std::to_string(rk_depth(loops, lp) + 1));
        if (place.rk_line < 0)
            if (auto at = rk_before(xf, loops, lp, m.sites, name)) line("after", std::to_string(*at));
        int64_t key = rk_key(xf, lp);
        const RkNote* found = nullptr;
        // Only innermost loops are examined; an outer loop shares its
        // smallest site with an inner one but never has a note of its own.
        // A loop that holds only such loops is examined as the innermost.
        bool examine = inner || only_unplaced;
        if (key >= 0 && examine)
            for (const RkNote& n : notes)
                if (n.rk_key == key) found = &n;
        std::vector<const Inst*> checked = examine ? rk_checked(xf, lp) : std::vector<const Inst*>{};
        std::vector<const Inst*> kept;
        for (const Inst* i : checked)
            if (left.count(i->site)) kept.push_back(i);
        bool counted = found && found->rk_counted;
        auto site_line = [&](int64_t s) { return s >= 0 && s < int64_t(m.sites.size()) ? m.sites[s].line : 0; };
        if (rk_accesses(xf, lp) == 0 && examine) {
            line("bce", "none to remove: the loop has no list access");
        } else if (found && found->rk_fast) {
            line("bce", "removed behind one guard; when the guard fails the checked loop runs and traps at the same "
                        "access (native.bce.1)");
        } else if (examine && checked.empty()) {
            line("bce", "none to remove: the loop's list accesses carry no check (a `for` over a list reads its "
                        "elements in range)");
        } else if (!checked.empty() && kept.empty()) {
            line("bce", "removed: the loop's tests and the way its indices change keep every index in range, or an "
                        "earlier check of the same index covers it");
        } else if (!checked.empty() && kept.size() < checked.size()) {
            line("bce", "stay at " + std::to_string(kept.size()) + " of " + std::to_string(checked.size()) +
                            " accesses; for the others the loop's tests and the way its indices change keep the index in "
                            "range, or an earlier check of the same index covers it");
            for (const Inst* i : kept) {
                std::string name = rk_name(xf, i->a);
                auto src = rk_source_access(m, i->site);
                if (name == "a list" && src) name = src->path;
                RkBlocker b = counted ? rk_blocker(xf, xdefs, lp, *i, name) : rk_tested_blocker(xf, xdefs, lp, *i, name, tested);
                if (src) b.rk_what = rk_named(b.rk_what, *src);
                line("bce", "line " + std::to_string(site_line(i->site)) + ": " + b.rk_what);
                if (!b.rk_fix.empty()) line("fix", "line " + std::to_string(site_line(i->site)) + ": " + b.rk_fix);
            }
        } else if (found && !found->rk_counted) {
            line("bce", "stay: " + found->rk_why);
        } else if (found) {
            line("bce", "stay: no list access in this loop was proven in range");
            for (const RkBlocker& b : found->rk_blockers) {
                int64_t l = b.rk_site >= 0 && b.rk_site < int64_t(m.sites.size()) ? m.sites[b.rk_site].line : 0;
                std::string what = b.rk_what, fix = b.rk_fix;
                // The notes were written without the source: a list with
                // no name of its own takes the one written at the access.
                if (auto src = rk_source_access(m, b.rk_site)) {
                    what = rk_named(what, *src);
                    fix = rk_named(fix, *src);
                }
                line("bce", "line " + std::to_string(l) + ": " + what);
                if (!fix.empty()) line("fix", "line " + std::to_string(l) + ": " + fix);
            }
        } else if (examine) {
            line("bce", "not analysed (ZYL_OPT_OFF names bce, or this loop is a copy the optimizer made)");
        } else if (rk_checked(xf, lp).empty()) {
            line("bce", "none to remove: no list access in the loop or the loops inside it carries a check");
        } else {
            line("bce", "outer loop: checks are removed in the innermost loops (native.bce.1)");
        }
        if (inner && packed.count(place.rk_line))
            line("vec", "yes: the loop runs in vector instructions, two or four elements at a time, and the "
                        "scalar loop does the rest");
        else if (inner && kernels.empty())
            line("vec", reordered ? "scalar: the loop nest was reordered (native.bce.13) but no kernel matched; "
                                    "kernels exist for `y[i] += a * x[i]` and escape-time loops"
                                  : "scalar: no kernel matched; kernels exist for `y[i] += a * x[i]` and escape-time "
                                    "loops (native.vec.1, native.vec.2)");
        std::vector<std::string> callees;
        for (int64_t b : lp.blocks)
            for (const Inst& i : xf.blocks.at(b).insts)
                if (i.opcode == Opcode::Call && !text::starts_with(i.name, "rt.") &&
                    std::find(callees.begin(), callees.end(), i.name) == callees.end())
                    callees.push_back(i.name);
        if (examine && callees.empty()) line("inline", "no calls left in the loop");
        for (const std::string& c : callees)
            line("inline", tick_remarks(c) + " is called, not inlined: " + rk_inline_why(m.funcs, name, c) + " (ADR 0391)");
    }
    return out;
}

void explain_step(Func& f, Pipe& p) {
    if (!p.at.explaining) return;
    std::vector<std::string> lines = rk_explain(p.at.before.name, p.at.before, p.at.reshaped, f, p.at.notes, p.m,
                                                !p.sw.off("whilebounds"));
    p.m.remarks.insert(p.m.remarks.end(), lines.begin(), lines.end());
}

}  // namespace zyl::mir

// The instrumentation modes of ZYL_INSTRUMENT, the gate that keeps them to
// user code, and the statement hooks: steps, and the sites of "lines" and
// "counts" with the sites file that explains their numbers.
#include "host/num.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

std::string watch_name(const std::string& modes) {
    for (const auto& part : text::split(modes, ","))
        if (text::starts_with(part, "watch=")) return text::replace_all(part, "watch=", "");
    return "";
}

Probe probe_spec(const std::string& modes) {
    for (const auto& part : text::split(modes, ",")) {
        if (!text::starts_with(part, "probe=")) continue;
        std::string body = part.substr(6);
        size_t c = body.rfind(':');
        if (c == std::string::npos) continue;
        std::string head = body.substr(0, c);
        size_t d = head.rfind(':');
        if (d == std::string::npos) continue;
        auto line = num::parse_int(head.substr(d + 1));
        if (!line) continue;
        return Probe{head.substr(0, d), *line, text::split(body.substr(c + 1), "|")};
    }
    return {};
}

InstrModes new_instr(const std::string& v) {
    InstrModes m;
    if (v.empty()) return m;
    for (const auto& part : text::split(v, ",")) {
        if (part == "lines") m.on = true;
        if (part == "counts") m.on = m.counts = true;
        if (part == "steps") m.steps = true;
        if (part == "calls") m.calls = true;
        if (part == "tests") m.calls = m.tests = true;
        if (part == "record") m.rec = true;
        if (part == "values") m.vals = true;
        if (part == "verbose") m.vals = m.verbose = true;
        if (part == "trace") m.trace = true;
        if (part == "nocontracts") m.nocontracts = true;
        if (part == "traceeffects") m.effects = true;
        if (part == "tracejson") m.tjson = true;
    }
    m.watch = watch_name(v);
    m.probe = probe_spec(v);
    return m;
}

bool user_source(const std::string& path) {
    if (text::starts_with(path, "<") || text::starts_with(path, "gen:") || text::starts_with(path, "std/")) return false;
    return !text::contains(path, "/std/");
}

bool probe_file_match(const std::string& a, const std::string& b) {
    return a == b || text::ends_with(a, "/" + b) || text::ends_with(b, "/" + a);
}

// Every character below U+0020 is escaped too: a tab or a carriage return
// in a path or a contract would otherwise break the JSON line.
std::string jq(const std::string& s) {
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    for (char ch : s) {
        auto c = (unsigned char)ch;
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20) out += std::string("\\u00") + HEX[c >> 4] + HEX[c & 15];
        else out += ch;
    }
    return out;
}

bool instr_gate(const Lower& lw) {
    if (lw.in_rt || lw.unchecked || text::ends_with(lw.fn_name, ".nc")) return false;
    return user_source(lw.path);
}

namespace {

bool printable_in(const Ty& t, const Lower& lw, bool flat, int depth) {
    if (depth > 16) return false;
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Str:
        case TyTag::Char:
        case TyTag::Enum: return true;
        case TyTag::List: return !flat && printable_in(t.e(), lw, flat, depth + 1);
        case TyTag::Map: return !flat && printable_in(t.k(), lw, flat, depth + 1) && printable_in(t.v(), lw, flat, depth + 1);
        case TyTag::Struct: {
            const auto* fields = lw.structs.find(t.n);
            if (!fields) return false;
            for (const auto& [name, ft] : *fields)
                if (!printable_in(ft, lw, flat, depth + 1)) return false;
            return true;
        }
        default: return false;
    }
}

void step_and_site(Lower& lw, const ast::Stmt& s) {
    ast::Pos pos = stmt_pos(s);
    // A statement the lowering made from a loop's header (the bindings of
    // `for k, v in m`, a map walk's live test) sits on the header's line:
    // it is the header's work, which ran once, not once more per entry.
    // Any other statement on its parent's line (`x := f() else return`)
    // is the source's own and counts.
    const std::string& owner = lw.tk.chunk_of.empty() ? lw.fn_name : lw.tk.chunk_of;
    std::string at = owner + "\t" + lw.path + ":" + std::to_string(pos.line);
    bool inner = !lw.instr.open.empty() && lw.instr.open.back() == at;
    bool loop = s.kind() == ast::Stmt::Kind::For || s.kind() == ast::Stmt::Kind::While;
    lw.instr.open.push_back(inner || loop ? at : "");
    if (inner) return;
    if (lw.instr.steps) {
        int64_t f = lw.str_value(lw.path);
        int64_t line = lw.konst(pos.line, Ty::Int());
        int64_t col = lw.konst(pos.col, Ty::Int());
        lw.call("rt.instr_step", {f, line, col}, Ty::Unit());
    }
    if (!lw.instr.on) return;
    std::string key = lw.path + ":" + std::to_string(pos.line);
    auto& in = lw.instr;
    int64_t site = in.site_ids.get_or(key, (int64_t)in.sites.size());
    // A parallel loop's chunk counts as the function that holds the loop,
    // a generator's step function as the generator.
    std::string fn = owner;
    if (text::starts_with(fn, "gen.")) fn = fn.substr(4);
    if (text::ends_with(fn, "$plain")) fn.resize(fn.size() - 6);
    // A method's copy for `with` blocks counts as the method.
    if (text::ends_with(fn, WITH_CALL_SUFFIX)) fn.resize(fn.size() - std::string(WITH_CALL_SUFFIX).size());
    if (text::ends_with(fn, WITH_PATH_SUFFIX)) fn.resize(fn.size() - std::string(WITH_PATH_SUFFIX).size());
    bool seen = in.site_fns.has(fn);
    auto row = [&](bool first) {
        return std::to_string(site) + "\t" + lw.path + "\t" + std::to_string(pos.line) + "\t" + fn + "\t" +
               (first ? "1" : "0");
    };
    if (site == (int64_t)in.sites.size()) {
        in.site_ids.set(key, site);
        in.sites.push_back(row(!seen));
    } else if (!seen) {
        in.sites.push_back(row(true));
    }
    in.site_fns.add(fn);
    int64_t k = lw.konst(site, Ty::Int());
    lw.call(in.counts ? "rt.instr_count" : "rt.instr_hit", {k}, Ty::Unit());
}

}  // namespace

bool vals_printable(const Ty& t, const Lower& lw) { return printable_in(t, lw, false, 0); }
bool flat_printable(const Ty& t, const Lower& lw) { return printable_in(t, lw, true, 0); }

void stmt_hooks_before(Lower& lw, const ast::Stmt& s) {
    ct_step(lw, stmt_pos(s));
    watch_stmt(lw, s);
    if (!instr_gate(lw)) return;
    probe_stmt(lw, s);
    if (lw.instr.sp >= 0 && lw.instr.frame_fn == lw.fn_name) vals_spill(lw);
    if (lw.instr.on || lw.instr.steps) step_and_site(lw, s);
}

void stmt_hook_after(Lower& lw, const ast::Stmt& s) { watch_after(lw, s); }

// One row per site, in the order the sites were met: number, path, line,
// function, and whether the row is its function's first. The file is
// replaced whole through a new file beside it, so a reader never sees half.
void write_instr_sites(Lower& lw) {
    gen_describers(lw);
    if (!lw.instr.on) return;
    const std::string& path = lw.opts.instrument_sites;
    if (path.empty()) return;
    // The generators may run more than once a round; the last write holds
    // every site, and a failure is told once.
    if (!fs::replace_text(path, text::join(lw.instr.sites, "\n") + "\n") && !lw.instr.sites_failed) {
        lw.instr.sites_failed = true;
        lw.problems.push_back(Problem{rules::code(Rule::native_build_3), {1, 1}, "can't write " + path});
    }
}

}  // namespace zyl::mir

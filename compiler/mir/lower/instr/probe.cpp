// Probes: "probe=FILE:LINE:NAMES" prints the named variables before every
// statement that starts on that line, in text or JSON form.
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

namespace {

// Name and type are looked up while lowering, at the probed statement. A name that isn't in scope
// there prints `<unset>`, and one whose type has no printed form prints `<type>`, so a wrong name
// in the probe doesn't stop the build.
void probe_show(Lower& lw, const std::string& name, bool json, const ast::Pos& pos) {
    auto key = lw.lookup(name);
    const Ty* t = key ? lw.var_ty.find(*key) : nullptr;
    if (!t) {
        say(lw, "<unset>");
        return;
    }
    if (!vals_printable(*t, lw)) {
        say(lw, "<type>");
        return;
    }
    Val v{lw.read_var(*key, lw.cur), *t};
    if (json)
        trace_value_long(lw, v, pos);
    else
        describe(lw, v, pos);
}

}  // namespace

// The value between the marks the runtime turns into JSON string content.
void trace_value_long(Lower& lw, const Val& v, const ast::Pos& pos) {
    lw.call("rt.tr_mark", {}, Ty::Unit());
    describe(lw, v, pos);
    lw.call("rt.tr_vend_long", {}, Ty::Unit());
}

// Differs from trace_value_long in the closing call alone. What describe prints must fall between
// the mark and that call.
void trace_value(Lower& lw, const Val& v, const ast::Pos& pos) {
    lw.call("rt.tr_mark", {}, Ty::Unit());
    describe(lw, v, pos);
    lw.call("rt.tr_vend", {}, Ty::Unit());
}

void probe_stmt(Lower& lw, const ast::Stmt& s) {
    const Probe& p = lw.instr.probe;
    if (p.line == 0 || stmt_pos(s).line != p.line || !probe_file_match(lw.path, p.file)) return;
    // The runtime decides at run time whether to print, so the output sits in a block of its own.
    int64_t w = lw.call("rt.watch_open", {}, Ty::Bool());
    int64_t yes = lw.new_block();
    int64_t join = lw.new_block();
    lw.branch(w, yes, {}, join, {});
    lw.seal(yes);
    lw.cur = yes;
    ast::Pos at{p.line, 0};
    std::string place = std::to_string(p.line);
    if (lw.instr.tjson) {
        say(lw, "{\"api\":1,\"trace\":\"probe\",\"at\":\"" + jq(lw.path) + ":" + place + "\"");
        for (const auto& name : p.names) {
            say(lw, ",\"" + jq(name) + "\":\"");
            probe_show(lw, name, true, at);
            say(lw, "\"");
        }
        say(lw, "}\n");
    } else {
        say(lw, "probe: " + lw.path + ":" + place);
        for (size_t k = 0; k < p.names.size(); k++) {
            say(lw, (k == 0 ? " " : ", ") + p.names[k] + " = ");
            probe_show(lw, p.names[k], false, at);
        }
        say(lw, "\n");
    }
    lw.call("rt.watch_close", {}, Ty::Unit());
    lw.jump(join, {});
    // Sealed only now, since the jump above is its second way in. The statement's own code then
    // continues in this block.
    lw.seal(join);
    lw.cur = join;
}

}  // namespace zyl::mir

// Trace events: calls, returns and contract checks under "trace", calls of
// the system's services under "traceeffects", as text or, with
// "tracejson", one JSON object per line. The runtime writes what is printed
// between an open call and its close call to the trace file.
#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/errors/traps.hpp"

namespace zyl::mir {

namespace {

// Module prefixes of runtime entry names whose calls become effect events; trace_effect lets
// `net`, `serve` and `open` through beside them.
const std::vector<std::string>& CAPTURED() {
    static const std::vector<std::string> t{"fs", "env", "io", "time", "tz", "proc"};
    return t;
}

// Unlike instr_gate, this doesn't look at the function's name, so a ".nc" function passes if the
// other tests hold.
bool events_gate(const Lower& lw) { return !lw.in_rt && !lw.unchecked && user_source(lw.path); }

}  // namespace

std::string trace_at(const Lower& lw, const ast::Pos& pos) {
    std::string l = std::to_string(pos.line), c = std::to_string(pos.col);
    if (lw.instr.tjson)
        return (lw.file != 0 ? "\"file\":\"" + jq(lw.path) + "\"," : "") + "\"line\":" + l + ",\"col\":" + c;
    return (lw.file != 0 ? lw.path + ":" : "") + l + ":" + c;
}

void trace_call(Lower& lw, const ast::FnDecl& f, const std::vector<Ty>& tys, const Ids& params) {
    auto& in = lw.instr;
    // instr_end compares this name with the function it closes, so setting it here gets the return
    // events added even when "values" is off and no value frame exists.
    in.frame_fn = lw.fn_name;
    std::string name = plain_name(lw.fn_name);
    std::vector<std::string> labels;
    if (f.receiver) labels.push_back("self");
    for (const auto& p : f.params) labels.push_back(p.name);
    lw.call("rt.tr_call_open", {}, Ty::Unit());
    if (in.tjson) {
        say(lw, "{\"api\":1,\"trace\":\"call\",\"fn\":\"" + name + "\",\"depth\":");
        lw.call("rt.tr_depth_out", {}, Ty::Unit());
        say(lw, ",\"args\":{");
    } else {
        say(lw, "call " + name + "(");
    }
    bool first = true;
    // The shortest of the three lists bounds the walk, so a label without a parameter or a type is
    // not read past its end.
    for (size_t i = 0; i < std::min(labels.size(), std::min(params.size(), tys.size())); i++) {
        // An unprintable argument is dropped together with its label, which is why the separator
        // hangs on `first` and not on the index: if argument 0 is skipped, argument 1 prints with
        // no comma before it.
        if (!vals_printable(tys[i], lw)) continue;
        std::string sep = first ? "" : in.tjson ? "," : ", ";
        say(lw, in.tjson ? sep + "\"" + labels[i] + "\":\"" : sep + labels[i] + " = ");
        trace_value(lw, Val{params[i], tys[i]}, f.pos);
        if (in.tjson) say(lw, "\"");
        first = false;
    }
    say(lw, in.tjson ? "}," : ") at ");
    lw.call("rt.tr_site", {lw.konst(f.pos.line, Ty::Int()), lw.konst(f.pos.col, Ty::Int())}, Ty::Unit());
    say(lw, in.tjson ? "}\n" : "\n");
    lw.call("rt.tr_close", {}, Ty::Unit());
}

// Emits one effect event for a runtime entry if its module is among the traced ones; for other
// modules it emits nothing. The module and the call's name are settled while lowering, and the
// argument values are printed at run time.
void trace_effect(Lower& lw, const std::string& rtname, const std::vector<Ty>& tys, const Ids& vs, const ast::Pos& pos) {
    auto& in = lw.instr;
    if (!in.effects || !events_gate(lw)) return;
    std::string entry = text::starts_with(rtname, "rt.") ? rtname.substr(3) : rtname;
    auto parts = text::split(entry, "_");
    const std::string& module = parts[0];
    bool captured = std::find(CAPTURED().begin(), CAPTURED().end(), module) != CAPTURED().end();
    if (!captured && module != "net" && module != "serve" && module != "open") return;
    // The first underscore becomes the dot and the rest are put back: `rt.fs_read_text` is split
    // into fs, read and text, and shows as `fs.read_text`.
    std::string call = module + "." + text::join(std::vector<std::string>(parts.begin() + 1, parts.end()), "_");
    lw.call("rt.tr_event_open", {lw.konst(2, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Unit());
    say(lw, in.tjson ? "{\"api\":1,\"trace\":\"effect\",\"call\":\"" + call + "\",\"args\":[" : "effect " + call + "(");
    // Every argument prints something here, an ellipsis when its type can't be shown, so positions
    // stay true and the index alone decides the separator.
    for (size_t i = 0; i < std::min(tys.size(), vs.size()); i++) {
        std::string sep = i == 0 ? "" : in.tjson ? "," : ", ";
        say(lw, sep + (in.tjson ? "\"" : ""));
        if (vals_printable(tys[i], lw))
            trace_value(lw, Val{vs[i], tys[i]}, pos);
        else
            say(lw, "\u2026");
        if (in.tjson) say(lw, "\"");
    }
    say(lw, in.tjson ? "]," + trace_at(lw, pos) + "}\n" : ") at " + trace_at(lw, pos) + "\n");
    lw.call("rt.tr_close", {}, Ty::Unit());
}

// Spawn and wait events; the task lowering calls them once the threaded
// runtime's spawns and waits lower (the task-free runtime has neither).
void trace_spawn(Lower& lw, const std::string& name, const std::vector<Ty>& tys, const Ids& vs, int64_t task,
                 const ast::Pos& pos) {
    auto& in = lw.instr;
    if (!in.effects || !events_gate(lw)) return;
    // The runtime gets the task before the event opens; trace_wait later hands a task to
    // rt.tr_task_no to print its number.
    lw.call("rt.tr_task_new", {task}, Ty::Unit());
    lw.call("rt.tr_event_open", {lw.konst(3, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Unit());
    std::string shown = plain_name(name);
    // In JSON the whole call is one string, as in `"task":"work(1, 2)"`. The quote opened here is
    // closed after the last argument, so the arguments take no quotes of their own and are parted
    // by ", " in both forms.
    say(lw, in.tjson ? "{\"api\":1,\"trace\":\"spawn\",\"task\":\"" + shown + "(" : "spawn " + shown + "(");
    for (size_t i = 0; i < std::min(tys.size(), vs.size()); i++) {
        if (i > 0) say(lw, ", ");
        if (vals_printable(tys[i], lw))
            trace_value(lw, Val{vs[i], tys[i]}, pos);
        else
            say(lw, "\u2026");
    }
    say(lw, in.tjson ? ")\"," + trace_at(lw, pos) + "}\n" : ") at " + trace_at(lw, pos) + "\n");
    lw.call("rt.tr_close", {}, Ty::Unit());
}

void trace_wait(Lower& lw, int64_t task, const ast::Pos& pos) {
    auto& in = lw.instr;
    if (!in.effects || !events_gate(lw)) return;
    lw.call("rt.tr_event_open", {lw.konst(4, Ty::Int()), lw.konst(0, Ty::Int())}, Ty::Unit());
    // The text stops at `Task#` because the number is known only at run time; the next call prints
    // it.
    say(lw, in.tjson ? "{\"api\":1,\"trace\":\"wait\",\"task\":\"Task#" : "wait Task#");
    lw.call("rt.tr_task_no", {task}, Ty::Unit());
    say(lw, in.tjson ? "\"," + trace_at(lw, pos) + "}\n" : " at " + trace_at(lw, pos) + "\n");
    lw.call("rt.tr_close", {}, Ty::Unit());
}

// Reports a clause whose outcome `held` was already computed by the caller. The test below leaves
// out `lw.unchecked`, which events_gate would refuse: trace_entry_requires calls this with that
// flag set, and its events must still come out.
void trace_contract(Lower& lw, const std::string& fn, const std::string& kind, const ast::Contract& c, int64_t held) {
    auto& in = lw.instr;
    if (!in.trace || lw.in_rt || !user_source(lw.path)) return;
    std::string name = plain_name(fn);
    lw.call("rt.tr_event_open", {lw.konst(5, Ty::Int()), lw.konst(1, Ty::Int())}, Ty::Unit());
    if (in.tjson)
        say(lw, "{\"api\":1,\"trace\":\"contract\",\"fn\":\"" + name + "\",\"kind\":\"" + kind + "\",\"cond\":\"" +
                    jq(c.text) + "\",\"held\":");
    else
        say(lw, "contract " + name + " " + kind + " `" + c.text + "`: ");
    lw.call("rt.tr_verdict", {held}, Ty::Unit());
    say(lw, in.tjson ? "," + trace_at(lw, c.pos) + "}\n" : "\n");
    lw.call("rt.tr_close", {}, Ty::Unit());
}

// Each `requires` clause once more at entry, as a value for its event.
void trace_entry_requires(Lower& lw, const ast::FnDecl& f) {
    if (lw.instr.nocontracts) return;
    bool keep = lw.unchecked;
    // While the flag is set, events_gate and instr_gate both refuse, so calls inside a condition
    // that is lowered just for its event add no effect events or statement hooks.
    lw.unchecked = true;
    for (const auto& c : f.contracts) {
        if (c.is_ensures) continue;
        auto v = lw.lower_value(c.cond, Ty::Bool());
        // Leaves the loop and not the function, so that the flag is still restored below.
        if (!v) break;
        trace_contract(lw, lw.fn_name, "requires", c, lw.convert(*v, Ty::Bool(), c.pos));
    }
    lw.unchecked = keep;
}

}  // namespace zyl::mir

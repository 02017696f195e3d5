#pragma once
// The instrumentation that ZYL_INSTRUMENT compiles into user code: statement
// sites and steps, probes, watched variables, entry calls and value-trace
// frames, trace events, and the routing of system calls through the
// recorder. A plain build emits none of it.
#include <optional>
#include <string>
#include <vector>

#include "mir/lower/core/ctx.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::mir {

// Whether hooks may emit in the function being lowered: not the runtime,
// not a contract check, not an unchecked copy, only user source files.
bool instr_gate(const Lower& lw);
bool vals_printable(const Ty& t, const Lower& lw);
bool flat_printable(const Ty& t, const Lower& lw);

// Probes (instr/probe.cpp).
void probe_stmt(Lower& lw, const ast::Stmt& s);
void trace_value_long(Lower& lw, const Val& v, const ast::Pos& pos);
void trace_value(Lower& lw, const Val& v, const ast::Pos& pos);

// Watched variables (instr/watch.cpp).
struct WNote {
    std::string kind;
    std::optional<Val> elem;
    std::string label;
    std::optional<Val> at;
    std::optional<Val> at2;
};
void watch_stmt(Lower& lw, const ast::Stmt& s);
void watch_after(Lower& lw, const ast::Stmt& s);
bool at_watch(const Lower& lw, const ast::Pos& pos);
void watch_note(Lower& lw, const ast::Pos& pos, const Val& v, const std::string& kind, const std::optional<Val>& elem,
                const std::string& label, const std::optional<Val>& at, const std::optional<Val>& at2 = std::nullopt);
void emit_watch_note(Lower& lw, const ast::Pos& pos, int64_t cond, const Val& v, const WNote& note);
void instr_watch_cells(Lower& lw, const std::vector<std::string>& keys, const Ids& cells);
void instr_watch_cells_end(Lower& lw, const std::vector<std::string>& keys);

// Entry calls and value tracing (instr/vals.cpp).
void instr_call(Lower& lw, const ast::FnDecl& f, const std::vector<Ty>& tys, const Ids& params);
void vals_spill(Lower& lw);
void instr_end(Lower& lw);
void gen_describers(Lower& lw);

// Trace events (instr/events.cpp).
std::string trace_at(const Lower& lw, const ast::Pos& pos);
void trace_call(Lower& lw, const ast::FnDecl& f, const std::vector<Ty>& tys, const Ids& params);
void trace_returns(Lower& lw);
void trace_effect(Lower& lw, const std::string& rtname, const std::vector<Ty>& tys, const Ids& vs, const ast::Pos& pos);
void trace_spawn(Lower& lw, const std::string& name, const std::vector<Ty>& tys, const Ids& vs, int64_t task,
                 const ast::Pos& pos);
void trace_wait(Lower& lw, int64_t task, const ast::Pos& pos);
void trace_contract(Lower& lw, const std::string& fn, const std::string& kind, const ast::Contract& c, int64_t held);
void trace_entry_requires(Lower& lw, const ast::FnDecl& f);

// Record and replay (instr/record.cpp): the call of a runtime entry, through
// its recording wrapper when the `record` mode asks and the entry's row says
// it is recorded.
int64_t rec_route(Lower& lw, const std::string& rtname, stdfn::Recorded recorded, const Ids& args, const Ty& ret,
                  const ast::Pos& pos);
// The same for a call of the network module or its handles: every one is
// announced, then made through its wrapper, or guarded when it has none.
int64_t rec_net_route(Lower& lw, const std::string& rtname, stdfn::Recorded recorded, const Ids& args, const Ty& ret,
                      const ast::Pos& pos);

}  // namespace zyl::mir

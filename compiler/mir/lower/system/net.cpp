// Calls of the standard `net` module and of methods on its handle records:
// each becomes one call of a runtime entry fixed by two tables.
#include "mir/lower/system/net.hpp"

#include "host/text.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

// Turns a call such as `net.get(u)` or `conn.read(n)` into a runtime call. Two lookups keyed by
// text give the entry, parameter types, result type and failure flag; the module path first tries
// the name as a record constructor, and the method path first loads the runtime's handle out of
// the receiver. Both then meet in `net_call`, which checks and lowers the arguments and appends
// the trailing operands in a fixed order. The lookups also answer, without emitting anything,
// whether a call can fail, so a row's flag governs both the operands passed and what callers
// expect.
Ty rec(const char* n) { return Ty::Struct(n); }

}  // namespace

NetFn net_entry(const std::string& rt, const std::vector<Ty>& params, const Ty& ret, bool fails,
                stdfn::Recorded recorded) {
    return NetFn{rt, params, ret, fails, recorded};
}

std::optional<NetFn> net_fn(const std::string& name) {
    Ty S = Ty::Str(), I = Ty::Int(), B = Ty::Bytes(), O = rec("net.Options");
    if (name == "listen") return net_entry("rt.net_listen", {S}, rec("net.Listener"), true);
    // Shares its entry with `listen`: only the record type of the result differs, and that type
    // decides which method keys apply to it afterwards.
    if (name == "serve") return net_entry("rt.net_listen", {S}, rec("net.Server"), true);
    if (name == "connect_tls") return net_entry("rt.net_connect_tls", {S, I}, rec("net.Conn"), true);
    if (name == "connect") return net_entry("rt.net_connect", {S, I}, rec("net.Conn"), true);
    if (name == "get") return net_entry("rt.net_get", {S}, rec("net.Response"), true);
    if (name == "post") return net_entry("rt.net_post", {S, S, S}, rec("net.Response"), true);
    if (name == "request") return net_entry("rt.net_request", {S, S, O}, rec("net.Response"), true);
    if (name == "open") return net_entry("rt.net_open", {S, S, O}, rec("net.Body"), true);
    if (name == "get_bytes") return net_entry("rt.net_get_bytes", {S}, rec("net.RawResponse"), true);
    if (name == "post_bytes") return net_entry("rt.net_post_bytes", {S, B, S}, rec("net.RawResponse"), true);
    if (name == "request_bytes") return net_entry("rt.net_request_bytes", {S, S, O}, rec("net.RawResponse"), true);
    if (name == "options") return net_entry("rt.net_options", {}, O, false, stdfn::Recorded::Guard);
    return std::nullopt;
}

// The parameter lists leave out the receiver, whose handle `lower_net_method` passes as a leading
// operand. Different keys may share an entry, as `write` and `write_bytes` do with `rt.net_write`,
// differing only in the argument type accepted.
std::optional<NetFn> net_method(const std::string& key) {
    Ty S = Ty::Str(), I = Ty::Int(), B = Ty::Bytes(), U = Ty::Unit();
    if (key == "net.Conn.read") return net_entry("rt.net_read", {I}, S, true);
    if (key == "net.Conn.read_bytes") return net_entry("rt.net_read_bytes", {I}, B, true);
    if (key == "net.Conn.write_bytes") return net_entry("rt.net_write", {B}, U, true);
    if (key == "net.Conn.read_line") return net_entry("rt.net_read_line", {}, Ty::Opt(S), true);
    if (key == "net.Conn.write") return net_entry("rt.net_write", {S}, U, true);
    if (key == "net.Conn.set_timeout") return net_entry("rt.net_set_timeout", {I}, U, true);
    if (key == "net.Conn.peer") return net_entry("rt.net_peer", {}, S, false);
    if (key == "net.Conn.close") return net_entry("rt.net_close", {}, U, false);
    if (key == "net.Server.accept") return net_entry("rt.serve_accept", {}, rec("net.Exchange"), true);
    if (key == "net.Server.addr") return net_entry("rt.net_addr", {}, S, false);
    if (key == "net.Server.close") return net_entry("rt.net_close", {}, U, false);
    if (key == "net.Server.shutdown") return net_entry("rt.serve_shutdown", {}, U, false);
    if (key == "net.Server.set_body_limit")
        return net_entry("rt.serve_set_body_limit", {I}, U, true, stdfn::Recorded::Guard);
    if (key == "net.Server.set_body_inline")
        return net_entry("rt.serve_set_body_inline", {I}, U, true, stdfn::Recorded::Guard);
    if (key == "net.Server.set_timeout") return net_entry("rt.serve_set_timeout", {I}, U, true, stdfn::Recorded::Guard);
    if (key == "net.Server.set_min_rate")
        return net_entry("rt.serve_set_min_rate", {I}, U, true, stdfn::Recorded::Guard);
    // Same entry as `net.Server.shutdown`; it works from a request because that record carries the
    // server's handle in its `server` field.
    if (key == "net.Request.stop") return net_entry("rt.serve_shutdown", {}, U, false);
    if (key == "net.Exchange.read_bytes") return net_entry("rt.serve_read_bytes", {I}, B, true);
    if (key == "net.Exchange.respond") return net_entry("rt.serve_respond", {rec("net.Response")}, U, true);
    if (key == "net.Exchange.respond_bytes")
        return net_entry("rt.serve_respond_bytes", {I, Ty::Map(S, S), B}, U, true);
    if (key == "net.Body.read_bytes") return net_entry("rt.open_read", {I}, B, true);
    if (key == "net.Body.close") return net_entry("rt.open_close", {}, U, false);
    if (key == "net.Listener.accept") return net_entry("rt.net_accept", {}, rec("net.Conn"), true);
    if (key == "net.Listener.addr") return net_entry("rt.net_addr", {}, S, false);
    if (key == "net.Listener.close") return net_entry("rt.net_close", {}, U, false);
    if (key == "net.Listener.set_timeout") return net_entry("rt.net_set_timeout", {I}, U, true);
    return std::nullopt;
}

// An unknown name counts as not failing; that covers record constructors such as `Options`, which
// have no row here.
bool net_fn_fails(const std::string& name) {
    auto f = net_fn(name);
    return f && f->fails;
}

bool net_method_fails(const std::string& key) {
    auto f = net_method(key);
    return f && f->fails;
}

// The field of the handle record that holds the runtime's handle.
int64_t net_handle_word(const std::string& key) {
    // These indexes count fields from 0 in the layouts of `STD_RECORDS` in os.cpp and must change
    // with them. `net.Request` runs method 0, path 1, query 2, headers 3, body 4, peer 5, data 6,
    // server 7, hence 7 for `stop`; `net.Body` has three fields before its handle, hence 3.
    if (text::starts_with(key, "net.Exchange.")) return 1;
    if (key == "net.Request.stop") return 7;
    if (text::starts_with(key, "net.Body.")) return 3;
    return 0;
}

OptVal lower_net_module(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args) {
    // Constructors come first, so a name that is both a record and a row would build the record.
    if (lw.structs.has("net." + name)) return new_struct(lw, "net." + name, args, pos);
    auto f = net_fn(name);
    if (!f) return lw.unsupported(pos, "`net." + name + "`");
    // The heads of the method's and the options' traps, then their excerpt.
    Ids extra;
    if (name == "request" || name == "request_bytes" || name == "open") {
        // Both texts are built for the same position, so one excerpt, `a[1]`, serves the two
        // heads.
        Ids a = trap_texts(lw, rules::code(Rule::std_net_6), pos), b = trap_texts(lw, rules::code(Rule::std_net_19), pos);
        extra = {a[0], b[0], a[1]};
    }
    return net_call(lw, *f, {}, args, pos, extra);
}

OptVal lower_net_method(Lower& lw, const std::string& key, const OptVal& recv, const std::vector<ast::Arg>& args,
                        const ast::Pos& pos) {
    auto f = net_method(key);
    if (!f || !recv) return lw.unsupported(pos, "calling `" + key + "`");
    // The handle is read before `net_call` lowers any argument.
    int64_t h = load(lw, recv->id, net_handle_word(key), Ty::Int());
    // The headers of an answer are the program's own: one that can't be
    // sent traps at the call.
    Ids extra;
    if (key == "net.Exchange.respond" || key == "net.Exchange.respond_bytes")
        extra = trap_texts(lw, rules::code(Rule::std_net_20), pos);
    return net_call(lw, *f, {h}, args, pos, extra);
}

// Operands go in the order handle, arguments, extra texts, trace line. `conn.read(10)` becomes
// `rt.net_read(h, 10, line)`, while `net.request` passes its three arguments, two heads, the
// excerpt and the line.
OptVal net_call(Lower& lw, const NetFn& f, const Ids& lead, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                const Ids& extra) {
    // No parameter is optional here, unlike in `os_call`, so the count must match exactly.
    if (args.size() != f.params.size()) return lw.unsupported(pos, "this call");
    // A runtime without the entry refuses the call rather than linking a hole.
    if (!lw.sigs.has(f.rt)) return lw.unsupported(pos, "`" + f.rt.substr(3) + "`");
    // `own` holds the converted arguments alone, in step with `f.params`; `vs` can't serve for
    // that, since a handle in front would shift the positions.
    Ids vs = lead, own;
    for (size_t i = 0; i < args.size(); i++) {
        const ast::Arg& a = args[i];
        if (a.label || a.mutable_) return lw.unsupported(pos, "labelled arguments");
        auto v = lw.lower_value(a.value, f.params[i]);
        if (!v) return std::nullopt;
        int64_t id = lw.convert(*v, f.params[i], expr_pos(a.value));
        vs.push_back(id);
        own.push_back(id);
    }
    // The texts must follow the arguments and precede the trace line, because the entry receives
    // them by position.
    for (int64_t e : extra) vs.push_back(e);
    trace_effect(lw, f.rt, f.params, own, pos);
    // Only entries that can fail get this last operand; `peer` and `close`, for example, are
    // called without it.
    if (f.fails) vs.push_back(trace_line(lw, pos));
    int64_t id = rec_net_route(lw, f.rt, f.recorded, vs, f.ret, pos);
    // A unit result has no value to refer to, so its id is -1.
    return Val{f.ret.is_unit() ? -1 : id, f.ret};
}

}  // namespace zyl::mir

// Record and replay: under the "record" mode every call of a captured
// system module names its site to the runtime, then goes through the
// runtime's recording wrapper, or announces itself by name before the plain
// call when there is no wrapper.
#include "host/text.hpp"
#include "mir/lower/instr/instr.hpp"

namespace zyl::mir {

namespace {

const OrderedSet& CAPTURED_MODULES() {
    static const OrderedSet t{"fs", "env", "io", "time", "tz", "proc"};
    return t;
}

const OrderedSet& REC_WRAPPED() {
    static const OrderedSet t{
        "fs_exists",     "fs_read_text",     "fs_read_bytes",   "fs_write_text",   "fs_write_bytes", "fs_append_text",
        "fs_append_bytes", "fs_remove",      "fs_make_dir",     "fs_rename",       "fs_copy",        "env_get",
        "env_home",      "env_cwd",          "env_program",     "io_read_line",    "io_read_all",    "io_read_bytes",
        "time_now_ms",   "time_sleep_ms",    "tz_system",       "proc_which",      "fs_list_dir",    "fs_walk",
        "fs_glob",       "fs_metadata",      "fs_volume",       "fs_read_range",   "fs_trash",       "fs_temp_dir",
        "fs_make_temp_dir", "fs_map",        "fs_mode",         "fs_set_mode",     "fs_set_modified", "fs_read_link",
        "fs_symlink",    "fs_truncate",      "fs_write_at",     "fs_sync",         "fs_scan",        "fs_scan_count",
        "env_vars",      "tz_offset",        "proc_run",        "proc_run_bytes",  "proc_start",     "proc_wait_child",
        "proc_kill_child"};
    return t;
}

const OrderedSet& NET_WRAPPED() {
    static const OrderedSet t{
        "net_listen",  "net_connect",       "net_connect_tls", "net_get",       "net_post",
        "net_request", "net_open",          "net_get_bytes",   "net_post_bytes", "net_request_bytes",
        "net_read",    "net_read_bytes",    "net_write",       "net_read_line", "net_set_timeout",
        "net_peer",    "net_close",         "net_addr",        "net_accept",    "serve_accept",
        "serve_shutdown", "serve_respond",  "serve_respond_bytes", "open_read", "open_close"};
    return t;
}

// Entries that write a whole trap of their own (head, excerpt and the call's
// frame line): a row for their call would name that frame twice.
const OrderedSet& OWN_TRAP_TEXT() {
    static const OrderedSet t{"net_request", "net_request_bytes", "net_open", "serve_respond", "serve_respond_bytes"};
    return t;
}

// A call of a network entry, with the call's position unless the entry
// writes its own trap text.
int64_t net_call(Lower& lw, const std::string& name, const std::string& callee, const Ids& args, const Ty& ret,
                 const ast::Pos& pos) {
    if (OWN_TRAP_TEXT().has(name)) return lw.call(callee, args, ret);
    return lw.call_at(callee, args, ret, pos);
}

void announce_site(Lower& lw, const ast::Pos& pos) {
    lw.call("rt.rec_at", {lw.str_value(lw.path), lw.konst(pos.line, Ty::Int()), lw.konst(pos.col, Ty::Int())},
            Ty::Unit());
}

}  // namespace

// The entry is called with the call's position, so that a denial of the
// access policy inside it shows where the program asked.
int64_t rec_net_route(Lower& lw, const std::string& rtname, const Ids& args, const Ty& ret, const ast::Pos& pos) {
    std::string name = text::starts_with(rtname, "rt.") ? rtname.substr(3) : rtname;
    if (!lw.instr.rec || lw.in_rt) return net_call(lw, name, rtname, args, ret, pos);
    announce_site(lw, pos);
    if (NET_WRAPPED().has(name) && lw.sigs.has("rt.rec_" + name))
        return net_call(lw, name, "rt.rec_" + name, args, ret, pos);
    lw.call("rt.rec_guard", {lw.str_value("net." + name)}, Ty::Unit());
    return net_call(lw, name, rtname, args, ret, pos);
}

int64_t rec_route(Lower& lw, const std::string& rtname, const Ids& args, const Ty& ret, const ast::Pos& pos) {
    std::string name = text::starts_with(rtname, "rt.") ? rtname.substr(3) : rtname;
    auto parts = text::split(name, "_");
    if (!lw.instr.rec || lw.in_rt || !CAPTURED_MODULES().has(parts[0]) || name == "io_exit")
        return lw.call_at(rtname, args, ret, pos);
    announce_site(lw, pos);
    // A wrapper the runtime does not carry yet is guarded like an entry
    // without one: replay still checks that the call is the recorded one.
    if (REC_WRAPPED().has(name) && lw.sigs.has("rt.rec_" + name)) return lw.call_at("rt.rec_" + name, args, ret, pos);
    std::string rest = text::join(std::vector<std::string>(parts.begin() + 1, parts.end()), "_");
    lw.call("rt.rec_guard", {lw.str_value(parts[0] + "." + rest)}, Ty::Unit());
    return lw.call_at(rtname, args, ret, pos);
}

}  // namespace zyl::mir

// Record and replay: under the "record" mode every call whose row is recorded
// (the recorded column of the standard function table, or of the network
// tables) names its site to the runtime, then goes through the runtime's
// recording wrapper, or announces itself by name before the plain call when
// the row is only guarded.
#include "host/text.hpp"
#include "mir/lower/instr/instr.hpp"

namespace zyl::mir {

namespace {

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
int64_t rec_net_route(Lower& lw, const std::string& rtname, stdfn::Recorded recorded, const Ids& args, const Ty& ret,
                      const ast::Pos& pos) {
    std::string name = text::starts_with(rtname, "rt.") ? rtname.substr(3) : rtname;
    if (!lw.instr.rec || lw.in_rt) return net_call(lw, name, rtname, args, ret, pos);
    announce_site(lw, pos);
    if (recorded != stdfn::Recorded::Guard && lw.sigs.has("rt.rec_" + name))
        return net_call(lw, name, "rt.rec_" + name, args, ret, pos);
    lw.call("rt.rec_guard", {lw.str_value("net." + name)}, Ty::Unit());
    return net_call(lw, name, rtname, args, ret, pos);
}

int64_t rec_route(Lower& lw, const std::string& rtname, stdfn::Recorded recorded, const Ids& args, const Ty& ret,
                  const ast::Pos& pos) {
    if (!lw.instr.rec || lw.in_rt || recorded == stdfn::Recorded::No) return lw.call_at(rtname, args, ret, pos);
    std::string name = text::starts_with(rtname, "rt.") ? rtname.substr(3) : rtname;
    auto parts = text::split(name, "_");
    announce_site(lw, pos);
    // A wrapper the runtime does not carry is guarded like an entry without
    // one: replay still checks that the call is the recorded one.
    if (recorded != stdfn::Recorded::Guard && lw.sigs.has("rt.rec_" + name))
        return lw.call_at("rt.rec_" + name, args, ret, pos);
    std::string rest = text::join(std::vector<std::string>(parts.begin() + 1, parts.end()), "_");
    lw.call("rt.rec_guard", {lw.str_value(parts[0] + "." + rest)}, Ty::Unit());
    return lw.call_at(rtname, args, ret, pos);
}

}  // namespace zyl::mir

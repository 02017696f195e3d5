// Methods of the standard network values: servers, requests, exchanges,
// listeners, bodies and connections.
#include <algorithm>

#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

// Types a method call on a network value from a fixed table of type and method names. The lookup
// runs in two stages: an unlisted type yields nullopt, while a listed type with an unlisted method
// is reported and typed as unknown. A known method is recorded under its source position, given a
// signature built on the spot, and handed to the ordinary call check.
struct NetRow {
    std::string type;
    std::vector<std::string> methods;
};

const std::vector<NetRow>& NET_METHODS() {
    static const std::vector<NetRow> t{
        {"Server", {"accept", "addr", "close", "shutdown"}},
        {"Request", {"stop"}},
        {"Exchange", {"respond", "respond_bytes"}},
        {"Listener", {"accept", "addr", "close"}},
        {"Body", {"close", "read_bytes"}},
        {"Conn", {"close", "peer", "read", "read_bytes", "read_line", "set_timeout", "write", "write_bytes"}},
    };
    return t;
}

}  // namespace

Ty Checker::net_fails(const Ty& t) const { return Ty::res(t, {std_struct_ty("net.NetError")}); }

std::optional<Ty> Checker::net_method(const ast::Expr& recv, const std::string& type, const std::string& n,
                                      ast::Pos at, const std::vector<ast::Arg>& args,
                                      const std::optional<Ty>& expect) {
    const auto& table = NET_METHODS();
    auto row = std::find_if(table.begin(), table.end(), [&](const NetRow& r) { return r.type == type; });
    if (row == table.end()) return std::nullopt;
    const auto& names = row->methods;
    if (std::find(names.begin(), names.end(), n) == names.end()) {
        // The arguments still go through `args_only` although no signature exists to check them
        // against.
        args_only(args);
        Diag d = Diag::new_(rules::code(Rule::std_net_9), at, "`net." + type + "` has no method `" + n + "`");
        auto near = suggest(n, names);
        push(near ? d.did_you_mean(*near) : d.with_help("its methods are " + list_names(names)));
        return unknown_ty();
    }
    std::string full = "net." + type + "." + n;
    net_calls[check::pos_key(at)] = full;
    std_uses.insert(check::pos_key(at));
    Ty unit = Ty::of(K::Unit), i = Ty::of(K::Int), s = Ty::of(K::Str), b = Ty::of(K::Bytes);
    std::vector<Ty> ps;
    Ty ret = unit;
    std::string key = type + "." + n;
    // `accept` is keyed by type because a server yields an exchange and a listener a connection;
    // the other names mean the same on each type that lists them. `close`, `shutdown` and `stop`
    // match no branch and keep the defaults, no parameters and no value, as would a method added
    // to the table alone.
    if (key == "Server.accept") ret = net_fails(std_decl_ty("net.Exchange"));
    else if (key == "Listener.accept") ret = net_fails(std_decl_ty("net.Conn"));
    else if (n == "addr" || n == "peer") ret = s;
    else if (n == "read_bytes") ps = {i}, ret = net_fails(b);
    else if (n == "respond") ps = {std_decl_ty("net.Response")}, ret = net_fails(unit);
    else if (n == "respond_bytes") ps = {i, Ty::of(K::MapOf), b}, ret = net_fails(unit);
    else if (n == "read") ps = {i}, ret = net_fails(s);
    else if (n == "read_line") ret = net_fails(Ty::wrap(K::Opt, s));
    else if (n == "write") ps = {s}, ret = net_fails(unit);
    else if (n == "write_bytes") ps = {b}, ret = net_fails(unit);
    else if (n == "set_timeout") ps = {i};
    // `Ty::of(K::MapOf)` carries no key or value type, so both are filled in as `str` before the
    // signature is built.
    if (n == "respond_bytes") ps[1].args = {s, s};
    return check_call(full, plain_sig(false, ps, ret), {}, args, &recv, at, expect);
}

}  // namespace zyl::check

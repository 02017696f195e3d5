// Methods of the standard network values: servers, requests, exchanges,
// listeners, bodies and connections.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/stdlib/net.hpp"
#include "check/stdlib/regex_method.hpp"
#include "check/stdlib/sigtable.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Types a method call on a network value. net_method finds the type's row in this table, reports a
// method the row lacks, then picks parameter and result types by name and passes them to
// check_call. A type without a row gives nullopt and no diagnostic, while a bad method on a known
// type gives the unknown type after its error. Table and name chain must be changed together: a
// listed method with no branch, such as `close` or `shutdown`, is typed as taking nothing and
// returning no value.
const std::vector<NetRow>& net_methods() {
    static const std::vector<NetRow> t{
        {"Server", {"accept", "addr", "close", "set_body_inline", "set_body_limit", "set_min_rate", "set_timeout", "shutdown"}},
        {"Request", {"stop"}},
        {"Exchange", {"read_bytes", "respond", "respond_bytes"}},
        {"Listener", {"accept", "addr", "close", "set_timeout"}},
        {"Body", {"close", "read_bytes"}},
        {"Conn", {"close", "peer", "read", "read_bytes", "read_line", "set_timeout", "write", "write_bytes"}},
    };
    return t;
}

// If the program's type table lacks the error struct, the error side becomes the unknown type.
Ty net_fails(const Checker& c, const Ty& t) { return Ty::res(t, {std_struct_ty(c, "net.NetError")}); }

std::optional<Ty> net_method(Checker& c, const ast::Expr& recv, const std::string& type, const std::string& n,
                                      ast::Pos at, const std::vector<ast::Arg>& args,
                                      const std::optional<Ty>& expect) {
    const auto& table = net_methods();
    auto row = std::find_if(table.begin(), table.end(), [&](const NetRow& r) { return r.type == type; });
    if (row == table.end()) return std::nullopt;
    const auto& names = row->methods;
    if (std::find(names.begin(), names.end(), n) == names.end()) {
        args_only(c, args);
        Diag d = Diag::new_(rules::code(Rule::std_net_9), at, "`net." + type + "` has no method `" + n + "`");
        auto near = suggest(n, names);
        c.push(near ? d.did_you_mean(*near) : d.with_help("its methods are " + list_names(names)));
        return unknown_ty();
    }
    std::string full = "net." + type + "." + n;
    // Recorded under the call's position before the arguments are checked, so the entry exists
    // even when they turn out wrong.
    c.net_calls[check::pos_key(at)] = full;
    c.std_uses.insert(check::pos_key(at));
    Ty unit = Ty::of(K::Unit), i = Ty::of(K::Int), s = Ty::of(K::Str), b = Ty::of(K::Bytes);
    std::vector<Ty> ps;
    Ty ret = unit;
    std::string key = type + "." + n;
    // `accept` needs the full key because its result differs between servers and listeners. The
    // other names are matched alone, since they have one signature on each type that lists them.
    if (key == "Server.accept") ret = net_fails(c, std_decl_ty(c, "net.Exchange"));
    else if (key == "Listener.accept") ret = net_fails(c, std_decl_ty(c, "net.Conn"));
    else if (n == "addr" || n == "peer") ret = s;
    else if (n == "read_bytes") ps = {i}, ret = net_fails(c, b);
    else if (n == "respond") ps = {std_decl_ty(c, "net.Response")}, ret = net_fails(c, unit);
    else if (n == "respond_bytes") ps = {i, Ty::of(K::MapOf), b}, ret = net_fails(c, unit);
    else if (n == "read") ps = {i}, ret = net_fails(c, s);
    else if (n == "read_line") ret = net_fails(c, Ty::wrap(K::Opt, s));
    else if (n == "write") ps = {s}, ret = net_fails(c, unit);
    else if (n == "write_bytes") ps = {b}, ret = net_fails(c, unit);
    else if (n == "set_timeout" || n == "set_body_limit" || n == "set_body_inline" || n == "set_min_rate")
        ps = {i}, ret = net_fails(c, unit);
    // The map type was made without arguments, so its key and value types are filled in here,
    // giving int, a map from str to str, and bytes.
    if (n == "respond_bytes") ps[1].args = {s, s};
    return check_call(c, full, plain_sig(false, ps, ret), {}, args, &recv, at, expect);
}

}  // namespace zyl::check

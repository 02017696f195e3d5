#pragma once
// The standard `net` module: its function and method tables and their calls.
#include <optional>
#include <string>
#include <vector>

#include "mir/lower/core/ctx.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::mir {

struct NetFn {
    std::string rt;          // runtime entry called ("rt.net_connect")
    std::vector<Ty> params;  // the call's own arguments; the receiver's handle is not among them
    Ty ret;
    bool fails = false;  // sets the error state and is followed by failure handling
    // Under the "record" mode: through the runtime's wrapper `rec_x` of
    // entry `rt.x` (Wrap), or announced by name and made for real (Guard).
    stdfn::Recorded recorded = stdfn::Recorded::Wrap;
};

NetFn net_entry(const std::string& rt, const std::vector<Ty>& params, const Ty& ret, bool fails,
                stdfn::Recorded recorded = stdfn::Recorded::Wrap);
// Looked up by the bare function name; freshly built, none when absent.
std::optional<NetFn> net_fn(const std::string& name);
// Looked up by the method key ("net.Conn.read_line").
std::optional<NetFn> net_method(const std::string& key);
bool net_fn_fails(const std::string& name);
bool net_method_fails(const std::string& key);
int64_t net_handle_word(const std::string& key);

OptVal lower_net_module(Lower& lw, const std::string& name, const ast::Pos& pos, const std::vector<ast::Arg>& args);
OptVal lower_net_method(Lower& lw, const std::string& key, const OptVal& recv, const std::vector<ast::Arg>& args,
                        const ast::Pos& pos);
OptVal net_call(Lower& lw, const NetFn& f, const Ids& lead, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                const Ids& extra);

}  // namespace zyl::mir

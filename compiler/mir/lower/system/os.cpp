// Calls of the standard modules that reach the operating system: their rows
// of the standard function table as runtime entries, the recognition of a
// receiver as one of those modules, and the lowering of a call to one
// runtime call.
#include "mir/lower/collections/bytes.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/system/os.hpp"

#include "host/text.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/system/net.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/opt/switch_words.hpp"
#include "rules/rules.hpp"
#include "stdfn/stdfns.hpp"

namespace zyl::mir {

namespace {

// A type of the standard function table as the lowering sees it: a result
// that doesn't return is no value, and a qualified name is a standard record.
Ty table_ty(const std::string& t) {
    if (t == "int") return Ty::Int();
    if (t == "str") return Ty::Str();
    if (t == "bool") return Ty::Bool();
    if (t == "bytes") return Ty::Bytes();
    if (t == "u8") return Ty::Sized(IntKind::U8);
    if (t.empty() || t == "no value" || t == "Never") return Ty::Unit();
    if (t.back() == '?') return Ty::Opt(table_ty(t.substr(0, t.size() - 1)));
    auto inside = [&](size_t skip) { return t.substr(skip, t.size() - skip - 1); };
    if (text::starts_with(t, "List[")) return Ty::List(table_ty(inside(5)));
    if (text::starts_with(t, "Channel[")) return Ty::Chan(table_ty(inside(8)));
    if (text::starts_with(t, "Map[")) {
        auto kv = stdfn::top_parts(inside(4));
        return Ty::Map(table_ty(kv.at(0)), table_ty(kv.at(1)));
    }
    return Ty::Struct(t);
}

// The receiver modules of table calls, in the order they are tried.
const std::vector<std::string>& RECEIVER_MODULES() {
    static const std::vector<std::string> t{"fs",       "env",   "io", "time", "path", "proc", "net",
                                            "compress", "bytes", "tz", "os",   "hw",   "task"};
    return t;
}

}  // namespace

StdFn std_entry(const std::string& rt, const std::vector<Ty>& params, const Ty& ret, bool fails) {
    return StdFn{rt, params, ret, fails, 0};
}

std::optional<StdFn> std_fn(const std::string& module, const std::string& function) {
    const stdfn::Row* r = stdfn::find(module, function);
    if (!r || r->lowering != stdfn::Lowering::Row) return std::nullopt;
    std::vector<Ty> params;
    for (const auto& p : stdfn::param_texts(*r)) params.push_back(table_ty(p));
    stdfn::ResultText ret = stdfn::result_text(r->result);
    StdFn e = std_entry(r->entry, params, table_ty(ret.ok), ret.fails);
    e.optional = r->optional;
    e.recorded = r->recorded;
    return e;
}

std::string std_receiver_module(Lower& lw, const ast::Expr& recv) {
    if (recv.kind() != ast::Expr::Kind::Name) return "";
    const std::string& n = std::get<ast::Expr::Name>(recv.v).name;
    // A bare field name inside a method is the field.
    if (!lw.self_ty.empty() && slot_of(lw, lw.self_ty, n) >= 0) return "";
    for (const auto& m : RECEIVER_MODULES())
        if (lw.std_module_of(recv, m)) return m;
    return "";
}

bool std_call_fails(Lower& lw, const ast::Expr& recv, const std::string& function) {
    std::string m = std_receiver_module(lw, recv);
    if (m.empty()) return false;
    if (m == "net") return net_fn_fails(function);
    auto f = std_fn(m, function);
    return f && f->fails;
}

// The error record a failing call of the receiver's module raises.
Ty std_call_error(Lower& lw, const ast::Expr& recv) {
    std::string m = std_receiver_module(lw, recv);
    if (m == "proc") return Ty::Struct("proc.ProcError");
    if (m == "compress") return Ty::Struct("compress.CompressError");
    if (m == "task") return Ty::Struct("Trapped");
    if (m == "net") return Ty::Struct("net.NetError");
    return Ty::Struct("fs.IoError");
}

OptVal lower_os_method(Lower& lw, const std::string& m, const std::string& name, const ast::Pos& pos,
                              const std::vector<ast::Arg>& args) {
    if (m == "io" && name == "eprint") return lower_eprint(lw, args, pos);
    if (m == "task" && name == "select") return lower_chan_select(lw, args, pos);
    if (m == "hash" || m == "random" || m == "crypto") return lower_std_call(lw, m, name, pos, args);
    if (m == "bytes" && name == "zeros") return lower_bytes_zeros(lw, args, pos);
    if (m == "hw") return lower_hw_call(lw, name, pos, args);
    if (m == "mem") return lower_mem_call(lw, name, pos, args);
    if (m == "net") return lower_net_module(lw, name, pos, args);
    if (lw.structs.has(m + "." + name)) return new_struct(lw, m + "." + name, args, pos);
    auto f = m == "net" || m == "hw" ? std::nullopt : std_fn(m, name);
    // A row whose entry this runtime doesn't have yet is refused at the call.
    if (!f || !lw.sigs.has(f->rt)) return lw.unsupported(pos, "`" + m + "." + name + "`");
    auto v = os_call(lw, *f, args, pos);
    if (v && name == "exit") {
        // Nothing after `io.exit` in the block runs.
        lw.finish(unreachable_term());
        lw.dead_block();
    }
    return v;
}

// `fs.read_text(p)?.lines()`, and `.split(sep)` of a literal separator of
// one ASCII byte: the runtime reads the file a block at a time and cuts it
// as it comes (readlines), so the text is never held beside its pieces.
// The call and its failure are read_text's; the record and effect modes
// keep the two calls they show.
std::optional<OptVal> read_pieces_call(Lower& lw, const ast::Expr& recv, const std::string& name,
                                       const std::vector<ast::Arg>& args) {
    using K = ast::Expr::Kind;
    if (lw.opts.off("readlines") || lw.in_rt || lw.instr.rec || lw.instr.effects || recv.kind() != K::Try)
        return std::nullopt;
    const ast::Expr::Str* sep = nullptr;
    if (name == "split") {
        if (args.size() != 1 || args[0].label || args[0].mutable_) return std::nullopt;
        sep = std::get_if<ast::Expr::Str>(&args[0].value.v);
        if (!sep || sep->value.size() != 1 || static_cast<unsigned char>(sep->value[0]) >= 0x80) return std::nullopt;
    } else if (name != "lines" || !args.empty()) {
        return std::nullopt;
    }
    const auto& t = std::get<ast::Expr::Try>(recv.v);
    if (t.context || t.expr->kind() != K::Method) return std::nullopt;
    const auto& m = std::get<ast::Expr::Method>(t.expr->v);
    if (m.name != "read_text" || m.args.size() != 1 || std_receiver_module(lw, *m.recv) != "fs") return std::nullopt;
    auto f = std_fn("fs", "read_text");
    std::string entry = sep ? "rt.fs_read_split" : "rt.fs_read_lines";
    if (!f || !f->fails || f->params.size() != 1 || !lw.sigs.has(entry)) return std::nullopt;
    f->rt = entry;
    f->ret = Ty::List(Ty::Str());
    std::vector<ast::Arg> as = m.args;
    if (sep) {
        f->params.push_back(Ty::Str());
        as.push_back(args[0]);
    }
    auto v = os_call(lw, *f, as, m.name_pos);
    if (!v) return OptVal{std::nullopt};
    note_failure(lw, call_error_ty(lw, *t.expr));
    return OptVal{propagate_result(lw, *v, nullptr, t.pos)};
}

// A negative count for `io.read_exact` is the caller's mistake, not an input
// that ended early.
void read_count_check(Lower& lw, int64_t n, const ast::Pos& pos) {
    int64_t cont = check_branch(lw, lw.op(Opcode::Le, {lw.konst(0, Ty::Int()), n}, Ty::Bool()));
    trap_open(lw, rules::code(Rule::std_io_5), pos);
    say(lw, "`read_exact` can't read ");
    lw.call("rt.out_int", {n}, Ty::Unit());
    say(lw, " bytes");
    trap_close(lw, pos);
    lw.cur = cont;
}

OptVal os_call(Lower& lw, const StdFn& f, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    size_t n = args.size(), p = f.params.size();
    if (n > p || n + (size_t)f.optional < p)
        return lw.unsupported(pos, "`" + f.rt + "` with " + std::to_string(n) + " arguments");
    Ids vs;
    for (size_t i = 0; i < n; i++) {
        const ast::Arg& a = args[i];
        if (a.label || a.mutable_) return lw.unsupported(pos, "`" + f.rt + "` with a labelled or `mut` argument");
        auto v = lw.lower_value(a.value, f.params[i]);
        if (!v) return std::nullopt;
        bool raw = v->ty.tag == TyTag::Bytes && f.params[i].tag == TyTag::Str && text::starts_with(f.rt, "rt.compress_");
        vs.push_back(raw ? v->id : lw.convert(*v, f.params[i], expr_pos(a.value)));
    }
    for (size_t i = n; i < p; i++)
        vs.push_back(lw.konst(0, f.params[i]));
    if (f.fails || stdfn::traps_at_site(f.rt)) vs.push_back(trace_line(lw, pos));
    if (f.rt == "rt.io_exit" || f.rt == "rt.time_sleep_ms") os_range_check(lw, f.rt == "rt.io_exit", vs[0], pos);
    if (f.rt == "rt.io_read_exact") read_count_check(lw, vs[0], pos);
    trace_effect(lw, f.rt, f.params, vs, pos);
    return Val{rec_route(lw, f.rt, f.recorded, vs, f.ret, pos), f.ret};
}

void os_range_check(Lower& lw, bool is_exit, int64_t v, const ast::Pos& pos) {
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t trap = lw.new_block();
    check(lw, lw.op(Opcode::Le, {zero, v}, Ty::Bool()), trap);
    if (is_exit) check(lw, lw.op(Opcode::Le, {v, lw.konst(255, Ty::Int())}, Ty::Bool()), trap);
    int64_t pass = lw.cur;
    lw.seal(trap);
    lw.cur = trap;
    int64_t site = lw.add_site(is_exit ? RULE_EXIT_RANGE : RULE_SLEEP_RANGE, SiteKind::Range, "", pos);
    lw.emit_void(packed(-1, Opcode::Trap, {v, zero}, is_exit ? 9 : 10, 0.0, "", site));
    lw.finish(unreachable_term());
    lw.cur = pass;
}


namespace {

using Layout = std::vector<std::pair<std::string, Ty>>;

// The standard records the runtime builds, with the field order it relies on.
const std::vector<std::pair<std::string, Layout>>& STD_RECORDS() {
    static const std::vector<std::pair<std::string, Layout>> t = [] {
        const Ty S = Ty::Str(), I = Ty::Int(), B = Ty::Bool(), Y = Ty::Bytes();
        const Ty MS = Ty::Map(S, S), ML = Ty::Map(S, Ty::List(S));
        return std::vector<std::pair<std::string, Layout>>{
            {"fs.IoError", {{"path", S}, {"kind", Ty::Enum("fs.IoKind")}}},
            {"Trapped", {{"rule", S}, {"message", S}}},
            {"Cancelled", {}},
            {"Absent", {}},
            {"proc.ProcError", {{"cmd", S}, {"kind", Ty::Enum("proc.ProcKind")}}},
            {"net.NetError", {{"url", S}, {"kind", Ty::Enum("net.NetKind")}, {"message", S}}},
            {"compress.CompressError", {{"kind", Ty::Enum("compress.CompressKind")}, {"message", S}}},
            {"net.Conn", {{"handle", I}}},
            {"net.Server", {{"handle", I}}},
            {"net.Request",
             {{"method", S}, {"path", S}, {"query", MS}, {"headers", MS}, {"body", S}, {"peer", S}, {"data", Y},
              {"server", I}}},
            {"net.Exchange", {{"request", Ty::Struct("net.Request")}, {"handle", I}}},
            {"net.Listener", {{"handle", I}}},
            {"net.Response", {{"status", I}, {"headers", MS}, {"body", S}, {"all_headers", ML}}},
            {"net.Options",
             {{"headers", MS}, {"query", MS}, {"body", S}, {"timeout_ms", I}, {"max_redirects", I}, {"data", Y},
              {"connect_ms", I}, {"total_ms", I}, {"max_bytes", I}}},
            {"proc.Child", {{"pid", I}, {"stdin", Ty::Chan(S)}, {"out", Ty::Chan(S)}, {"err", Ty::Chan(S)}}},
            {"fs.Metadata", {{"size", I}, {"modified_ms", I}, {"is_dir", B}}},
            {"fs.Entry",
             {{"path", S}, {"size", I}, {"alloc", I}, {"modified_ms", I}, {"inode", I}, {"device", I}, {"links", I},
              {"is_dir", B}, {"is_link", B}}},
            {"fs.Scan", {{"entries", Ty::List(Ty::Struct("fs.Entry"))}, {"skipped", Ty::List(S)}}},
            {"fs.Volume", {{"total", I}, {"free", I}}},
            {"fs.ScanCount", {{"entries", I}, {"bytes", I}}},
            {"proc.RawOutput", {{"status", I}, {"out", Y}, {"err", Y}}},
            {"proc.Output", {{"status", I}, {"out", S}, {"err", S}}},
            {"net.RawResponse", {{"status", I}, {"headers", MS}, {"data", Y}, {"all_headers", ML}}},
            {"net.Body", {{"status", I}, {"headers", MS}, {"all_headers", ML}, {"handle", I}}},
        };
    }();
    return t;
}

const std::vector<std::string>& STD_KINDS() {
    static const std::vector<std::string> t{"fs.IoKind", "proc.ProcKind", "net.NetKind", "compress.CompressKind"};
    return t;
}

}  // namespace

// Placeholders first (a program's struct may name a standard record before
// the layouts exist), then the layouts, which every second pass restores.
void declare_std_records(Lower& lw, bool layouts) {
    for (const auto& [name, fields] : STD_RECORDS())
        if (layouts || !lw.structs.has(name)) lw.structs.set(name, layouts ? fields : Layout{});
}

void declare_std_kinds(Lower& lw) {
    static const std::vector<std::string> fs_kinds{"NotFound", "Permission", "Exists",      "IsDir",
                                                   "NotDir",   "NotEmpty",   "InvalidUtf8", "Other"};
    for (const auto& k : STD_KINDS()) {
        if (lw.enums.has(k)) continue;
        std::vector<std::string> names;
        if (k == "net.NetKind")
            names = {"BadUrl", "BadRequest", "Tls", "NotFound", "Refused", "TimedOut", "Closed", "Bind", "Protocol",
                     "Other"};
        else {
            if (k == "compress.CompressKind") names = {"Corrupt", "Checksum", "TooBig", "UnsafePath", "Unsupported"};
            names.insert(names.end(), fs_kinds.begin(), fs_kinds.end());
            if (k == "proc.ProcKind") names.insert(names.end(), {"TimedOut", "Cancelled"});
        }
        std::vector<Case> cases;
        for (const auto& n : names) cases.push_back(Case{n, {}});
        lw.enums.set(k, cases);
    }
}

// `fs.IoKind` and its kin, written directly or through an alias of the
// standard module; a module of the program's own under that name hides it.
std::optional<std::string> std_kind_key(Lower& lw, const std::vector<std::string>& parts) {
    if (parts.size() != 2) return std::nullopt;
    std::string m = parts[0];
    if (const std::string* full = lw.aliases.find(m)) m = text::starts_with(*full, "std.") ? full->substr(4) : *full;
    else if (auto b = lw.std_alias(m)) m = *b;
    std::string key = m + "." + parts[1];
    for (const auto& k : STD_KINDS())
        if (k == key) return key;
    return std::nullopt;
}

}  // namespace zyl::mir

// Calls of the standard modules that reach the operating system: the table
// of their runtime entries, the recognition of a receiver as one of those
// modules, and the lowering of a call to one runtime call.
#include "mir/lower/lower_os.hpp"

#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

// Lowers calls such as `fs.read_text(p)` to one runtime call, driven by a table that gives each
// function its parameter types, result, whether it can fail and how many trailing arguments may be
// left out. A receiver is first resolved to a module name, then module and function together
// select a row, and the arguments are converted to the row's types. The second half declares the
// records and error enums those calls deliver, which have to be known before signatures naming
// them can be used.
struct StdRow {
    const char* module;
    std::vector<const char*> fns;
    std::vector<Ty> params;
    Ty ret;
    bool fails;
    int64_t optional;
};

// Built once, on the first call. A row lists functions that share one signature, so changing a row
// changes all of them; a function with a different signature needs its own row.
const std::vector<StdRow>& STD_ROWS() {
    static const std::vector<StdRow> t = [] {
        const Ty S = Ty::Str(), I = Ty::Int(), B = Ty::Bool(), Y = Ty::Bytes(), U = Ty::Unit();
        const Ty LS = Ty::List(S), MS = Ty::Map(S, S), OS = Ty::Opt(S), OI = Ty::Opt(I), OY = Ty::Opt(Y);
        const Ty child = Ty::Struct("proc.Child");
        return std::vector<StdRow>{
            {"fs", {"exists"}, {S}, B, false, 0},
            {"fs", {"read_text", "make_temp_dir", "read_link"}, {S}, S, true, 0},
            {"fs", {"read_bytes", "map"}, {S}, Y, true, 0},
            {"fs", {"write_text", "append_text", "symlink", "copy", "rename"}, {S, S}, U, true, 0},
            {"fs", {"write_bytes", "append_bytes"}, {S, Y}, U, true, 0},
            {"fs", {"metadata"}, {S}, Ty::Struct("fs.Metadata"), true, 0},
            {"fs", {"volume"}, {S}, Ty::Struct("fs.Volume"), true, 0},
            {"fs", {"read_range"}, {S, I, I}, Y, true, 0},
            {"fs", {"temp_dir"}, {}, S, false, 0},
            {"fs", {"trash", "sync", "remove", "make_dir"}, {S}, U, true, 0},
            {"fs", {"mode"}, {S}, I, true, 0},
            {"fs", {"set_mode", "set_modified", "truncate"}, {S, I}, U, true, 0},
            {"fs", {"write_at"}, {S, I, Y}, U, true, 0},
            {"fs", {"list_dir", "walk"}, {S}, LS, true, 0},
            {"fs", {"glob"}, {S}, LS, false, 0},
            {"fs", {"scan"}, {S, B}, Ty::Struct("fs.Scan"), true, 0},
            {"fs", {"scan_count"}, {}, Ty::Struct("fs.ScanCount"), false, 0},
            {"env", {"get"}, {S}, OS, false, 0},
            {"env", {"vars"}, {}, MS, false, 0},
            {"env", {"home"}, {}, OS, false, 0},
            {"env", {"cwd", "program"}, {}, S, false, 0},
            {"path", {"dir", "base", "ext", "stem"}, {S}, S, false, 0},
            {"path", {"join"}, {S, S}, S, false, 0},
            {"compress", {"gzip_file", "gunzip_file", "zip_dir", "unzip"}, {S, S}, U, true, 0},
            {"compress", {"gzip", "zlib", "deflate"}, {S}, Y, false, 0},
            {"compress", {"inflate", "gunzip", "unzlib"}, {Y}, Y, true, 0},
            {"bytes", {"from_list"}, {Ty::List(Ty::Sized("u8"))}, Y, false, 0},
            {"bytes", {"from_hex", "from_base64"}, {S}, OY, false, 0},
            {"proc", {"run"}, {S, LS, OS, OI}, Ty::Struct("proc.Output"), true, 2},
            {"proc", {"run_bytes"}, {S, LS, OY, OI}, Ty::Struct("proc.RawOutput"), true, 2},
            {"proc", {"start"}, {S, LS, OI}, child, true, 1},
            {"proc", {"wait"}, {child}, I, true, 0},
            {"proc", {"kill"}, {child}, I, false, 0},
            {"proc", {"which"}, {S}, OS, false, 0},
            {"io", {"read_line"}, {}, OS, false, 0},
            {"io", {"read_bytes"}, {}, Y, false, 0},
            {"io", {"read_all"}, {}, S, false, 0},
            {"io", {"read_exact"}, {I}, OY, false, 0},
            {"io", {"write_bytes"}, {Y}, U, false, 0},
            {"io", {"exit"}, {I}, U, false, 0},
            {"os", {"signals"}, {LS}, Ty::Chan(S), false, 0},
            {"tz", {"offset"}, {S, I}, OI, false, 0},
            {"tz", {"system"}, {}, S, false, 0},
            {"task", {"cancelled"}, {}, B, false, 0},
            {"task", {"check"}, {}, U, true, 0},
            {"task", {"threads"}, {}, I, false, 0},
            {"task", {"set_threads"}, {I}, U, false, 0},
            {"time", {"now_ms"}, {}, I, false, 0},
            {"time", {"sleep_ms"}, {I}, U, false, 0},
        };
    }();
    return t;
}

// Entries whose name doesn't follow "rt." + module + "_" + function.
const char* renamed_entry(const std::string& key) {
    // Consulted before the regular name is composed: `proc.wait` becomes rt.proc_wait_child, while
    // `proc.which` has no line here and becomes rt.proc_which.
    static const char* const t[][2] = {{"bytes.from_hex", "rt.bytes_parse_hex"},
                                       {"bytes.from_base64", "rt.bytes_parse_base64"},
                                       {"proc.wait", "rt.proc_wait_child"},
                                       {"proc.kill", "rt.proc_kill_child"}};
    for (const auto& r : t)
        if (key == r[0]) return r[1];
    return nullptr;
}

// The receiver modules of table calls, in the order they are tried.
const std::vector<std::string>& RECEIVER_MODULES() {
    // `net` and `hw` have no rows in the table, yet a receiver must still be recognised as one of
    // them so that the callers can treat them apart.
    static const std::vector<std::string> t{"fs",       "env",   "io", "time", "path", "proc", "net",
                                            "compress", "bytes", "tz", "os",   "hw",   "task"};
    return t;
}

}  // namespace

// Makes an entry with no omissible parameters; std_fn fills in the row's count afterwards.
StdFn std_entry(const std::string& rt, const std::vector<Ty>& params, const Ty& ret, bool fails) {
    return StdFn{rt, params, ret, fails, 0};
}

// A linear search over full names, giving nothing for a function without a row. `fs.mode` yields
// rt.fs_mode with one Str parameter, an Int result and the failing flag set.
std::optional<StdFn> std_fn(const std::string& module, const std::string& function) {
    std::string key = module + "." + function;
    for (const auto& r : STD_ROWS())
        for (const char* f : r.fns) {
            if (std::string(r.module) + "." + f != key) continue;
            const char* renamed = renamed_entry(key);
            StdFn e = std_entry(renamed ? renamed : "rt." + module + "_" + function, r.params, r.ret, r.fails);
            e.optional = r.optional;
            return e;
        }
    return std::nullopt;
}

// Gives the standard module a plain name stands for, or an empty string for any other expression,
// a field of the current type, or a name that matches no listed module.
std::string Lower::std_receiver_module(const ast::Expr& recv) {
    if (recv.kind() != ast::Expr::Kind::Name) return "";
    const std::string& n = std::get<ast::Expr::Name>(recv.v).name;
    // A bare field name inside a method is the field.
    if (!self_ty.empty() && slot_of(self_ty, n) >= 0) return "";
    for (const auto& m : RECEIVER_MODULES())
        if (std_module_of(recv, m)) return m;
    return "";
}

bool Lower::std_call_fails(const ast::Expr& recv, const std::string& function) {
    std::string m = std_receiver_module(recv);
    // `net` is answered with false before any lookup, so this says nothing about whether a network
    // call can fail.
    if (m.empty() || m == "net") return false;
    auto f = std_fn(m, function);
    return f && f->fails;
}

// The error record a failing call of the receiver's module raises.
Ty Lower::std_call_error(const ast::Expr& recv) {
    // The failing rows belong to fs, proc, compress and task, so the last return serves fs. It is
    // also what an unrecognised receiver gets, so the answer means something only once
    // std_call_fails has said true.
    std::string m = std_receiver_module(recv);
    if (m == "proc") return Ty::Struct("proc.ProcError");
    if (m == "compress") return Ty::Struct("compress.CompressError");
    if (m == "task") return Ty::Struct("Trapped");
    return Ty::Struct("fs.IoError");
}

// The order of the tests matters: functions with their own lowering come first, then a name that
// is a declared struct, which constructs a record, and only then the table.
OptVal Lower::lower_os_method(const std::string& m, const std::string& name, const ast::Pos& pos,
                              const std::vector<ast::Arg>& args) {
    if (m == "io" && name == "eprint") return lower_eprint(args, pos);
    if (m == "hash" || m == "random" || m == "crypto") return lower_std_call(m, name, pos, args);
    if (m == "bytes" && name == "zeros") return lower_bytes_zeros(args, pos);
    if (structs.has(m + "." + name)) return new_struct(m + "." + name, args, pos);
    // `net` and `hw` skip the table, so from here on they end as unsupported.
    auto f = m == "net" || m == "hw" ? std::nullopt : std_fn(m, name);
    // A row whose entry this runtime doesn't have yet is refused at the call.
    if (!f || !sigs.has(f->rt)) return unsupported(pos, "`" + m + "." + name + "`");
    auto v = os_call(*f, args, pos);
    if (v && name == "exit") {
        // Nothing after `io.exit` in the block runs.
        finish(unreachable_term());
        // The finished block can take no more instructions, so statements written after the exit
        // need a fresh block to be lowered into.
        dead_block();
    }
    return v;
}

OptVal Lower::os_call(const StdFn& f, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    size_t n = args.size(), p = f.params.size();
    // Arguments may be missing only from the end. `proc.run` has four parameters, two of them
    // optional, so 2 to 4 arguments pass, while 1 + 2 < 4 is refused.
    if (n > p || n + (size_t)f.optional < p)
        return unsupported(pos, "`" + f.rt + "` with " + std::to_string(n) + " arguments");
    Ids vs;
    for (size_t i = 0; i < n; i++) {
        const ast::Arg& a = args[i];
        if (a.label || a.mutable_) return unsupported(pos, "`" + f.rt + "` with a labelled or `mut` argument");
        auto v = lower_value(a.value, f.params[i]);
        if (!v) return std::nullopt;
        // A bytes value given to a compress function that takes a string is passed on as it is,
        // without conversion; every other argument is converted to the row's type.
        bool raw = v->ty.tag == TyTag::Bytes && f.params[i].tag == TyTag::Str && text::starts_with(f.rt, "rt.compress_");
        vs.push_back(raw ? v->id : convert(*v, f.params[i], expr_pos(a.value)));
    }
    // Each omitted argument becomes a constant 0 typed as its parameter, so the runtime entry
    // receives its full parameter list.
    for (size_t i = n; i < p; i++)
        vs.push_back(konst(0, f.params[i]));
    // Failing entries take the trace line as an extra last argument. It must follow the filled-in
    // zeros, or it would land in the place of an omitted parameter.
    if (f.fails) vs.push_back(trace_line(pos));
    // Both functions have exactly one required parameter, so vs[0] exists. The check is emitted
    // before the call, which then runs only with a value in range.
    if (f.rt == "rt.io_exit" || f.rt == "rt.time_sleep_ms") os_range_check(f.rt == "rt.io_exit", vs[0], pos);
    return Val{call(f.rt, vs, f.ret), f.ret};
}

// Traps unless v is at least 0 and, for an exit code, at most 255. An exit code of 256 passes the
// first check and fails the second; a sleep of 256 passes, and one of -1 traps.
void Lower::os_range_check(bool is_exit, int64_t v, const ast::Pos& pos) {
    int64_t zero = konst(0, Ty::Int());
    int64_t trap = new_block();
    check(op(Opcode::Le, {zero, v}, Ty::Bool()), trap);
    if (is_exit) check(op(Opcode::Le, {v, konst(255, Ty::Int())}, Ty::Bool()), trap);
    // The block where execution goes on after the checks. It is saved before the trap block
    // becomes current and restored at the end, so that the caller emits its call there.
    int64_t pass = cur;
    // Both checks branch to this block, so it is sealed only after the second one.
    seal(trap);
    cur = trap;
    int64_t site = add_site(is_exit ? RULE_EXIT_RANGE : RULE_SLEEP_RANGE, SiteKind::Range, "", pos);
    emit_void(packed(-1, Opcode::Trap, {v, zero}, is_exit ? 9 : 10, 0.0, "", site));
    finish(unreachable_term());
    cur = pass;
}


namespace {

using Layout = std::vector<std::pair<std::string, Ty>>;

// The standard records the runtime builds, with the field order it relies on.
const std::vector<std::pair<std::string, Layout>>& STD_RECORDS() {
    // Fields are listed by position, so inserting or swapping one shifts what the runtime reads
    // and writes. The `kind` fields name enums that declare_std_kinds sets up.
    static const std::vector<std::pair<std::string, Layout>> t = [] {
        const Ty S = Ty::Str(), I = Ty::Int(), B = Ty::Bool(), Y = Ty::Bytes();
        const Ty MS = Ty::Map(S, S), ML = Ty::Map(S, Ty::List(S));
        return std::vector<std::pair<std::string, Layout>>{
            {"fs.IoError", {{"path", S}, {"kind", Ty::Enum("fs.IoKind")}}},
            {"Trapped", {{"rule", S}, {"message", S}}},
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
              {"connect_ms", I}, {"total_ms", I}}},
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

// Shared by the declaration of the enums and the recognition of their names. A kind added here
// without a branch in declare_std_kinds gets just the file system cases.
const std::vector<std::string>& STD_KINDS() {
    static const std::vector<std::string> t{"fs.IoKind", "proc.ProcKind", "net.NetKind", "compress.CompressKind"};
    return t;
}

}  // namespace

// Placeholders first (a program's struct may name a standard record before
// the layouts exist), then the layouts, which every second pass restores.
void Lower::declare_std_records(bool layouts) {
    // The first pass adds empty layouts for names not yet present and leaves existing ones alone;
    // the pass with layouts overwrites whatever is there.
    for (const auto& [name, fields] : STD_RECORDS())
        if (layouts || !structs.has(name)) structs.set(name, layouts ? fields : Layout{});
}

void Lower::declare_std_kinds() {
    static const std::vector<std::string> fs_kinds{"NotFound", "Permission", "Exists",      "IsDir",
                                                   "NotDir",   "NotEmpty",   "InvalidUtf8", "Other"};
    for (const auto& k : STD_KINDS()) {
        // An enum already declared under this name is kept, which also makes repeated calls
        // harmless.
        if (enums.has(k)) continue;
        std::vector<std::string> names;
        if (k == "net.NetKind")
            names = {"BadUrl", "BadRequest", "Tls", "NotFound", "Refused", "TimedOut", "Closed", "Bind", "Protocol",
                     "Other"};
        else {
            // The cases are appended in order, so a shared name has a different position in each
            // enum: `NotFound` is 0 in fs.IoKind but 5 in compress.CompressKind, after its five
            // own cases. For proc the extra cases follow the shared eight, at 8 and 9.
            if (k == "compress.CompressKind") names = {"Corrupt", "Checksum", "TooBig", "UnsafePath", "Unsupported"};
            names.insert(names.end(), fs_kinds.begin(), fs_kinds.end());
            if (k == "proc.ProcKind") names.insert(names.end(), {"TimedOut", "Cancelled"});
        }
        std::vector<Case> cases;
        // None of these cases carries a payload.
        for (const auto& n : names) cases.push_back(Case{n, {}});
        enums.set(k, cases);
    }
}

// `fs.IoKind` and its kin, written directly or through an alias of the
// standard module; a module of the program's own under that name hides it.
std::optional<std::string> Lower::std_kind_key(const std::vector<std::string>& parts) {
    if (parts.size() != 2) return std::nullopt;
    std::string m = parts[0];
    // An alias `files` for `std.fs` turns `files.IoKind` into `fs.IoKind`, which is in the list.
    // If `fs` is an alias for a module `app.fs`, the key becomes `app.fs.IoKind`, which matches
    // nothing.
    if (const std::string* full = aliases.find(m)) m = text::starts_with(*full, "std.") ? full->substr(4) : *full;
    std::string key = m + "." + parts[1];
    for (const auto& k : STD_KINDS())
        if (k == key) return key;
    return std::nullopt;
}

}  // namespace zyl::mir

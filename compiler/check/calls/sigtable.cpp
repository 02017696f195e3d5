// The plain signatures of the standard functions that have no typing rule
// of their own, kept as type text and built afresh on each lookup, so that
// standard type names resolve in the program being checked.
#include <string_view>

#include "check/calls/sigtable.hpp"
#include "check/checker.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {
// Turns rows of text into checked types. `std_signature` joins module and function into a key,
// scans the rows for it, cuts the parameter text at its top-level commas and passes each piece,
// then the return text, to `std_type_text`. That function calls itself on the parts of compound
// types and ends at built-in kinds or at a lookup of a declared type in the checker. The rows are
// shared and constant; the checker is only read, and types it doesn't declare come out as unknown.
struct SigRow {
    const char* key;
    const char* params;  // "none" for no parameters
    const char* ret;
};

// The texts may use only the forms `std_type_text` reads. Any other spelling ends in a lookup by
// name and becomes the unknown type with no report, so a typing slip in a row shows up as a
// missing check, not as an error.
const std::vector<SigRow>& SIG_ROWS() {
    static const std::vector<SigRow> t{
        {"fs.read_text", "str", "str ! fs.IoError"},
        {"fs.write_text", "str, str", "! fs.IoError"},
        {"fs.append_text", "str, str", "! fs.IoError"},
        {"fs.read_bytes", "str", "bytes ! fs.IoError"},
        {"fs.write_bytes", "str, bytes", "! fs.IoError"},
        {"fs.append_bytes", "str, bytes", "! fs.IoError"},
        {"fs.exists", "str", "bool"},
        {"fs.list_dir", "str", "List[str] ! fs.IoError"},
        {"fs.walk", "str", "List[str] ! fs.IoError"},
        {"fs.remove", "str", "! fs.IoError"},
        {"fs.make_dir", "str", "! fs.IoError"},
        {"fs.glob", "str", "List[str]"},
        {"fs.metadata", "str", "fs.Metadata ! fs.IoError"},
        {"fs.volume", "str", "fs.Volume ! fs.IoError"},
        {"fs.read_range", "str, int, int", "bytes ! fs.IoError"},
        {"fs.map", "str", "bytes ! fs.IoError"},
        {"fs.trash", "str", "! fs.IoError"},
        {"fs.temp_dir", "none", "str"},
        {"fs.make_temp_dir", "str", "str ! fs.IoError"},
        {"fs.mode", "str", "int ! fs.IoError"},
        {"fs.set_mode", "str, int", "! fs.IoError"},
        {"fs.set_modified", "str, int", "! fs.IoError"},
        {"fs.truncate", "str, int", "! fs.IoError"},
        {"fs.sync", "str", "! fs.IoError"},
        {"fs.write_at", "str, int, bytes", "! fs.IoError"},
        {"fs.read_link", "str", "str ! fs.IoError"},
        {"fs.symlink", "str, str", "! fs.IoError"},
        {"fs.scan", "str, bool", "fs.Scan ! fs.IoError"},
        {"fs.scan_count", "none", "fs.ScanCount"},
        {"fs.rename", "str, str", "! fs.IoError"},
        {"fs.copy", "str, str", "! fs.IoError"},
        {"crypto.ct_eq", "bytes, bytes", "bool"},
        {"crypto.random_bytes", "int", "bytes"},
        {"crypto.hkdf_sha256", "bytes, bytes, bytes, int", "bytes"},
        {"crypto.pbkdf2_sha256", "bytes, bytes, int, int", "bytes"},
        {"env.args", "none", "List[str]"},
        {"env.get", "str", "str?"},
        {"env.home", "none", "str?"},
        {"env.cwd", "none", "str"},
        {"env.program", "none", "str"},
        {"env.vars", "none", "Map[str, str]"},
        {"compress.inflate", "bytes", "bytes ! compress.CompressError"},
        {"compress.gunzip", "bytes", "bytes ! compress.CompressError"},
        {"compress.unzlib", "bytes", "bytes ! compress.CompressError"},
        {"compress.gzip_file", "str, str", "! compress.CompressError"},
        {"compress.gunzip_file", "str, str", "! compress.CompressError"},
        {"compress.zip_dir", "str, str", "! compress.CompressError"},
        {"compress.unzip", "str, str", "! compress.CompressError"},
        {"path.dir", "str", "str"},
        {"path.base", "str", "str"},
        {"path.ext", "str", "str"},
        {"path.stem", "str", "str"},
        {"path.join", "str, str", "str"},
        {"io.read_line", "none", "str?"},
        {"io.read_all", "none", "str"},
        {"io.read_bytes", "none", "bytes"},
        {"io.read_exact", "int", "bytes?"},
        {"io.write_bytes", "bytes", "no value"},
        {"io.exit", "int", "Never"},
        {"proc.run", "str, List[str], str?, int?", "proc.Output ! proc.ProcError"},
        {"proc.run_bytes", "str, List[str], bytes?, int?", "proc.RawOutput ! proc.ProcError"},
        {"proc.which", "str", "str?"},
        {"proc.start", "str, List[str], int?", "proc.Child ! proc.ProcError"},
        {"proc.wait", "proc.Child", "int ! proc.ProcError"},
        {"proc.kill", "proc.Child", "int"},
        {"net.get", "str", "net.Response ! net.NetError"},
        {"net.get_bytes", "str", "net.RawResponse ! net.NetError"},
        {"net.post", "str, str, str", "net.Response ! net.NetError"},
        {"net.post_bytes", "str, bytes, str", "net.RawResponse ! net.NetError"},
        {"net.request", "str, str, net.Options", "net.Response ! net.NetError"},
        {"net.request_bytes", "str, str, net.Options", "net.RawResponse ! net.NetError"},
        {"net.options", "none", "net.Options"},
        {"net.open", "str, str, net.Options", "net.Body ! net.NetError"},
        {"net.serve", "str", "net.Server ! net.NetError"},
        {"net.listen", "str", "net.Listener ! net.NetError"},
        {"net.connect", "str, int", "net.Conn ! net.NetError"},
        {"net.connect_tls", "str, int", "net.Conn ! net.NetError"},
        {"mem.cstr", "str", "*u8"},
        {"mem.from_cstr", "*u8", "str"},
        {"mem.null", "none", "*u8"},
        {"hw.fence", "none", "no value"},
        {"hw.fence_io", "none", "no value"},
        {"regex.compile", "str", "regex.Regex ! regex.RegexError"},
        {"regex.is_match", "regex.Regex, str", "bool"},
        {"regex.find", "regex.Regex, str", "regex.Match?"},
        {"regex.find_all", "regex.Regex, str", "List[regex.Match]"},
        {"regex.group_all", "regex.Regex, str, int", "List[str]"},
        {"regex.captures", "regex.Regex, str", "regex.Captures?"},
        {"regex.replace", "regex.Regex, str, str", "str"},
        {"regex.replace_first", "regex.Regex, str, str", "str"},
        {"regex.split", "regex.Regex, str", "List[str]"},
        {"regex.escape", "str", "str"},
        {"random.int", "int, int", "int"},
        {"random.float", "none", "float"},
        {"random.seed", "int", "no value"},
        {"task.cancelled", "none", "bool"},
        {"task.check", "none", "! Cancelled"},
        {"task.threads", "none", "int"},
        {"task.set_threads", "int", "no value"},
        {"time.now_ms", "none", "int"},
        {"time.sleep_ms", "int", "no value"},
        {"os.signals", "List[str]", "Channel[str]"},
        {"tz.offset", "str, int", "int?"},
        {"tz.system", "none", "str"},
        {"ui.clipboard_get", "none", "str?"},
        {"ui.clipboard_set", "str", "no value"},
        {"ui.key_code", "str", "ui.KeyCode"},
        {"ui.open", "str, int, int", "ui.Window ! ui.UiError"},
    };
    return t;
}

// Strips spaces only, not tabs or line breaks. The result is a copy, so callers may pass a view
// into a string that doesn't outlive the call.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The parts of a list written "a, b", split only outside brackets.
std::vector<std::string> top_parts(const std::string& s) {
    std::vector<std::string> out;
    // Counts open square brackets, so `Map[str, str], int` splits into `Map[str, str]` and `int`:
    // the first comma is met at depth 1 and skipped.
    int64_t depth = 0;
    size_t from = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '[') ++depth;
        if (s[k] == ']') --depth;
        if (s[k] == ',' && depth == 0) {
            out.push_back(trimmed(std::string_view(s).substr(from, k - from)));
            from = k + 1;
        }
    }
    // The last part has no comma after it and is added here. Even an empty text therefore gives
    // one part, an empty one, which is why a row without parameters needs the word `none`.
    out.push_back(trimmed(std::string_view(s).substr(from)));
    return out;
}
}  // namespace

std::string net_response_name(const std::string& n) {
    // `get_bytes` gives the raw response, `get` the plain one. The length test must come first:
    // for a shorter name `n.size() - 6` would wrap round and `compare` would throw.
    return n.size() >= 6 && n.compare(n.size() - 6, 6, "_bytes") == 0 ? "net.RawResponse" : "net.Response";
}

// Gives the unknown type both when the name isn't declared and when it names something other than
// a struct, so an enum can't be reached through here.
Ty std_struct_ty(const Checker& c, const std::string& name) {
    const TypeDef* d = c.type_defs.find(name);
    if (!d || d->kind != TypeDef::Kind::DStruct) return unknown_ty();
    return Ty::indexed(K::Struct, d->index);
}

// The error is looked up as a struct; if that fails, the result is still a fallible type, with an
// unknown error inside.
Ty std_fails(const Checker& c, const std::string& error, const Ty& t) { return Ty::res(t, {std_struct_ty(c, error)}); }

Ty std_type_text(const Checker& ck, const std::string& text) {
    std::string s = trimmed(text);
    // The `!` is split off before anything else, so a `?` or a bracket belongs to the success
    // side: `str ! fs.IoError` becomes `str` and `fs.IoError`.
    if (auto bang = s.find('!'); bang != std::string::npos) {
        std::string ok = trimmed(std::string_view(s).substr(0, bang));
        // Nothing before the `!`, as in `! fs.IoError`, means success carries no value. Without
        // this case the empty text would be looked up as a type name and come out unknown.
        return std_fails(ck, trimmed(std::string_view(s).substr(bang + 1)), ok.empty() ? Ty::of(K::Unit) : std_type_text(ck, ok));
    }
    if (s == "int") return Ty::of(K::Int);
    if (s == "float") return Ty::of(K::Float);
    if (s == "str") return Ty::of(K::Str);
    if (s == "bytes") return Ty::of(K::Bytes);
    if (s == "bool") return Ty::of(K::Bool);
    if (s == "no value") return Ty::of(K::Unit);
    if (s == "Never") return Ty::of(K::Never);
    if (s == "*u8") return Ty::wrap(K::PtrOf, Ty::sized("u8"));
    // Tested ahead of the bracketed forms, so a trailing `?` applies to the whole type:
    // `List[str]?` would be an optional list, while `List[str?]` ends in a bracket and goes on to
    // the list case.
    if (!s.empty() && s.back() == '?') return Ty::wrap(K::Opt, std_type_text(ck, s.substr(0, s.size() - 1)));
    // Takes the text between the brackets, given the length of the opening part: for `List[str]`,
    // 9 characters with 5 skipped, it keeps 3, `str`. It relies on the closing bracket being the
    // last character.
    auto inside = [&](size_t skip) { return s.substr(skip, s.size() - skip - 1); };
    if (s.rfind("List[", 0) == 0) return Ty::wrap(K::ListOf, std_type_text(ck, inside(5)));
    if (s.rfind("Channel[", 0) == 0) {
        Ty c = Ty::wrap(K::Conc, std_type_text(ck, inside(8)));
        // The kind alone doesn't say this is a channel; the name set here does.
        c.name = "Channel";
        return c;
    }
    if (s.rfind("Map[", 0) == 0) {
        auto kv = top_parts(inside(4));
        Ty m = Ty::of(K::MapOf);
        // `kv[0]` exists because `top_parts` returns at least one part. A missing value type is
        // read as empty text, which resolves to unknown.
        m.args = {std_type_text(ck, kv[0]), std_type_text(ck, kv.size() > 1 ? kv[1] : "")};
        return m;
    }
    // Handled apart because `std_struct_ty` accepts structs alone, and this type is also accepted
    // as an enum: a definition that isn't a struct is indexed as one.
    if (s == "ui.KeyCode") {
        const TypeDef* d = ck.type_defs.find(s);
        if (!d) return unknown_ty();
        return Ty::indexed(d->kind == TypeDef::Kind::DStruct ? K::Struct : K::Enum, d->index);
    }
    // What remains is taken as a qualified name such as `fs.Metadata`.
    return std_struct_ty(ck, s);
}

StdSig std_signature(const Checker& c, const std::string& m, const std::string& n) {
    std::string key = m + "." + n;
    for (const auto& r : SIG_ROWS()) {
        // Compares contents, not pointers, since `key` is a `std::string`. The first matching row
        // wins, so a second row with the same key would have no effect.
        if (key != r.key) continue;
        StdSig out;
        // Skips the split for `none`, which would otherwise be read as one parameter of an unknown
        // type.
        if (std::string(r.params) != "none")
            for (const auto& p : top_parts(r.params)) out.params.push_back(std_type_text(c, p));
        out.ret = std_type_text(c, r.ret);
        return out;
    }
    // A key with no row gets the same answer as a row of `none` and `no value`, such as
    // `hw.fence`. The result doesn't tell the two apart, so a caller that needs to know whether
    // the function exists must find out elsewhere.
    return StdSig{{}, Ty::of(K::Unit)};
}

}  // namespace zyl::check

// JSON of a whole program, its generated code and its source files.
// Reading also checks that every index field points into its list, so
// later stages can index without checking.
#include <string_view>

#include "ast/json_io.hpp"
#include "ast/program_bin.hpp"
#include "ast/program_writer.hpp"

namespace zyl::ast::json_io {

// `fns` must stay first: ProgramJsonWriter opens its text with that key and leaves it out of the
// later fields.
ZYL_DESC(Program, "Program",
         ZYL_M(fns) ZYL_M(structs) ZYL_M(enums) ZYL_M(traits) ZYL_M(impls) ZYL_M(consts) ZYL_M(uses)
             ZYL_MK("public", s.public_) ZYL_M(files) ZYL_M(grants) ZYL_M(unsafe_allowed) ZYL_M(driver_allowed)
                 ZYL_M(generated) ZYL_M(asks) ZYL_M(else_ops))
ZYL_DESC(Generated, "Generated", ZYL_M(file) ZYL_M(impl_pos) ZYL_M(label) ZYL_M(generator))
ZYL_DESC(SourceFile, "SourceFile", ZYL_M(path) ZYL_M(module) ZYL_M(base))

namespace {

// Gives -1 for a list that is absent or not an array, which keeps it apart from an empty one,
// whose length is 0.
int64_t length_of(const Json& j, const char* key) {
    const Json* m = j.get(key);
    return m && m->tag == Json::Arr ? static_cast<int64_t>(m->items.size()) : -1;
}

}  // namespace

Json write(const Generated& x) { return write_record(x); }
void emit(Sink& o, const Generated& x) { emit_record(o, x); }
ZYL_RECORD_BIN(Generated)
Err read(const Json& j, Generated& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    // The index can be checked only after read_record has filled it; the length it is held against
    // was set by the read of the enclosing Program.
    if (Err e = bad_index(out.file, c.lists.files)) return e->under("file");
    return {};
}

ZYL_RECORD_IO(SourceFile)

Json write(const Program& x) { return write_record(x); }
void emit(Sink& o, const Program& x) { emit_record(o, x); }
ZYL_RECORD_BIN(Program)

// The index fields inside are checked against these lengths as they are read.
Err read(const Json& j, Program& out, Ctx& c) {
    Lists outer = c.lists;
    // Lengths come from the JSON and not from `out`, whose lists are still being filled while the
    // indexes inside are read.
    c.lists = Lists{length_of(j, "fns"), length_of(j, "traits"), length_of(j, "impls"), length_of(j, "files")};
    Err e = read_record(j, out, c);
    // Put back on failure too, which is why the error is held in `e` and not returned at once.
    c.lists = outer;
    return e;
}

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Program)
ZYL_JSON_MEMBERS(Generated)
ZYL_JSON_MEMBERS(SourceFile)

std::string program_bytes(const Program& p) {
    json_io::BinOut o;
    json_io::bput(o, p);
    return std::move(o.b);
}

std::optional<Program> program_from_bytes(std::string_view bytes) {
    json_io::BinIn in;
    in.p = bytes.data();
    in.e = bytes.data() + bytes.size();
    Program p;
    json_io::bget(in, p);
    // Both tests are needed: a valid program followed by one extra byte reads without error but
    // leaves `in.p` one short of `in.e`.
    if (in.bad || in.p != in.e) return std::nullopt;
    return p;
}

void Program::write_json(void (*put)(const std::string&)) const {
    // The lambda below captures nothing, so it finds `put` through this variable; one per thread
    // keeps writes on two threads apart.
    static thread_local void (*outer)(const std::string&) = nullptr;
    outer = put;
    json_io::Sink o;
    o.put = [](const char* bytes, size_t n) { outer(std::string(bytes, n)); };
    json_io::emit(o, *this);
    o.flush();
}

struct ProgramJsonWriter::State {
    json_io::Sink o;
    bool any = false;
};

ProgramJsonWriter::ProgramJsonWriter(void (*put)(const char* bytes, size_t n)) : s_(std::make_unique<State>()) {
    s_->o.put = put;
    s_->o.lit("{\"fns\":[");
}

// Defined here because unique_ptr can destroy State only where the type is complete.
ProgramJsonWriter::~ProgramJsonWriter() = default;

void ProgramJsonWriter::fn(const FnDecl& f) {
    // The comma goes before every function but the first, so two give `[a,b]` and none gives `[]`.
    if (s_->any) s_->o.ch(',');
    s_->any = true;
    json_io::emit(s_->o, f);
}

// Call once, after the last fn(): it closes the array and the object the constructor opened.
void ProgramJsonWriter::finish(const Program& rest) {
    json_io::Sink& o = s_->o;
    o.ch(']');
    // The fields of emit_record after `fns`, which comes first.
    json_io::Desc<Program>::fields(rest, [&](json_io::Key key, const auto& v) {
        if (std::string_view(key.s) == "fns") return;
        o.ch(',');
        // The length adds two quotes and a colon to the name: `structs` takes 7 + 3 = 10 bytes.
        o.add(key.quoted, key.n + 3);
        json_io::emit(o, v);
    });
    o.ch('}');
    o.step();
    o.flush();
}

}  // namespace zyl::ast

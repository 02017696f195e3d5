// The runtime sources under compiler/rt/native are compiled into every
// program but never checked, so these tests hold them to what the driver
// and the lowering need: every file parses cleanly, the task-free runtime
// declares each function once and every always-lowered entry, and every
// call by name reaches a runtime function with the right argument count, a
// primitive, or a function-typed parameter; the runtime's global words stay
// below the program's own slots.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/json.hpp"
#include "host/sys.hpp"
#include "mir/lower/core/ctx.hpp"
#include "pattern.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace {

const std::string RT_DIR = std::string(ZYL_SOURCE_DIR) + "/compiler/rt/native";

// The files of the task-free runtime in the order the driver joins them.
std::vector<std::string> runtime_files() {
    std::vector<std::string> files{"prim.zyl", "core.zyl", "math.zyl"};
    auto names = fs::list_dir(RT_DIR);
    if (!names.ok()) return files;
    for (const std::string& n : *names) {
        bool zyl = n.size() > 4 && n.substr(n.size() - 4) == ".zyl";
        bool listed = n == "prim.zyl" || n == "core.zyl" || n == "math.zyl";
        bool threaded = n == "task.zyl" || n == "sched.zyl" || n == "par.zyl" || n == "fiber.zyl";
        if (zyl && !listed && !threaded) files.push_back(n);
    }
    return files;
}

std::string read(const std::string& name) {
    auto text = fs::read_text(RT_DIR + "/" + name);
    return text.ok() ? *text : "";
}

std::vector<std::string> diag_lines(const std::string& file, const std::vector<syntax::Diag>& ds) {
    std::vector<std::string> out;
    for (const syntax::Diag& d : ds)
        out.push_back(file + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + ": " + d.rule +
                      ": " + d.message);
    return out;
}

const std::set<std::string>& prims() {
    static const std::set<std::string> names{
        "load64",     "store64",     "load8",      "store8",      "loadf",      "storef",       "loadf32",
        "storef32",   "syscall",     "global",     "str_addr",    "list_addr",  "list_at",      "str_at",
        "float_bits", "bits_float",  "f32_round",  "target",      "code_tab",   "frame_ptr",    "atomic_load",
        "atomic_store", "atomic_xchg", "atomic_add", "atomic_cas", "store_release", "sp",        "clone",        "restart",
        "sigreturn",  "win_arg0",    "import_call", "fn_addr",    "gc_regs",    "globals_end",
        "teb",        "ctx_save",    "ctx_jump",    "cpu",         "prefetch",     "mulhu",
        "pload32",    "pstore32",    "stack_room"};
    return names;
}

struct Runtime {
    ast::Program prog;
    std::map<std::string, int64_t> arity;  // function name to parameter count
    std::vector<std::string> twice;
};

Runtime joined_runtime() {
    std::string text;
    for (const std::string& f : runtime_files()) text += read(f) + "\n";
    Runtime rt;
    rt.prog = syntax::parse_tokens(syntax::lex(text).tokens).prog;
    for (const ast::FnDecl& f : rt.prog.fns) {
        if (rt.arity.count(f.name)) rt.twice.push_back(f.name);
        rt.arity[f.name] = static_cast<int64_t>(f.params.size());
    }
    return rt;
}

// Calls by plain name anywhere inside a JSON syntax tree: name and argument count.
void calls_in(const Json& j, std::vector<std::pair<std::string, int64_t>>& out) {
    if (j.tag == Json::Arr) {
        for (const Json& x : j.items) calls_in(x, out);
        return;
    }
    if (j.tag != Json::Obj) return;
    const Json* kind = j.get("kind");
    const Json* callee = j.get("callee");
    if (kind && kind->s == "Call" && callee) {
        const Json* ck = callee->get("kind");
        if (ck && ck->s == "Name") out.push_back({callee->get("name")->s, (int64_t)j.get("args")->items.size()});
    }
    for (const JsonMember& m : j.members) calls_in(m.value, out);
}

}  // namespace

TEST(RuntimeSources, EveryFileParsesWithoutDiagnostics) {
    std::vector<std::string> files = runtime_files();
    ASSERT_GE(files.size(), 4u);
    for (const std::string& f : files) {
        std::string text = read(f);
        ASSERT_FALSE(text.empty()) << f;
        syntax::Lexed lexed = syntax::lex(text);
        std::vector<std::string> problems = diag_lines(f, lexed.diags);
        syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
        for (const std::string& p : diag_lines(f, parsed.diags)) problems.push_back(p);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

TEST(RuntimeSources, DeclaresEachFunctionOnceAndEveryAlwaysLoweredEntry) {
    Runtime rt = joined_runtime();
    EXPECT_TRUE(rt.twice.empty()) << "declared twice: " << rt.twice.front();
    const std::vector<std::string> roots{"init",          "exit",         "trap",         "list_push",
                                         "list_pushf",    "list_pushb",   "list_reserve", "flat_reserve",
                                         "list_rows_min", "datarange_absmax", "vec_axpyi", "vec_axpyf",
                                         "vec_escape",    "list_new_for", "fill"};
    for (const std::string& r : roots) EXPECT_TRUE(rt.arity.count(r)) << "missing rt." << r;
    // Entries the lowering emits for errors, output and text, named by their call sites.
    for (const char* e : {"err_set", "err_value", "err_tag", "err_trace", "failed", "failed_st", "multi_on",
                                 "err_take_value", "err_clear", "out_str", "out_int", "out_nl", "out_lock",
                                 "out_unlock", "obj_new", "alloc", "box", "str_cat", "fmt_float", "sb_text"})
        EXPECT_TRUE(rt.arity.count(e)) << "missing rt." << e;
    // A primitive's name would be taken for the primitive, so no runtime function may use one.
    for (const auto& [name, n] : rt.arity) EXPECT_FALSE(prims().count(name)) << name;
}

TEST(RuntimeSources, EveryCallReachesAFunctionWithItsArgumentCount) {
    Runtime rt = joined_runtime();
    ASSERT_FALSE(rt.prog.fns.empty());
    std::vector<std::string> wrong;
    for (const ast::FnDecl& f : rt.prog.fns) {
        std::set<std::string> fn_params;
        for (const ast::Param& p : f.params)
            if (std::holds_alternative<ast::TypeShape::FnType>(p.ty.shape.v)) fn_params.insert(p.name);
        if (!f.body) continue;
        std::vector<std::pair<std::string, int64_t>> calls;
        for (const ast::Stmt& s : *f.body) calls_in(s.to_json(), calls);
        for (const auto& [name, n] : calls) {
            if (prims().count(name) || fn_params.count(name)) continue;
            auto it = rt.arity.find(name);
            if (it == rt.arity.end())
                wrong.push_back(f.name + " calls unknown " + name);
            else if (it->second != n)
                wrong.push_back(f.name + " calls " + name + " with " + std::to_string(n) + " arguments");
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " bad calls, first: " << wrong.front();
}

namespace {

// One word of the power-of-five text: 16 letters, the low 32 bits first,
// each group of 8 from its least significant nibble up.
uint64_t letters_word(const std::string& t, size_t at) {
    uint64_t w = 0;
    for (size_t half = 0; half < 2; ++half)
        for (size_t i = 0; i < 8; ++i)
            w |= static_cast<uint64_t>(t[at + half * 8 + i] - 'a') << (32 * half + 4 * i);
    return w;
}

}  // namespace

// A program's module-level values live in the global words from
// FIRST_GLOBAL on: a runtime word there overwrites one of them (a time
// limit's count down once did, in every program with two such values).
TEST(RuntimeSources, GlobalWordsStayBelowTheProgramSlots) {
    auto names = fs::list_dir(RT_DIR);
    ASSERT_TRUE(names.ok());
    const test_support::Pattern word(R"(\bglobal\((\d+)\))");
    int64_t seen = 0;
    for (const std::string& n : *names) {
        if (n.size() <= 4 || n.substr(n.size() - 4) != ".zyl") continue;
        std::string text = read(n);
        for (const auto& m : word.all(text)) {
            int64_t k = std::stoll(m[1]);
            ++seen;
            EXPECT_LT(k, mir::FIRST_GLOBAL) << n << ": global(" << k << ")";
        }
    }
    EXPECT_GT(seen, 50);
}

TEST(RuntimeSources, PowerOfFiveTableHoldsTheScaledPowers) {
    Runtime rt = joined_runtime();
    std::string table;
    for (const ast::FnDecl& f : rt.prog.fns)
        if (f.name == "pow5_text" && f.body && f.body->size() == 1) {
            Json s = (*f.body)[0].to_json();
            const Json* v = s.get("value");
            if (v && v->get("value")) table = v->get("value")->s;
        }
    ASSERT_EQ(table.size(), 669u * 32u);
    EXPECT_EQ(table.find_first_not_of("abcdefghijklmnop"), std::string::npos);
    // 5^q scaled so that bit 127 is set: truncated for q >= 0, rounded up below.
    struct Row {
        int q;
        uint64_t hi, lo;
    };
    const std::vector<Row> rows{{-342, 0xeef453d6923bd65aULL, 0x113faa2906a13b40ULL},
                                {-1, 0xccccccccccccccccULL, 0xcccccccccccccccdULL},
                                {0, 0x8000000000000000ULL, 0},
                                {1, 0xa000000000000000ULL, 0},
                                {23, 0xa968163f0a57b400ULL, 0},
                                {326, 0xf70867153aa2db38ULL, 0xb8cbee4fc66d1ea7ULL}};
    for (const Row& r : rows) {
        size_t at = static_cast<size_t>(r.q + 342) * 32;
        EXPECT_EQ(letters_word(table, at), r.hi) << r.q;
        EXPECT_EQ(letters_word(table, at + 16), r.lo) << r.q;
    }
}

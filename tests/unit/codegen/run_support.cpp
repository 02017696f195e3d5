/*
 * Turns small MIR programs given as text into Linux executables, runs them, and checks their
 * register allocation on the way. The runtime text, with the system call numbers of the chosen
 * architecture, goes before the program's own functions, and both are read as one module. That
 * module is verified, its allocations are checked on the prepared form of the functions, and the
 * unprepared module then goes to the back end and into a temporary ELF file. Broken allocation
 * rules show up as test expectations, while a step that fails on the way to running returns early
 * with its reason in the result.
 */
#include "run_support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "a64/gen.hpp"
#include "codegen/prep.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/verify.hpp"
#include "obj/elf.hpp"
#include "run_limit.hpp"
#include "x64/gen.hpp"
#include "temp_dir.hpp"

namespace zyl::testing_codegen {

// rt.list_pushf never grows: the tests leave float lists room.
// Text objects are (byte length, char count, bytes); a and b are printed
// in decimal by a digit loop into a stack buffer.
namespace {

// rt.write_int fills its area from the end backwards and negates the remainder, not the number, so
// the smallest int prints too: -42 gives digits 2 and 4, then the sign. The digit loop tests after
// storing, so 0 prints one digit. rt.list_push grows a full list from capacity n to 2n + 1 (0, 1,
// 3, 7) and copies the old elements before storing the new address. rt.trap leaves with status 1.
const char* RUNTIME = R"(fn rt.init() unit
  b0:
    return

fn rt.exit(v0 int) unit
  b0(v0 int):
    v1 int = const @EXIT@
    v2 int = prim syscall(v1, v0)
    unreachable

fn rt.write_text(v0 str) unit
  b0(v0 str):
    v7 int = prim str_addr(v0)
    v1 int = prim pload32(v7)
    v2 int = const 8
    v3 int = add v7, v2
    v4 int = const @WRITE@
    v5 int = const 2
    v6 int = prim syscall(v4, v5, v3, v1)
    return

fn rt.write_int(v0 int) unit
  b0(v0 int):
    v1 int = salloc 
    v2 int = const 32
    v3 int = add v1, v2
    v4 int = const 0
    v5 bool = lt v0, v4
    jump b1(v0, v3)
  b1(v8 int, v9 int):
    v10 int = const 10
    v11 int = rem v8, v10
    v6 int = neg v11
    v7 int = select v5, v6, v11
    v12 int = const 48
    v13 int = add v7, v12
    v14 int = const 1
    v15 int = sub v9, v14
    v16 int = prim store8(v15, v13)
    v17 int = div v8, v10
    v18 bool = ne v17, v4
    branch v18, b1(v17, v15), b2(v15)
  b2(v19 int):
    branch v5, b3(v19), b4(v19)
  b3(v20 int):
    v21 int = const 45
    v22 int = sub v20, v14
    v23 int = prim store8(v22, v21)
    jump b4(v22)
  b4(v24 int):
    v25 int = sub v3, v24
    v26 int = const @WRITE@
    v27 int = const 2
    v28 int = prim syscall(v26, v27, v24, v25)
    return

fn rt.list_push(v0 List[int], v1 int) unit
  b0(v0 List[int], v1 int):
    v2 int = prim list_addr(v0)
    v3 int = load v2 +0
    v4 int = load v2 +8
    v8 int = const 1
    v5 bool = eq v3, v4
    branch v5, b1(), b5()
  b1:
    v6 int = const 2
    v7 int = mul v4, v6
    v9 int = add v7, v8
    v10 int = const 8
    v11 int = mul v9, v10
    v12 int = const @MMAP@
    v13 int = const 0
    v14 int = const 3
    v15 int = const 34
    v16 int = const -1
    v17 int = prim syscall(v12, v13, v11, v14, v15, v16, v13)
    v18 int = load v2 +16
    jump b2(v13)
  b2(v19 int):
    v20 bool = lt v19, v3
    branch v20, b3(), b4()
  b3:
    v21 int = ldx v18, v19 *8
    stx v17, v19, v21 *8
    v22 int = add v19, v8
    jump b2(v22)
  b4:
    store v2, v17 +16
    store v2, v9 +8
    jump b5()
  b5:
    v23 int = load v2 +16
    v24 int = load v2 +0
    stx v23, v24, v1 *8
    v25 int = add v24, v8
    store v2, v25 +0
    return

fn rt.list_pushf(v0 List[float], v1 float) unit
  b0(v0 List[float], v1 float):
    v2 int = prim list_addr(v0)
    v3 int = load v2 +16
    v4 int = load v2 +0
    stx v3, v4, v1 *8
    v5 int = const 1
    v6 int = add v4, v5
    store v2, v6 +0
    return

fn rt.trap(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str) unit
  b0(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str):
    v6 unit = call rt.write_text(v3)
    v7 unit = call rt.write_text(v4)
    v8 str = str #0
    v9 unit = call rt.write_text(v8)
    v10 unit = call rt.write_int(v1)
    v11 str = str #1
    v12 unit = call rt.write_text(v11)
    v13 unit = call rt.write_int(v2)
    v14 str = str #2
    v15 unit = call rt.write_text(v14)
    v16 int = const 1
    v17 unit = call rt.exit(v16)
    unreachable
)";

}  // namespace

// Returns the runtime text with its marks replaced. A mark may occur more than once, as @WRITE@
// does, so each is searched for until none is left; the numbers put in contain no mark, so the
// search ends.
std::string runtime(Arch arch) {
    // exit, write and mmap
    const char* x64[] = {"60", "1", "9"};
    const char* a64[] = {"93", "64", "222"};
    const char** nums = arch == Arch::A64 ? a64 : x64;
    std::string s = RUNTIME;
    // The order of the marks must match that of both number tables, since one index serves all
    // three.
    const char* marks[] = {"@EXIT@", "@WRITE@", "@MMAP@"};
    for (int k = 0; k < 3; ++k)
        for (size_t at; (at = s.find(marks[k])) != std::string::npos;) s.replace(at, std::string(marks[k]).size(), nums[k]);
    return s;
}

namespace {

bool has(const std::vector<int64_t>& xs, int64_t x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

}  // namespace

// Checks one allocation against a backward liveness walk: values live at
// one point hold distinct registers, nothing caller-saved lives across a
// call, nothing lives in RDX across a division.
void check_allocation(const mir::Func& f, const codegen::Alloc& al, const codegen::Target& t) {
    using namespace codegen;
    auto live_in = liveness(f, al.order);
    // True for a value held in a register. Negative locations and stack slots, which start at
    // SLOT_BASE, take no part in the checks below.
    auto reg = [&](int64_t v) { return al.loc.at(v) >= 0 && al.loc[v] < SLOT_BASE; };
    // A spill around a loop frees its register for other values between store and reload, so
    // sharing is expected there. The match is by register: all values placed in a stored register
    // are exempt from the checks.
    std::set<int64_t> holed;
    for (const auto& s : al.spills)
        if (s.store)
            for (size_t v = 0; v < al.loc.size(); ++v)
                if (al.loc[v] == s.reg) holed.insert(int64_t(v));
    // A copy may share its source's register; the value defined at a point
    // (a block's parameters, an instruction's result) shares with nothing
    // else there, so a source defined anew never overwrites a live copy.
    std::vector<int64_t> copy_of(f.vals.size(), -1);
    for (const auto& blk : f.blocks)
        for (const auto& i : blk.insts)
            if (i.opcode == mir::Opcode::Copy && i.dst >= 0) copy_of.at(i.dst) = i.a;
    // Follows copies back to the first value that is no copy: with v1 = copy v0 and v2 = copy v1,
    // the root of v2 is v0. Values with one root hold the same bits.
    auto root = [&](int64_t v) {
        while (copy_of.at(v) >= 0) v = copy_of[v];
        return v;
    };
    // Whether o is src or one of the values src was copied from. With src -1 the answer is false,
    // so a value not defined by a copy may share with nothing.
    auto source_side = [&](int64_t src, int64_t o) {
        for (int64_t a = src; a >= 0; a = copy_of.at(a))
            if (a == o) return true;
        return false;
    };
    // src: the operand when a copy defines the value, else -1.
    auto distinct = [&](const std::set<int64_t>& live, const std::string& where, const std::set<int64_t>& defined,
                        int64_t src) {
        // Values already seen per register, so that each pair is compared once. For v1 = copy v0
        // with both in register 7, the roots agree and v0 is on the source side of v1, so the pair
        // passes. If v0 were defined at this point while v1 lives, the pair would fail.
        std::map<int64_t, std::vector<int64_t>> owners;
        for (int64_t v : live) {
            if (!reg(v) || holed.count(v)) continue;
            for (int64_t o : owners[al.loc[v]]) {
                bool ok = root(v) == root(o);
                if (defined.count(v)) ok = ok && source_side(src, o);
                if (defined.count(o)) ok = ok && source_side(src, v);
                EXPECT_TRUE(ok) << f.name << " " << where << ": v" << v << " and v" << o << " share register "
                                << al.loc[v];
            }
            owners[al.loc[v]].push_back(v);
        }
    };
    for (int64_t b : al.order) {
        const auto& blk = f.blocks[b];
        // Starts with what must survive to the end of the block: the values the successors need on
        // entry and those the terminator reads.
        std::set<int64_t> live;
        for (int64_t s : blk.term.targets)
            for (int64_t v : live_in[s]) live.insert(v);
        for (int64_t v : blk.term.uses()) live.insert(v);
        // k is one above the instruction's index, so the unsigned counter can stop at 0 without
        // wrapping round.
        for (size_t k = blk.insts.size(); k > 0; --k) {
            const auto& i = blk.insts[k - 1];
            // The result is added even if nothing reads it later: writing it would still destroy
            // another value in the same register.
            std::set<int64_t> after = live;
            if (i.dst >= 0) after.insert(i.dst);
            std::string where = "b" + std::to_string(b) + " inst " + std::to_string(k - 1);
            std::set<int64_t> defined;
            if (i.dst >= 0) defined.insert(i.dst);
            distinct(after, where, defined, i.opcode == mir::Opcode::Copy ? i.a : -1);
            // What must outlive the instruction: live afterwards and not its result. An operand
            // read here for the last time is not among them, so it may sit in a register the call
            // or division destroys.
            std::set<int64_t> across = live;
            if (i.dst >= 0) across.erase(i.dst);
            for (int64_t v : across) {
                if (!reg(v) || holed.count(v)) continue;
                // Vector values are left out of this check.
                if (is_call_like(i) && !f.vals[v].is_vec()) {
                    EXPECT_FALSE(has(t.caller_ints, al.loc[v]) || has(t.caller_floats, al.loc[v]))
                        << f.name << " " << where << ": v" << v << " in caller-saved " << al.loc[v]
                        << " across a call";
                }
                if (i.opcode == mir::Opcode::Div || i.opcode == mir::Opcode::Rem) {
                    EXPECT_FALSE(has(t.div_regs, al.loc[v])) << f.name << " " << where << ": v" << v << " in RDX";
                }
            }
            // Going backwards, the result ends before the operands begin.
            if (i.dst >= 0) live.erase(i.dst);
            for (int64_t a : i.operands()) live.insert(a);
        }
        // Parameters are all written on entry, so unread ones count too, and none may share a
        // register with another value live there.
        for (int64_t p : blk.params) live.insert(p);
        distinct(live, "b" + std::to_string(b) + " entry", std::set<int64_t>(blk.params.begin(), blk.params.end()),
                 -1);
    }
}


// Lets tests write named values: "add %a, %b" becomes "add v0, v1", numbered by first appearance
// within the function.
std::string number(const std::string& text) {
    std::string out;
    std::map<std::string, int> ids;
    size_t i = 0;
    while (i < text.size()) {
        // Numbering restarts only where "fn " begins a line, so the same letters inside a line
        // change nothing.
        if (text.compare(i, 3, "fn ") == 0 && (i == 0 || text[i - 1] == '\n')) ids.clear();
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        std::string name = text.substr(i + 1, j - i - 1);
        auto it = ids.find(name);
        // The right side of an assignment is evaluated first since C++17, so the size is taken
        // before the new name is inserted and the first name gets 0.
        int id = it != ids.end() ? it->second : (ids[name] = int(ids.size()));
        out += "v" + std::to_string(id);
        i = j;
    }
    return out;
}

// Reads funcs together with the runtime. first_line is the line number errors should give to the
// first line of funcs.
Result<mir::Module, std::string> read_program(const std::string& funcs, int64_t first_line, Arch arch) {
    std::string text = std::string("# MIR (unstable) of main.zyl\n\n") + runtime(arch) + "\n" + funcs;
    auto m = mir::read_module(text);
    if (!m.ok()) {
        // Number the lines of `funcs`, not those of the header and the runtime.
        const std::string& e = m.error();
        size_t colon = e.find(':');
        // Messages without a leading line number are passed on as they are.
        if (e.rfind("line ", 0) != 0 || colon == std::string::npos) return err(e);
        int64_t before = int64_t(std::count(text.begin(), text.end() - int64_t(funcs.size()), '\n'));
        int64_t line = std::strtoll(e.c_str() + 5, nullptr, 10) - before + first_line - 1;
        return err("line " + std::to_string(line) + e.substr(colon));
    }
    mir::Module out = *m;
    // Strings 0 to 2 belong to rt.trap, which names them by index, so a program's own strings have
    // to start at 3.
    if (out.strs.size() < 3) out.strs.resize(3);
    out.strs[0] = " a=";
    out.strs[1] = " b=";
    out.strs[2] = "\n";
    // The salloc area of the digit buffer.
    for (auto& f : out.funcs)
        for (auto& b : f.blocks)
            for (auto& i : b.insts)
                if (i.opcode == mir::Opcode::Salloc && i.imm == 0) i.imm = 32;
    // Only fields left blank are filled in; what a program states about a trap site stays.
    for (auto& s : out.sites) {
        if (s.rule.empty()) s.rule = "test.trap";
        if (s.line == 0) s.line = 1;
        if (s.col == 0) s.col = 1;
        if (s.func.empty()) s.func = "main";
    }
    return out;
}

// A read error fails the test but does not end it: the caller gets an empty module and can test
// for that.
mir::Module read(const std::string& funcs) {
    auto m = read_program(funcs);
    EXPECT_TRUE(m.ok()) << m.error();
    return m.ok() ? *m : mir::Module{};
}

Ran build_and_run(const mir::Module& m, const std::vector<std::pair<std::string, std::string>>& env, Arch arch) {
    Ran r;
    // Verification comes before allocation, and only the first problem is reported.
    for (const auto& f : m.funcs) {
        auto problems = mir::verify(f);
        if (!problems.empty()) {
            r.why = problems[0];
            return r;
        }
    }
    codegen::Target target = arch == Arch::A64 ? a64::target() : x64::target();
    for (const auto& f : m.funcs) {
        // The prepared copy serves this check alone.
        mir::Func g = codegen::split_for_calls(codegen::split_edges(mir::hold_consts(f)));
        check_allocation(g, codegen::allocate(g, target), target);
    }
    // ZYL_OPT_OFF among the variables gives the switches, as the driver
    // would read them; the rest are set while the image is generated.
    mir::OptSwitches sw;
    // Keeps the former values; an empty optional marks a variable that was not set and must be
    // unset again, not made empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> old;
    for (const auto& [k, v] : env) {
        if (k == "ZYL_OPT_OFF") {
            sw = mir::OptSwitches::parse(v);
            continue;
        }
        old.push_back({k, env::get(k)});
        setenv(k.c_str(), v.c_str(), 1);
    }
    auto img = arch == Arch::A64 ? a64::generate(m, a64::LINUX, sw) : x64::generate(m, sw);
    // Restored before the image is looked at, so the early return on failure does not leave the
    // variables changed for later tests.
    for (const auto& [k, v] : old) {
        if (v) {
            setenv(k.c_str(), v->c_str(), 1);
        } else {
            unsetenv(k.c_str());
        }
    }
    if (!img.ok()) {
        r.why = img.error().to_str();
        return r;
    }
    auto bytes = obj::elf(*img, arch == Arch::A64 ? 183 : 62);
    if (!bytes.ok()) {
        r.why = bytes.error().to_str();
        return r;
    }
    // A name of its own: test binaries running side by side must not meet.
    std::string tmpl = zyl::test_support::temp_base() + "/zyl-codegen-XXXXXX";
    // mkstemp creates the file and writes the chosen name into tmpl. The descriptor is closed at
    // once, as Linux refuses to execute a file that is open for writing.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        r.why = "cannot make a temporary file";
        return r;
    }
    ::close(fd);
    std::string p = tmpl;
    // mkstemp gives no execute permission, so the mode has to be set before running.
    if (!fs::write_bytes(p, std::string(bytes->begin(), bytes->end())).ok() || !fs::set_mode(p, 0755).ok()) {
        r.why = "cannot write " + p;
        return r;
    }
    proc::Options opts;
    // Ends the wait for a program that loops for ever.
    opts.timeout_ms = zyl::test_support::RUN_LIMIT_MS;
    auto out = arch == Arch::A64 ? proc::run("qemu-aarch64", {p}, opts) : proc::run(p, {}, opts);
    (void)fs::remove(p);
    if (!out.ok()) {
        r.why = "cannot run the program";
        return r;
    }
    // Set only here, so true means that the program was run; its exit status may still be nonzero,
    // as after a trap.
    r.built = true;
    r.out = *out;
    return r;
}

}  // namespace zyl::testing_codegen

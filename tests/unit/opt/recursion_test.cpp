#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/opt/passes.hpp"

using namespace zyl::mir;

namespace {

// Every call and icall gets a "call" site of its own; a call whose result is
// named "inl" stands for one copied by inlining.
Module with_call_sites(const std::string& text) {
    auto m = read_module(text);
    EXPECT_TRUE(m.ok()) << m.error();
    if (!m.ok()) return {};
    for (Func& f : m->funcs) {
        for (Block& b : f.blocks) {
            for (Inst& i : b.insts) {
                if (i.opcode != Opcode::Call && i.opcode != Opcode::Icall) continue;
                Site s;
                s.kind = SiteKind::Call;
                s.rule = "err.trap.1";
                s.from = i.dst >= 0 && f.names[i.dst] == "inl" ? 0 : -1;
                i.site = static_cast<int64_t>(m->sites.size());
                m->sites.push_back(s);
            }
        }
    }
    return *m;
}

// One line per call: caller, callee and the kind of site it keeps.
std::string report(const Module& m) {
    std::string out;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.opcode == Opcode::Call || i.opcode == Opcode::Icall)
                    out += f.name + " " + (i.opcode == Opcode::Call ? i.name : "icall") + " " +
                           (i.site < 0 ? "none" : std::string(site_kind_text(m.sites[i.site].kind))) + "\n";
    return out;
}

}  // namespace

TEST(MarkRecursion, KeepsChecksOnCycles) {
    Module m = with_call_sites(
        "# MIR (unstable) of t.zyl\n"
        "\n"
        "fn main() unit\n"
        "  b0:\n"
        "    v0 int = call fact()\n"
        "    call leaf()\n"
        "    v1:inl int = call leaf()\n"
        "    call rt.out()\n"
        "    v2 int = fnaddr fact()\n"
        "    icall v2\n"
        "    return\n"
        "\n"
        "fn fact() int\n"
        "  b0:\n"
        "    v0 int = call fact()\n"
        "    v1:inl int = call fact()\n"
        "    call leaf()\n"
        "    return v0\n"
        "\n"
        "fn ping() unit\n"
        "  b0:\n"
        "    call pong()\n"
        "    call leaf()\n"
        "    return\n"
        "\n"
        "fn pong() unit\n"
        "  b0:\n"
        "    call ping()\n"
        "    return\n"
        "\n"
        "fn leaf() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    return v0\n");
    const std::string want =
        "main fact none\n"
        "main leaf none\n"
        "main leaf frame\n"
        "main rt.out none\n"
        "main icall none\n"
        "fact fact call\n"
        "fact fact call\n"
        "fact leaf none\n"
        "ping pong call\n"
        "ping leaf none\n"
        "pong ping call\n";
    mark_recursion(m);
    EXPECT_EQ(report(m), want);
    mark_recursion(m);
    EXPECT_EQ(report(m), want) << "a second run changes nothing more";
}

// A cycle through many functions: the component search must not use the
// call stack for its depth.
TEST(MarkRecursion, LongCycle) {
    const int n = 100000;
    Module m;
    m.funcs.reserve(n);
    m.sites.resize(n);
    for (int k = 0; k < n; ++k) {
        Func f;
        f.name = "f" + std::to_string(k);
        Block b;
        Inst call = inst(-1, Opcode::Call, {});
        call.name = "f" + std::to_string((k + 1) % n);
        call.site = k;
        b.insts.push_back(std::move(call));
        b.term = return_of(-1);
        f.blocks.push_back(std::move(b));
        m.funcs.push_back(std::move(f));
    }
    mark_recursion(m);
    for (const Func& f : m.funcs) ASSERT_GE(f.blocks[0].insts[0].site, 0) << f.name;
}

// A call through a value closes a cycle when a function whose address is
// taken leads back to it: `go` calls `back` through a value, and `back`
// calls `go`, so both calls keep their checks; `main`'s icall reaches the
// cycle without lying on it.
TEST(MarkRecursion, IndirectCallsOnCycles) {
    Module m = with_call_sites(
        "# MIR (unstable) of t.zyl\n"
        "\n"
        "fn main() unit\n"
        "  b0:\n"
        "    v0 int = fnaddr go()\n"
        "    icall v0\n"
        "    return\n"
        "\n"
        "fn go() unit\n"
        "  b0:\n"
        "    v0 int = fnaddr back()\n"
        "    icall v0\n"
        "    call leaf()\n"
        "    return\n"
        "\n"
        "fn back() unit\n"
        "  b0:\n"
        "    call go()\n"
        "    return\n"
        "\n"
        "fn leaf() unit\n"
        "  b0:\n"
        "    return\n");
    mark_recursion(m);
    EXPECT_EQ(report(m),
              "main icall none\n"
              "go icall call\n"
              "go leaf none\n"
              "back go call\n");
}

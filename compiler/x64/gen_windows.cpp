// The Windows flavour of the x86-64 generator: system calls through import
// slots under the Windows x64 convention, the entry routine that ends in
// ExitProcess, C callback adapters and the hello sample module.
#include <algorithm>

#include "codegen/cycle_polls.hpp"
#include "codegen/image_tables.hpp"
#include "host/text.hpp"
#include "mir/ir/module_facts.hpp"
#include "mir/ir/text_layout.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

void Gen::libsys_call(const mir::Inst& i) {
    std::string name = i.name.substr(7);
    int64_t extra = std::max<int64_t>(i.n - 4, 0);
    int64_t room = (32 + 8 * extra + 15) / 16 * 16;
    a.alu_ri(Alu::sub, RSP, room);
    // Stack arguments first, while every register still holds its value.
    std::vector<Move> moves;
    for (int64_t k = 0; k < i.n; ++k) {
        int64_t v = i.arg(k);
        bool fl = is_float_val(v);
        if (k >= 4) {
            Mem m = at(RSP, 32 + 8 * (k - 4));
            if (fl) {
                a.vmovsd_mr(m, xmm(v, X0));
            } else {
                a.mov_mr(m, gpr(v, S0));
            }
        } else if (fl) {
            moves.push_back(move_of(loc_of(Xmm(k)), v));
        } else {
            moves.push_back(move_of(WIN_INT_ARGS()[k], v));
        }
    }
    parallel(moves);
    a.call_import(name);
    a.alu_ri(Alu::add, RSP, room);
    if (i.dst >= 0) {
        if (is_float_val(i.dst)) {
            put_xmm(i.dst, XMM0);
        } else {
            put_gpr(i.dst, RAX);
        }
    }
}

bool has_func(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return true;
    return false;
}

Result<Unit, Fault> gen_cb_adapter(codegen::Image& img, const mir::Func& f) {
    static const Reg WIN_INTS[] = {RCX, RDX, R8, R9};
    static const Reg ZYL_INTS[] = {RDI, RSI, RDX, RCX, R8, R9};
    Asm a = new_asm();
    a.window = 0;
    a.push(RSI);
    a.push(RDI);
    a.alu_ri(Alu::sub, RSP, 200);
    int64_t prolog = a.len();
    for (int k = 0; k < 10; ++k) a.movdqu_mr(at(RSP, 16 * k), Xmm(6 + k));
    for (int k = 0; k < 4; ++k) a.mov_mr(at(RSP, 160 + 8 * k), WIN_INTS[k]);
    int64_t ni = 0, nf = 0;
    for (size_t k = 0; k < f.params.size(); ++k) {
        int64_t p = f.params[k];
        bool fl = p >= 0 && p < int64_t(f.vals.size()) && f.vals[p].is_float();
        int64_t pos = int64_t(k);
        Mem stack = at(RSP, 256 + 8 * (pos - 4));
        if (fl) {
            if (nf >= 8) return err(Fault{"x64: the C callback " + f.name + " takes more than eight float arguments"});
            if (pos < 4) {
                a.vmov_rr(Xmm(nf), Xmm(pos));
            } else {
                a.vmovsd_rm(Xmm(nf), stack);
            }
            nf += 1;
        } else {
            if (ni >= 6)
                return err(Fault{"x64: the C callback " + f.name + " takes more than six integer-like arguments"});
            a.mov_rm(ZYL_INTS[ni], pos < 4 ? at(RSP, 160 + 8 * pos) : stack);
            ni += 1;
        }
    }
    a.call_sym(f.name + ".zyl");
    for (int k = 0; k < 10; ++k) a.movdqu_rm(Xmm(6 + k), at(RSP, 16 * k));
    a.alu_ri(Alu::add, RSP, 200);
    a.pop(RDI);
    a.pop(RSI);
    a.ret();
    auto r = a.resolve_labels();
    if (!r.ok()) return err(Fault{f.name + ": " + r.error().message});
    int64_t start = int64_t(img.code.size());
    img.funcs.set(f.name, start);
    img.code.insert(img.code.end(), a.code.begin(), a.code.end());
    for (const Fixup& fx : a.fixups) img.relocs.push_back(codegen::Reloc{fx.at + start, "rel32", fx.sym, fx.tail});
    img.frames.push_back(codegen::FrameRow{start, int64_t(img.code.size()), false, {RSI, RDI}, 200, prolog});
    return Unit{};
}

namespace {

// The frame row of the function just appended at `start`, when it opens
// with push rbp; mov rbp, rsp, as every generated function and the C call
// kernels do. The other kernels call nothing: the system unwinds them as
// leaves. Alignment may pad either instruction with segment prefixes; a
// row missed for that ended every stack walk at the function.
void add_frame_row(codegen::Image& img, int64_t start) {
    static const uint8_t MOV[] = {0x48, 0x8B, 0xEC};
    int64_t end = int64_t(img.code.size());
    auto past_pads = [&](int64_t at) {
        while (at < end && img.code[size_t(at)] == 0x2E) at++;
        return at;
    };
    int64_t push = past_pads(start);
    if (push >= end || img.code[size_t(push)] != 0x55) return;
    int64_t mov = past_pads(push + 1);
    if (end - mov < 3 || !std::equal(std::begin(MOV), std::end(MOV), img.code.begin() + mov)) return;
    codegen::FrameRow row{start, end, true, {}, 0, mov + 3 - start};
    row.pushed = push + 1 - start;
    img.frames.push_back(row);
}

}  // namespace

Result<codegen::Image, Fault> generate_windows(const mir::Module& m, const mir::OptSwitches& opts) {
    codegen::Image img = codegen::new_image();
    img.globals = mir::globals_used(m);
    for (size_t i = 0; i < m.strs.size(); ++i) codegen::add_str(img, "d:s" + std::to_string(i), m.strs[i]);
    SiteList sites{m.sites};
    bool init = has_func(m, "rt.init");
    Asm e = new_asm();
    e.window = 0;
    e.alu_rr(Alu::xor_, RBP, RBP);
    // No call-depth limit until rt.init sets one.
    e.mov_gs_zero(WIN_TEB_LIMIT);
    // RSP was 8 past a multiple of 16: now aligned, a shadow area at [RSP]
    // and two zero words above it, the empty argument vector.
    e.alu_ri(Alu::sub, RSP, 56);
    int64_t entry_prolog = e.len();
    e.alu_rr(Alu::xor_, RAX, RAX);
    e.mov_mr(at(RSP, 40), RAX);
    e.mov_mr(at(RSP, 48), RAX);
    if (init) {
        e.mov_ri(RDI, 0);
        e.lea(RSI, at(RSP, 40));
        e.call_sym("rt.init");
    }
    e.call_sym("main");
    if (init) {
        e.mov_ri(RDI, 0);
        e.call_sym("rt.exit");
    }
    // Without a runtime the result of main is the exit status.
    e.mov_rr(RCX, RAX);
    e.call_import("ExitProcess");
    e.ud2();
    auto er = e.resolve_labels();
    if (!er.ok()) return err(er.error());
    img.code = e.code;
    img.entry = 0;
    for (const Fixup& fx : e.fixups) img.relocs.push_back(codegen::Reloc{fx.at, "rel32", fx.sym, fx.tail});
    // Without unwind data Windows takes each word of a frame for a return
    // address as it looks for a handler of an exception raised in C, and
    // reaches the unhandled-exception filter only by luck.
    img.frames.push_back(codegen::FrameRow{0, int64_t(e.code.size()), false, {}, 56, entry_prolog});
    auto cycles = codegen::call_cycles(m);
    // A "cb#" function's body goes under its name followed by ".zyl".
    auto func_of = [&](size_t k, mir::Func& scratch) -> const mir::Func* {
        const mir::Func& f0 = m.funcs[k];
        if (is_x64_kernel(f0, opts)) return nullptr;
        bool cb = text::starts_with(f0.name, "cb#");
        if (!cb && !cycles.count(f0.name)) return &f0;
        scratch = cycles.count(f0.name) ? codegen::poll_cycles(f0, cycles, opts.on("pollcover")) : f0;
        if (cb) scratch.name += ".zyl";
        return &scratch;
    };
    auto placed = gen_each(img, m, sites, true, opts, func_of, [&](size_t k, const PutCode& put) -> Result<Unit, Fault> {
        const std::string& name = m.funcs[k].name;
        if (!put) {
            auto g = gen_kernel(img, name, opts);
            if (!g.ok()) return err(g.error());
            add_frame_row(img, *img.funcs.find(name));
            return Unit{};
        }
        bool cb = text::starts_with(name, "cb#");
        if (cb) {
            const mir::Func& f0 = m.funcs[k];
            auto ad = cycles.count(name) ? gen_cb_adapter(img, codegen::poll_cycles(f0, cycles, opts.on("pollcover")))
                                         : gen_cb_adapter(img, f0);
            if (!ad.ok()) return err(ad.error());
        }
        auto r = put();
        if (!r.ok()) return err(r.error());
        add_frame_row(img, *img.funcs.find(cb ? name + ".zyl" : name));
        return Unit{};
    });
    if (!placed) return err(placed.error());
    codegen::add_call_table(img, m);
    codegen::settle_weak_imports(img);
    return img;
}

mir::Module win_sample() {
    using mir::Opcode;
    mir::Module m;
    m.path = "win_sample.zyl";
    m.strs = {"hello from ZYL on Windows\n"};
    m.files = {"win_sample.zyl"};
    m.file_lines = {{}};
    mir::Func f;
    f.name = "main";
    f.ret = mir::Ty::Int();
    f.vals.assign(11, mir::Ty::Int());
    f.names.assign(11, "");
    mir::Block b;
    auto konst = [](int64_t dst, int64_t v) {
        mir::Inst i = mir::inst(dst, Opcode::Const, {});
        i.imm = v;
        return i;
    };
    auto named = [](int64_t dst, Opcode op, const mir::Ids& args, const std::string& name) {
        return mir::packed(dst, op, args, 0, 0.0, name, -1);
    };
    b.insts.push_back(konst(0, -11));
    b.insts.push_back(named(1, Opcode::Call, {0}, "libsys.GetStdHandle"));
    mir::Inst s = mir::inst(2, Opcode::Str, {});
    s.imm = 0;
    b.insts.push_back(s);
    b.insts.push_back(konst(3, mir::TEXT_DATA));
    b.insts.push_back(mir::inst(4, Opcode::Add, {2, 3}));
    b.insts.push_back(konst(5, 26));
    b.insts.push_back(konst(6, 1));
    b.insts.push_back(named(7, Opcode::Prim, {6}, "global"));
    b.insts.push_back(konst(8, 0));
    b.insts.push_back(named(9, Opcode::Call, {1, 4, 5, 7, 8}, "libsys.WriteFile"));
    b.insts.push_back(named(10, Opcode::Prim, {7}, "load64"));
    b.term = mir::return_of(10);
    f.blocks.push_back(b);
    m.funcs.push_back(f);
    return m;
}

}  // namespace zyl::x64

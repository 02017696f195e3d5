#!/usr/bin/env python3
# Writes tests/cases/codegen/carry_chains.mir and its expected output (the
# test runtime writes numbers on standard error) from python's integers.
import os

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases", "codegen")
M = (1 << 64) - 1
def s64(v):
    v &= M
    return v - (1 << 64) if v >> 63 else v
E = [0, 1, 2, (1 << 63) - 1, 1 << 63, M, (1 << 32) - 1, 1 << 32, 0xDEADBEEFCAFEBABE]
funcs = {}
# Each: (name, params, body lines, python of the result)
def ltu(a, b): return 1 if (a & M) < (b & M) else 0
def mul_step(x, y, z, c):
    p = x * y; hi, lo = p >> 64, p & M
    u = (lo + z) & M; c1 = ltu(u, lo)
    s = (u + c) & M; c2 = ltu(s, c)
    return s, (hi + c1 + c2) & M
def sub_step(x, y, b):
    d = (x - y) & M; b1 = ltu(x, y)
    t = (d - b) & M; b2 = ltu(d, b)
    return t, b1 + b2
# The limb step in order, and scrambled (product's words apart, ltus far from their adds).
ordered = """    v4 int = prim mulhu(v0, v1)
    v5 int = mul v0, v1
    v6 int = add v5, v2
    v7 int = prim ltu(v6, v5)
    v8 int = add v6, v3
    v9 int = prim ltu(v8, v3)
    v10 int = add v4, v7
    v11 int = add v10, v9"""
scrambled = """    v5 int = mul v1, v0
    v6 int = add v2, v5
    v8 int = add v6, v3
    v4 int = prim mulhu(v0, v1)
    v9 int = prim ltu(v8, v3)
    v7 int = prim ltu(v6, v5)
    v10 int = add v7, v4
    v11 int = add v9, v10"""
sub = """    v3 int = sub v0, v1
    v5 int = sub v3, v2
    v4 int = prim ltu(v0, v1)
    v6 int = prim ltu(v3, v2)
    v7 int = add v4, v6"""
out_mir = []
def fn(name, nparams, body, ret):
    ps = ", ".join(f"v{i} int" for i in range(nparams))
    out_mir.append(f"fn {name}({ps}) int\n  b0({ps}):\n{body}\n    return {ret}\n")
fn("mul_sum", 4, ordered, "v8"); fn("mul_carry", 4, ordered, "v11")
fn("mul_sum_s", 4, scrambled, "v8"); fn("mul_carry_s", 4, scrambled, "v11")
# The second factor through memory, at an index in a register, as a limb
# loop loads it.
mem = """    v12 int = salloc 
    v13 int = const 1
    v16 int = sub v13, v13
    stx v12, v16, v1 *8
    v14 int = ldx v12, v16 *8
""" + ordered.replace("mulhu(v0, v1)", "mulhu(v0, v14)").replace("mul v0, v1", "mul v14, v0")
fn("sub_diff", 3, sub, "v5"); fn("sub_borrow", 3, sub, "v7")
# Carries of adds and subtracts of constants, each summed with the third
# parameter by the carry add.
imm = """    v3 int = const {k}
    v4 int = {op} v0, v3
    v5 int = prim ltu({lt})
    v6 int = add v1, v5"""
imm_cases = [("add", 5), ("add", -3), ("sub", 7), ("sub", -7), ("add", 0), ("sub", 0)]
for n, (op, k) in enumerate(imm_cases):
    lt = "v4, v0" if op == "add" else "v0, v3"
    fn(f"imm{n}", 2, imm.format(k=k, op=op, lt=lt), "v6")
def imm_py(op, k, x, h):
    if op == "add": s = (x + k) & M; c = ltu(s, x)
    else: c = ltu(x, k)
    return (h + c) & M
# Last: they alone need a stack area.
fn("mem_sum", 4, mem, "v8"); fn("mem_carry", 4, mem, "v11")
main = ["fn main() int", "  b0:", "    v0 str = str #2"]
expect = []
nv = [1]
def val(v):
    i = nv[0]; nv[0] += 1
    main.append(f"    v{i} int = const {s64(v)}")
    return f"v{i}"
def call(f, args, want):
    vs = [val(a) for a in args]
    i = nv[0]; nv[0] += 1
    main.append(f"    v{i} int = call {f}({', '.join(vs)})")
    main.append(f"    v{i+1} unit = call rt.write_int(v{i})")
    main.append(f"    v{i+2} unit = call rt.write_text(v0)")
    nv[0] += 2
    expect.append(str(s64(want)))
k = 0
for x in E:
    for y in E:
        z = E[(k + 3) % len(E)]; c = E[(k + 5) % len(E)]; b = k % 2
        k += 1
        s, cy = mul_step(x, y, z, c)
        call("mul_sum", [x, y, z, c], s); call("mul_carry", [x, y, z, c], cy)
        call("mul_sum_s", [x, y, z, c], s); call("mul_carry_s", [x, y, z, c], cy)
        call("mem_sum", [x, y, z, c], s); call("mem_carry", [x, y, z, c], cy)
        d, bw = sub_step(x, y, b)
        call("sub_diff", [x, y, b], d); call("sub_borrow", [x, y, b], bw)
for n, (op, kk) in enumerate(imm_cases):
    for x in E:
        call(f"imm{n}", [x, 40], imm_py(op, kk, x, 40))
i = nv[0]
main.append(f"    v{i} int = const 0")
main.append(f"    v{i+1} unit = call rt.exit(v{i})")
main.append("    unreachable")
hdr = """# One limb step of a product (the high and low words of x * y, plus a word
# and a carry, with the carries out of both adds) and of a difference (with
# the borrows out of both subtracts), in order and scrambled, and the carries
# of adds and subtracts of constants, on words at the edges: 0, 1, 2, 2^63 - 1,
# 2^63, 2^64 - 1, 2^32 - 1, 2^32 and a mixed one. The product's second factor
# also comes through memory, as a limb loop loads it.

"""
open(os.path.join(CASES, "carry_chains.mir"), "w").write(hdr + "\n".join(main) + "\n\n" + "\n".join(out_mir))
open(os.path.join(CASES, "carry_chains.err"), "w").write("\n".join(expect) + "\n")

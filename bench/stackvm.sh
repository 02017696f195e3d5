#!/usr/bin/env bash
# A stack machine as a user writes one: an enum of instructions matched in a
# loop, operands popped with `stack.pop() else 0`, running a counting loop
# of N rounds; in zyl (also with ZYL_OPT_OFF=rawread, where each pop builds
# an optional), C (gcc -O2, a switch over a tagged array), Go (a switch over
# a slice) and Python: the time and peak of each and zyl's ratios.
# Usage: bench/stackvm.sh [ZYL_EXE] [N]
set -eu
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXE="${1:-${ZYL_EXE:-$ROOT/.native/zyl}}"
N="${2:-3000000}"
export ZYL_ROOT="${ZYL_ROOT:-$ROOT}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cat >"$tmp/vm.zyl" <<'ZYL'
enum Op
    Push(v int)
    Add
    Lt
    Jz(to int)
    Jmp(to int)
    Load(slot int)
    Store(slot int)
    Halt

fn run(code List[Op]) int
    mut stack := List[int]()
    mut vars := [0, 0, 0, 0]
    mut pc := 0
    while true
        match code[pc]
            Op.Push(v) =>
                stack.push(v)
                pc += 1
            Op.Add =>
                b := stack.pop() else 0
                a := stack.pop() else 0
                stack.push(a + b)
                pc += 1
            Op.Lt =>
                b := stack.pop() else 0
                a := stack.pop() else 0
                stack.push(if a < b then 1 else 0)
                pc += 1
            Op.Jz(to) =>
                v := stack.pop() else 0
                pc = if v == 0 then to else pc + 1
            Op.Jmp(to) =>
                pc = to
            Op.Load(s) =>
                stack.push(vars[s])
                pc += 1
            Op.Store(s) =>
                vars[s] = stack.pop() else 0
                pc += 1
            Op.Halt =>
                return vars[1]
    0

fn main()
    n := (env.args().get(0) else "0").to_int() else 0
    code := [Op.Push(v: 0), Op.Store(slot: 0), Op.Push(v: 0), Op.Store(slot: 1),
        Op.Load(slot: 0), Op.Push(v: n), Op.Lt, Op.Jz(to: 17),
        Op.Load(slot: 1), Op.Load(slot: 0), Op.Add, Op.Store(slot: 1),
        Op.Load(slot: 0), Op.Push(v: 1), Op.Add, Op.Store(slot: 0), Op.Jmp(to: 4), Op.Halt]
    print(run(code))
ZYL

cat >"$tmp/vm.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
enum { PUSH, ADD, LT, JZ, JMP, LOAD, STORE, HALT };
typedef struct { int k; long v; } Op;
static long run(const Op *code) {
    long stack[64], vars[4] = {0};
    int sp = 0, pc = 0;
    for (;;) {
        Op op = code[pc];
        long a, b;
        switch (op.k) {
        case PUSH: stack[sp++] = op.v; pc++; break;
        case ADD: b = stack[--sp]; a = stack[--sp]; stack[sp++] = a + b; pc++; break;
        case LT: b = stack[--sp]; a = stack[--sp]; stack[sp++] = a < b; pc++; break;
        case JZ: a = stack[--sp]; pc = a == 0 ? (int)op.v : pc + 1; break;
        case JMP: pc = (int)op.v; break;
        case LOAD: stack[sp++] = vars[op.v]; pc++; break;
        case STORE: vars[op.v] = stack[--sp]; pc++; break;
        case HALT: return vars[1];
        }
    }
}
int main(int argc, char **argv) {
    long n = argc > 1 ? atol(argv[1]) : 0;
    Op code[] = {{PUSH, 0}, {STORE, 0}, {PUSH, 0}, {STORE, 1}, {LOAD, 0}, {PUSH, n}, {LT, 0}, {JZ, 17},
                 {LOAD, 1}, {LOAD, 0}, {ADD, 0}, {STORE, 1}, {LOAD, 0}, {PUSH, 1}, {ADD, 0}, {STORE, 0},
                 {JMP, 4}, {HALT, 0}};
    printf("%ld\n", run(code));
    return 0;
}
C

cat >"$tmp/vm.go" <<'GO'
package main

import (
	"fmt"
	"os"
	"strconv"
)

type Op struct{ k, v int }

const (
	Push = iota
	Add
	Lt
	Jz
	Jmp
	Load
	Store
	Halt
)

func run(code []Op) int {
	stack := []int{}
	vars := []int{0, 0, 0, 0}
	pc := 0
	pop := func() int { v := stack[len(stack)-1]; stack = stack[:len(stack)-1]; return v }
	for {
		op := code[pc]
		switch op.k {
		case Push:
			stack = append(stack, op.v)
			pc++
		case Add:
			b := pop()
			a := pop()
			stack = append(stack, a+b)
			pc++
		case Lt:
			b := pop()
			a := pop()
			if a < b {
				stack = append(stack, 1)
			} else {
				stack = append(stack, 0)
			}
			pc++
		case Jz:
			if pop() == 0 {
				pc = op.v
			} else {
				pc++
			}
		case Jmp:
			pc = op.v
		case Load:
			stack = append(stack, vars[op.v])
			pc++
		case Store:
			vars[op.v] = pop()
			pc++
		case Halt:
			return vars[1]
		}
	}
}

func main() {
	n := 0
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	code := []Op{{Push, 0}, {Store, 0}, {Push, 0}, {Store, 1}, {Load, 0}, {Push, n}, {Lt, 0}, {Jz, 17},
		{Load, 1}, {Load, 0}, {Add, 0}, {Store, 1}, {Load, 0}, {Push, 1}, {Add, 0}, {Store, 0}, {Jmp, 4}, {Halt, 0}}
	fmt.Println(run(code))
}
GO

cat >"$tmp/vm.py" <<'PY'
import sys

PUSH, ADD, LT, JZ, JMP, LOAD, STORE, HALT = range(8)


def run(code):
    stack = []
    vars_ = [0, 0, 0, 0]
    pc = 0
    while True:
        k, v = code[pc]
        if k == PUSH:
            stack.append(v); pc += 1
        elif k == ADD:
            b = stack.pop(); a = stack.pop(); stack.append(a + b); pc += 1
        elif k == LT:
            b = stack.pop(); a = stack.pop(); stack.append(1 if a < b else 0); pc += 1
        elif k == JZ:
            pc = v if stack.pop() == 0 else pc + 1
        elif k == JMP:
            pc = v
        elif k == LOAD:
            stack.append(vars_[v]); pc += 1
        elif k == STORE:
            vars_[v] = stack.pop(); pc += 1
        else:
            return vars_[1]


n = int(sys.argv[1]) if len(sys.argv) > 1 else 0
code = [(PUSH, 0), (STORE, 0), (PUSH, 0), (STORE, 1), (LOAD, 0), (PUSH, n), (LT, 0), (JZ, 17),
        (LOAD, 1), (LOAD, 0), (ADD, 0), (STORE, 1), (LOAD, 0), (PUSH, 1), (ADD, 0), (STORE, 0), (JMP, 4), (HALT, 0)]
print(run(code))
PY

"$EXE" build "$tmp/vm.zyl" -o "$tmp/vm" >/dev/null
ZYL_OPT_OFF=rawread "$EXE" build "$tmp/vm.zyl" -o "$tmp/vm_off" >/dev/null
gcc -O2 -o "$tmp/vm_c" "$tmp/vm.c"
(cd "$tmp" && go build -o vm_go vm.go)

. "$ROOT/bench/measure.sh"

peers stackvm "$tmp/vm" "$tmp/vm_c" "$tmp/vm_go" "$tmp/vm.py" "$N" || exit 1
echo "stack machine, $N rounds: $(cat "$tmp/zyl.out")"
echo "$peers_table"
best3 off "$tmp/vm_off" "$N"
cmp -s "$tmp/zyl.out" "$tmp/off.out" || { echo "stackvm: rawread off prints other output"; exit 1; }
printf '  %-8s %8.3f %10d  (ZYL_OPT_OFF=rawread)\n' "zyl off" "$best_s" "$best_kb"

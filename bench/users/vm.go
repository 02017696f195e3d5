// A stack-machine bytecode VM (twin of vm.zyl).
package main

import (
	"fmt"
	"strconv"
	"strings"
)

const (
	Push = iota
	Load
	Store
	Add
	Sub
	Mul
	Div
	Mod
	Lt
	Gt
	Eq
	Jz
	Jmp
	Dup
	Swap
	Drop
	Call
	Ret
	Get
	Put
	Print
	Halt
)

var names = map[string]int{"push": Push, "load": Load, "store": Store, "add": Add, "sub": Sub, "mul": Mul, "div": Div, "mod": Mod, "lt": Lt, "gt": Gt, "eq": Eq, "jz": Jz, "jmp": Jmp, "dup": Dup, "swap": Swap, "drop": Drop, "call": Call, "ret": Ret, "get": Get, "put": Put, "print": Print, "halt": Halt}

type Ins struct {
	op  int
	arg int
}

type AsmError struct {
	line int
	text string
}

func assemble(text string) ([]Ins, *AsmError) {
	lines := strings.Split(text, "\n")
	if len(lines) > 0 && lines[len(lines)-1] == "" {
		lines = lines[:len(lines)-1]
	}
	labels := map[string]int{}
	at := 0
	for _, line := range lines {
		t := strings.TrimSpace(line)
		if t == "" || strings.HasPrefix(t, "#") {
			continue
		}
		if strings.HasSuffix(t, ":") {
			labels[t[:len(t)-1]] = at
		} else {
			at++
		}
	}
	vars := map[string]int{}
	code := []Ins{}
	for n, line := range lines {
		t := strings.TrimSpace(line)
		if t == "" || strings.HasPrefix(t, "#") || strings.HasSuffix(t, ":") {
			continue
		}
		parts := strings.Fields(t)
		op, ok := names[parts[0]]
		if !ok {
			return nil, &AsmError{n + 1, "unknown op " + parts[0]}
		}
		arg := 0
		if len(parts) > 1 {
			a := parts[1]
			if v, err := strconv.Atoi(a); err == nil {
				arg = v
			} else if op == Jz || op == Jmp || op == Call {
				l, ok := labels[a]
				if !ok {
					return nil, &AsmError{n + 1, "no label " + a}
				}
				arg = l
			} else {
				if _, ok := vars[a]; !ok {
					vars[a] = len(vars)
				}
				arg = vars[a]
			}
		}
		code = append(code, Ins{op, arg})
	}
	return code, nil
}

type Vm struct {
	stack  []int
	frames []int
	vars   []int
	mem    []int
	out    []string
	steps  int
}

func (vm *Vm) pop() int {
	v := vm.stack[len(vm.stack)-1]
	vm.stack = vm.stack[:len(vm.stack)-1]
	return v
}

func b2i(b bool) int {
	if b {
		return 1
	}
	return 0
}

func run(code []Ins, vm *Vm) {
	pc := 0
	for {
		ins := code[pc]
		pc++
		vm.steps++
		switch ins.op {
		case Push:
			vm.stack = append(vm.stack, ins.arg)
		case Load:
			vm.stack = append(vm.stack, vm.vars[ins.arg])
		case Store:
			vm.vars[ins.arg] = vm.pop()
		case Add:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, a+b)
		case Sub:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, a-b)
		case Mul:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, a*b)
		case Div:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, a/b)
		case Mod:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, a%b)
		case Lt:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, b2i(a < b))
		case Gt:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, b2i(a > b))
		case Eq:
			b := vm.pop()
			a := vm.pop()
			vm.stack = append(vm.stack, b2i(a == b))
		case Jz:
			if vm.pop() == 0 {
				pc = ins.arg
			}
		case Jmp:
			pc = ins.arg
		case Dup:
			vm.stack = append(vm.stack, vm.stack[len(vm.stack)-1])
		case Swap:
			n := len(vm.stack)
			vm.stack[n-1], vm.stack[n-2] = vm.stack[n-2], vm.stack[n-1]
		case Drop:
			vm.pop()
		case Call:
			vm.frames = append(vm.frames, pc)
			pc = ins.arg
		case Ret:
			pc = vm.frames[len(vm.frames)-1]
			vm.frames = vm.frames[:len(vm.frames)-1]
		case Get:
			i := vm.pop()
			vm.stack = append(vm.stack, vm.mem[i])
		case Put:
			i := vm.pop()
			vm.mem[i] = vm.pop()
		case Print:
			vm.out = append(vm.out, strconv.Itoa(vm.pop()))
		case Halt:
			return
		}
	}
}

func collatz(limit int) string {
	return `    push 1
    store n
loop:
    load n
    push ` + strconv.Itoa(limit) + `
    lt
    jz done
    load n
    store x
    push 0
    store steps
inner:
    load x
    push 1
    gt
    jz next
    load x
    push 2
    mod
    jz even
    load x
    push 3
    mul
    push 1
    add
    store x
    jmp count
even:
    load x
    push 2
    div
    store x
count:
    load steps
    push 1
    add
    store steps
    jmp inner
next:
    load total
    load steps
    add
    store total
    load steps
    load best
    gt
    jz skip
    load steps
    store best
    load n
    store bestn
skip:
    load n
    push 1
    add
    store n
    jmp loop
done:
    load total
    print
    load best
    print
    load bestn
    print
    halt` + "\n"
}

func fib(n int) string {
	return `    push ` + strconv.Itoa(n) + `
    call fib
    print
    halt
# n on the stack, fib(n) left in its place
fib:
    dup
    push 2
    lt
    jz rec
    ret
rec:
    dup
    push 1
    sub
    call fib
    swap
    push 2
    sub
    call fib
    add
    ret` + "\n"
}

func sieve(n int) string {
	return `    push 2
    store i
outer:
    load i
    load i
    mul
    push ` + strconv.Itoa(n) + `
    lt
    jz count
    load i
    get
    jz mark
    jmp nexti
mark:
    load i
    load i
    mul
    store j
markloop:
    load j
    push ` + strconv.Itoa(n) + `
    lt
    jz nexti
    push 1
    load j
    put
    load j
    load i
    add
    store j
    jmp markloop
nexti:
    load i
    push 1
    add
    store i
    jmp outer
count:
    push 2
    store k
cloop:
    load k
    push ` + strconv.Itoa(n) + `
    lt
    jz end
    load k
    get
    jz prime
    jmp cnext
prime:
    load found
    push 1
    add
    store found
    load k
    store last
cnext:
    load k
    push 1
    add
    store k
    jmp cloop
end:
    load found
    print
    load last
    print
    halt` + "\n"
}

func main() {
	type prog struct{ name, text string }
	programs := []prog{{"collatz", collatz(100000)}, {"fib", fib(27)}, {"sieve", sieve(2000000)}}
	for _, p := range programs {
		code, err := assemble(p.text)
		if err != nil {
			fmt.Println(err.text)
			return
		}
		vm := &Vm{vars: make([]int, 16), mem: make([]int, 2000000)}
		run(code, vm)
		fmt.Printf("%s: %d instructions, ran %d: %s\n", p.name, len(code), vm.steps, strings.Join(vm.out, " "))
	}
	_, err := assemble("    push 1\n    jump end\n")
	if err != nil {
		fmt.Printf("line %d: %s\n", err.line, err.text)
	}
}

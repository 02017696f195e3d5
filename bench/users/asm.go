package main

import (
	"fmt"
	"strconv"
	"strings"
)

type Reloc struct {
	at   int
	name string
	line int
}

type Object struct {
	name        string
	code        []int
	globals     map[string]int
	globalOrder []string
	locals      map[string]int
	relocs      []Reloc
	errors      []string
}

func opcodes() map[string]int {
	m := map[string]int{}
	names := []string{"push", "ld", "st", "enter", "add", "sub", "mul", "div", "mod", "jmp", "jz", "jnz", "call", "ret", "halt", "dup", "drop"}
	for i, n := range names {
		m[n] = i
	}
	return m
}

func takesOperand(op int) bool {
	return op <= 3 || (op >= 9 && op <= 12)
}

func genFunction(out *[]string, g int, name, callee string, shape int) {
	o := *out
	o = append(o, name+":")
	o = append(o, "    enter 2            ; n in slot 0, acc in slot 1")
	o = append(o, fmt.Sprintf("    push %d", g%977))
	o = append(o, "    st 1", ".top:", "    ld 0", "    jz .done", "    ld 1")
	o = append(o, fmt.Sprintf("    push %d", 31+shape))
	o = append(o, "    mul", "    ld 0", "    add", "    push 1000003", "    mod", "    st 1")
	if callee != "" {
		o = append(o, "    ld 0")
		o = append(o, fmt.Sprintf("    push %d", 3+shape))
		o = append(o, "    mod", "    jnz .skip", "    ld 0", "    push 4", "    div")
		o = append(o, "    call "+callee)
		o = append(o, "\tld 1", "    add", "    push 1000003", "    mod", "    st 1", ".skip:")
	}
	o = append(o, "    ld 0", "    push 1", "    sub", "    st 0", "    jmp .top", ".done:", "    ld 1", "    ret", "")
	*out = o
}

func genSource(modules, per int) string {
	out := []string{}
	for m := 0; m < modules; m++ {
		out = append(out, fmt.Sprintf("; module %d", m))
		out = append(out, fmt.Sprintf(".module m%d", m))
		for k := 0; k < per; k++ {
			g := m*per + k
			shape := (g * 7) % 5
			if k == per-1 {
				out = append(out, "mix:", "    enter 2", "    ld 0", "    push 7", "    mul")
				out = append(out, fmt.Sprintf("    push %d", m+1))
				out = append(out, "    add", "    ret")
			}
			if g > 0 && shape != 0 {
				callee := "mix"
				if shape != 1 {
					callee = fmt.Sprintf("f%d", (g*31)%g)
				}
				genFunction(&out, g, fmt.Sprintf("f%d", g), callee, shape)
			} else {
				genFunction(&out, g, fmt.Sprintf("f%d", g), "", shape)
			}
			out = append(out, fmt.Sprintf(".global f%d", g))
		}
	}
	out = append(out, ".module broken", "f3:", "    call nowhere", "    frob 2", "    jmp .missing", "    ret", ".global f3")
	return strings.Join(out, "\n")
}

func newObject(name string) *Object {
	return &Object{name: name, globals: map[string]int{}, locals: map[string]int{}}
}

func finish(obj *Object, fixups *[]Reloc, labels map[string]int) {
	for _, f := range *fixups {
		if at, ok := labels[f.name]; ok {
			obj.code[f.at] = at
		} else {
			obj.errors = append(obj.errors, fmt.Sprintf("%s:%d: no label %s", obj.name, f.line, f.name))
		}
	}
	*fixups = (*fixups)[:0]
}

func assemble(text string, ops map[string]int) []*Object {
	objs := []*Object{}
	obj := newObject("")
	labels := map[string]int{}
	fixups := []Reloc{}
	scope := ""
	for i, raw := range strings.Split(text, "\n") {
		line := raw
		if c := strings.Index(line, ";"); c >= 0 {
			line = line[:c]
		}
		ws := strings.Fields(line)
		if len(ws) == 0 {
			continue
		}
		head := ws[0]
		if head == ".module" {
			if obj.name != "" {
				finish(obj, &fixups, labels)
				objs = append(objs, obj)
			}
			obj = newObject(ws[1])
			labels = map[string]int{}
			continue
		}
		if head == ".global" {
			if at, ok := obj.locals[ws[1]]; ok {
				if _, had := obj.globals[ws[1]]; !had {
					obj.globalOrder = append(obj.globalOrder, ws[1])
				}
				obj.globals[ws[1]] = at
			} else {
				obj.errors = append(obj.errors, fmt.Sprintf("%s:%d: .global of undefined %s", obj.name, i+1, ws[1]))
			}
			continue
		}
		if strings.HasSuffix(head, ":") {
			name := head[:len(head)-1]
			if strings.HasPrefix(name, ".") {
				labels[scope+name] = len(obj.code)
			} else {
				scope = name
				obj.locals[name] = len(obj.code)
			}
			continue
		}
		op, ok := ops[head]
		if !ok {
			obj.errors = append(obj.errors, fmt.Sprintf("%s:%d: unknown instruction %s", obj.name, i+1, head))
			continue
		}
		obj.code = append(obj.code, op)
		if takesOperand(op) {
			arg := ws[1]
			if op == 12 {
				obj.relocs = append(obj.relocs, Reloc{len(obj.code), arg, i + 1})
				obj.code = append(obj.code, 0)
			} else if strings.HasPrefix(arg, ".") {
				fixups = append(fixups, Reloc{len(obj.code), scope + arg, i + 1})
				obj.code = append(obj.code, 0)
			} else {
				n, err := strconv.Atoi(arg)
				if err != nil {
					n = 0
				}
				obj.code = append(obj.code, n)
			}
		}
	}
	finish(obj, &fixups, labels)
	objs = append(objs, obj)
	return objs
}

type Image struct {
	code    []int
	symbols map[string]int
	errors  []string
}

func link(objs []*Object) Image {
	symbols := map[string]int{}
	bases := []int{}
	errors := []string{}
	size := 0
	for _, obj := range objs {
		bases = append(bases, size)
		errors = append(errors, obj.errors...)
		for _, name := range obj.globalOrder {
			if _, ok := symbols[name]; ok {
				errors = append(errors, fmt.Sprintf("%s: %s defined twice", obj.name, name))
			} else {
				symbols[name] = size + obj.globals[name]
			}
		}
		size += len(obj.code)
	}
	code := []int{}
	for i, obj := range objs {
		base := bases[i]
		start := len(code)
		code = append(code, obj.code...)
		for pc := 0; pc < len(obj.code); {
			op := obj.code[pc]
			if op >= 9 && op <= 11 {
				code[start+pc+1] += base
			}
			if takesOperand(op) {
				pc += 2
			} else {
				pc++
			}
		}
		for _, r := range obj.relocs {
			if at, ok := obj.locals[r.name]; ok {
				code[start+r.at] = base + at
			} else if at, ok := symbols[r.name]; ok {
				code[start+r.at] = at
			} else {
				errors = append(errors, fmt.Sprintf("%s:%d: undefined %s", obj.name, r.line, r.name))
			}
		}
	}
	return Image{code, symbols, errors}
}

type Vm struct {
	code   []int
	stack  []int
	frames []int
	slots  []int
	steps  int
}

func (v *Vm) pop() int {
	x := v.stack[len(v.stack)-1]
	v.stack = v.stack[:len(v.stack)-1]
	return x
}

func (v *Vm) run(entry, arg int) int {
	v.stack = append(v.stack, arg)
	v.frames = append(v.frames, -1)
	pc := entry
	for {
		op := v.code[pc]
		v.steps++
		switch {
		case op == 0:
			v.stack = append(v.stack, v.code[pc+1])
			pc += 2
		case op == 1:
			v.stack = append(v.stack, v.slots[len(v.slots)-2+v.code[pc+1]])
			pc += 2
		case op == 2:
			x := v.pop()
			v.slots[len(v.slots)-2+v.code[pc+1]] = x
			pc += 2
		case op == 3:
			x := v.pop()
			v.slots = append(v.slots, x, 0)
			pc += 2
		case op >= 4 && op <= 8:
			b := v.pop()
			a := v.pop()
			var r int
			switch op {
			case 4:
				r = a + b
			case 5:
				r = a - b
			case 6:
				r = a * b
			case 7:
				r = a / b
			default:
				r = a % b
			}
			v.stack = append(v.stack, r)
			pc++
		case op == 9:
			pc = v.code[pc+1]
		case op == 10 || op == 11:
			x := v.pop()
			if (x == 0) == (op == 10) {
				pc = v.code[pc+1]
			} else {
				pc += 2
			}
		case op == 12:
			v.frames = append(v.frames, pc+2)
			pc = v.code[pc+1]
		case op == 13:
			back := v.frames[len(v.frames)-1]
			v.frames = v.frames[:len(v.frames)-1]
			v.slots = v.slots[:len(v.slots)-2]
			if back < 0 {
				return v.pop()
			}
			pc = back
		default:
			return v.pop()
		}
	}
}

func main() {
	ops := opcodes()
	text := genSource(150, 40)
	fmt.Printf("source: %d characters, %d lines\n", len(text), len(strings.Split(text, "\n")))
	objs := assemble(text, ops)
	fmt.Printf("objects: %d\n", len(objs))
	image := link(objs)
	for _, e := range image.errors {
		fmt.Printf("error: %s\n", e)
	}
	good := link(objs[:len(objs)-1])
	fmt.Printf("linked: %d words, %d symbols, %d errors\n", len(good.code), len(good.symbols), len(good.errors))
	sum := 0
	for _, w := range good.code {
		sum = (sum*131 + w) % 1000000007
	}
	fmt.Printf("image checksum %d\n", sum)
	vm := &Vm{code: good.code}
	total := 0
	for g := 0; g < len(good.symbols); g++ {
		entry := good.symbols[fmt.Sprintf("f%d", g)]
		r := vm.run(entry, 150+g%50)
		total = (total*7 + r) % 1000000007
		if g%1000 == 0 {
			fmt.Printf("f%d(..) = %d\n", g, r)
		}
	}
	fmt.Printf("results %d after %d steps, stack %d, slots %d\n", total, vm.steps, len(vm.stack), len(vm.slots))
}

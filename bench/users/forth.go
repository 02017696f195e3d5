package main

import (
	"errors"
	"fmt"
	"strconv"
	"strings"
)

const (
	Lit = iota
	Call
	Prim
	JumpIfZero
	Jump
	Do
	Loop
	Index
	Print
)

type Op struct {
	kind int
	n    int
	name string
}

type Forth struct {
	names map[string]int
	words [][]Op
	stack []int
	out   []string
	steps int
}

var prims = map[string]bool{"+": true, "-": true, "*": true, "/": true, "mod": true, "dup": true, "drop": true, "swap": true, "over": true, "rot": true, "=": true, "<": true, ">": true, "and": true, "or": true, "0=": true, "1+": true, "1-": true}

func newForth() *Forth { return &Forth{names: map[string]int{}} }

func (f *Forth) pop() (int, error) {
	if len(f.stack) == 0 {
		return 0, errors.New("stack underflow")
	}
	v := f.stack[len(f.stack)-1]
	f.stack = f.stack[:len(f.stack)-1]
	return v, nil
}

func (f *Forth) push(v int) { f.stack = append(f.stack, v) }

func flag(b bool) int {
	if b {
		return -1
	}
	return 0
}

func (f *Forth) prim(name string) error {
	switch name {
	case "dup":
		a, err := f.pop()
		if err != nil {
			return err
		}
		f.push(a)
		f.push(a)
	case "drop":
		_, err := f.pop()
		return err
	case "swap", "over":
		b, err := f.pop()
		if err != nil {
			return err
		}
		a, err := f.pop()
		if err != nil {
			return err
		}
		if name == "swap" {
			f.push(b)
			f.push(a)
		} else {
			f.push(a)
			f.push(b)
			f.push(a)
		}
	case "rot":
		c, err := f.pop()
		if err != nil {
			return err
		}
		b, err := f.pop()
		if err != nil {
			return err
		}
		a, err := f.pop()
		if err != nil {
			return err
		}
		f.push(b)
		f.push(c)
		f.push(a)
	case "0=", "1+", "1-":
		a, err := f.pop()
		if err != nil {
			return err
		}
		switch name {
		case "0=":
			f.push(flag(a == 0))
		case "1+":
			f.push(a + 1)
		default:
			f.push(a - 1)
		}
	default:
		b, err := f.pop()
		if err != nil {
			return err
		}
		a, err := f.pop()
		if err != nil {
			return err
		}
		v, err := binary(name, a, b)
		if err != nil {
			return err
		}
		f.push(v)
	}
	return nil
}

func binary(name string, a, b int) (int, error) {
	switch name {
	case "+":
		return a + b, nil
	case "-":
		return a - b, nil
	case "*":
		return a * b, nil
	case "/", "mod":
		if b == 0 {
			return 0, errors.New("division by zero")
		}
		if name == "/" {
			return a / b, nil
		}
		return a % b, nil
	case "=":
		return flag(a == b), nil
	case "<":
		return flag(a < b), nil
	case ">":
		return flag(a > b), nil
	case "and":
		return a & b, nil
	case "or":
		return a | b, nil
	}
	return 0, errors.New("unknown primitive " + name)
}

type loopFrame struct{ i, limit int }

func (f *Forth) run(word int) error {
	code := f.words[word]
	loops := []loopFrame{}
	pc := 0
	for pc < len(code) {
		f.steps++
		op := code[pc]
		switch op.kind {
		case Lit:
			f.push(op.n)
		case Call:
			if err := f.run(op.n); err != nil {
				return err
			}
		case Prim:
			if err := f.prim(op.name); err != nil {
				return err
			}
		case JumpIfZero:
			v, err := f.pop()
			if err != nil {
				return err
			}
			if v == 0 {
				pc = op.n
				continue
			}
		case Jump:
			pc = op.n
			continue
		case Do:
			start, err := f.pop()
			if err != nil {
				return err
			}
			limit, err := f.pop()
			if err != nil {
				return err
			}
			loops = append(loops, loopFrame{start, limit})
			if start >= limit {
				return fmt.Errorf("empty DO range %d %d", start, limit)
			}
		case Loop:
			if len(loops) == 0 {
				return errors.New("LOOP without DO")
			}
			l := loops[len(loops)-1]
			loops = loops[:len(loops)-1]
			if l.i+1 < l.limit {
				loops = append(loops, loopFrame{l.i + 1, l.limit})
				pc = op.n
				continue
			}
		case Index:
			if len(loops) == 0 {
				return errors.New("I outside a loop")
			}
			f.push(loops[len(loops)-1].i)
		case Print:
			v, err := f.pop()
			if err != nil {
				return err
			}
			f.out = append(f.out, strconv.Itoa(v))
		}
		pc++
	}
	return nil
}

func (f *Forth) compile(toks []string, at int) ([]Op, error) {
	code := []Op{}
	marks := []int{}
	popMark := func() (int, bool) {
		if len(marks) == 0 {
			return 0, false
		}
		m := marks[len(marks)-1]
		marks = marks[:len(marks)-1]
		return m, true
	}
	for at < len(toks) {
		t := toks[at]
		at++
		if t == ";" {
			return code, nil
		}
		if t == "if" {
			marks = append(marks, len(code))
			code = append(code, Op{kind: JumpIfZero, n: -1})
		} else if t == "else" {
			m, ok := popMark()
			if !ok {
				return nil, errors.New("ELSE without IF")
			}
			marks = append(marks, len(code))
			code = append(code, Op{kind: Jump, n: -1})
			code[m] = Op{kind: JumpIfZero, n: len(code)}
		} else if t == "then" {
			m, ok := popMark()
			if !ok {
				return nil, errors.New("THEN without IF")
			}
			if code[m].kind == Jump && code[m].n == -1 {
				code[m] = Op{kind: Jump, n: len(code)}
			} else {
				code[m] = Op{kind: JumpIfZero, n: len(code)}
			}
		} else if t == "begin" || t == "do" {
			if t == "do" {
				code = append(code, Op{kind: Do})
			}
			marks = append(marks, len(code))
		} else if t == "until" {
			m, ok := popMark()
			if !ok {
				return nil, errors.New("UNTIL without BEGIN")
			}
			code = append(code, Op{kind: JumpIfZero, n: m})
		} else if t == "loop" {
			m, ok := popMark()
			if !ok {
				return nil, errors.New("LOOP without DO")
			}
			code = append(code, Op{kind: Loop, n: m})
		} else if t == "i" {
			code = append(code, Op{kind: Index})
		} else if t == "." {
			code = append(code, Op{kind: Print})
		} else if n, err := strconv.Atoi(t); err == nil {
			code = append(code, Op{kind: Lit, n: n})
		} else if prims[t] {
			code = append(code, Op{kind: Prim, name: t})
		} else if w, ok := f.names[t]; ok {
			code = append(code, Op{kind: Call, n: w})
		} else {
			return nil, errors.New("unknown word " + t)
		}
	}
	return nil, errors.New("missing ;")
}

func (f *Forth) eval(source string) error {
	toks := strings.Fields(source)
	for i := range toks {
		toks[i] = strings.ToLower(toks[i])
	}
	at := 0
	for at < len(toks) {
		if toks[at] == ":" {
			name := toks[at+1]
			end := at + 2
			for end < len(toks) && toks[end] != ";" {
				end++
			}
			slot := len(f.words)
			f.names[name] = slot
			f.words = append(f.words, nil)
			code, err := f.compile(toks, at+2)
			if err != nil {
				return err
			}
			f.words[slot] = code
			at = end + 1
		} else {
			end := at
			for end < len(toks) && toks[end] != ":" {
				end++
			}
			slot := len(f.words)
			part := append(append([]string{}, toks[at:end]...), ";")
			code, err := f.compile(part, 0)
			if err != nil {
				return err
			}
			f.words = append(f.words, code)
			if err := f.run(slot); err != nil {
				return err
			}
			at = end
		}
	}
	return nil
}

const source = `
    : square dup * ;
    : gcd begin swap over mod dup 0= until drop ;
    : prime? dup 2 < if drop 0 else
        2 begin over over square < if drop drop -1 1 else over over mod 0= if drop drop 0 1 else 1+ 0 then then until then ;
    : count-primes 0 swap 2 do i prime? if 1+ then loop ;
    : collatz 0 swap begin dup 1 = if -1 else dup 2 mod if 3 * 1+ else 2 / then swap 1+ swap 0 then until drop ;
    : collatz-sum 0 swap 1 do i collatz + loop ;
    : gcd-sum 0 swap 1 do i 7919 * 1000 mod 1+ i gcd + loop ;
    : fib 0 1 rot 0 do swap over + loop drop ;
    30000 count-primes .
    20000 collatz-sum .
    30000 gcd-sum .
    40 fib .
    100 square 12 gcd .
`

func quoted(xs []string) string {
	q := []string{}
	for _, x := range xs {
		q = append(q, strconv.Quote(x))
	}
	return "[" + strings.Join(q, ", ") + "]"
}

func main() {
	f := newForth()
	if err := f.eval(source); err != nil {
		fmt.Printf("error: %s\n", err)
		return
	}
	fmt.Println(strings.Join(f.out, " "))
	fmt.Printf("%d words compiled, %d steps, stack depth %d\n", len(f.words), f.steps, len(f.stack))
	for _, bad := range []string{"1 2 + frob", "+", "5 0 /", ": half 2 / ; 9 half . half"} {
		g := newForth()
		if err := g.eval(bad); err != nil {
			fmt.Printf("%s: %s (printed %s)\n", bad, err, quoted(g.out))
			continue
		}
		fmt.Printf("%s: ok %s\n", bad, quoted(g.out))
	}
}

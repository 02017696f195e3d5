package main

import (
	"fmt"
	"strconv"
	"strings"
)

const (
	Num = iota
	Word
	Quote
)

type Term struct {
	kind int
	n    int
	name string
	body []Term
}

type Machine struct {
	defs  map[string][]Term
	stack []Term
	out   []string
	steps int
}

func parse(words []string, at *int) []Term {
	body := []Term{}
	for *at < len(words) {
		w := words[*at]
		*at++
		if w == "[" {
			body = append(body, Term{kind: Quote, body: parse(words, at)})
		} else if w == "]" {
			return body
		} else if n, err := strconv.Atoi(w); err == nil {
			body = append(body, Term{kind: Num, n: n})
		} else {
			body = append(body, Term{kind: Word, name: w})
		}
	}
	return body
}

func show(t Term) string {
	switch t.kind {
	case Num:
		return strconv.Itoa(t.n)
	case Word:
		return t.name
	}
	parts := make([]string, len(t.body))
	for i, x := range t.body {
		parts[i] = show(x)
	}
	return "[" + strings.Join(parts, " ") + "]"
}

func (m *Machine) pop() Term {
	if len(m.stack) == 0 {
		return Term{kind: Num}
	}
	t := m.stack[len(m.stack)-1]
	m.stack = m.stack[:len(m.stack)-1]
	return t
}

func (m *Machine) int() int {
	t := m.pop()
	if t.kind == Num {
		return t.n
	}
	return 0
}

func (m *Machine) quote() []Term {
	t := m.pop()
	if t.kind == Quote {
		return t.body
	}
	return []Term{t}
}

func (m *Machine) flag(b bool) {
	n := 0
	if b {
		n = 1
	}
	m.stack = append(m.stack, Term{kind: Num, n: n})
}

func (m *Machine) push(t Term) { m.stack = append(m.stack, t) }

func (m *Machine) run(body []Term) {
	for _, t := range body {
		m.steps++
		if t.kind == Word {
			m.word(t.name)
		} else {
			m.push(t)
		}
	}
}

func (m *Machine) word(w string) {
	switch w {
	case "dup":
		m.push(m.stack[len(m.stack)-1])
	case "drop":
		m.pop()
	case "swap":
		b := m.pop()
		a := m.pop()
		m.push(b)
		m.push(a)
	case "over":
		m.push(m.stack[len(m.stack)-2])
	case "rot":
		c := m.pop()
		b := m.pop()
		a := m.pop()
		m.push(b)
		m.push(c)
		m.push(a)
	case "+", "-", "*", "/", "%", "<", ">", "=":
		b := m.int()
		a := m.int()
		switch w {
		case "+":
			m.push(Term{kind: Num, n: a + b})
		case "-":
			m.push(Term{kind: Num, n: a - b})
		case "*":
			m.push(Term{kind: Num, n: a * b})
		case "/":
			m.push(Term{kind: Num, n: a / b})
		case "%":
			m.push(Term{kind: Num, n: a % b})
		case "<":
			m.flag(a < b)
		case ">":
			m.flag(a > b)
		default:
			m.flag(a == b)
		}
	case "not":
		m.flag(m.int() == 0)
	case "i":
		m.run(m.quote())
	case "dip":
		q := m.quote()
		x := m.pop()
		m.run(q)
		m.push(x)
	case "if":
		e := m.quote()
		t := m.quote()
		if m.int() != 0 {
			m.run(t)
		} else {
			m.run(e)
		}
	case "times":
		q := m.quote()
		n := m.int()
		for k := 0; k < n; k++ {
			m.run(q)
		}
	case "while":
		body := m.quote()
		cond := m.quote()
		for {
			m.run(cond)
			if m.int() == 0 {
				break
			}
			m.run(body)
		}
	case "map", "filter", "split":
		q := m.quote()
		xs := m.quote()
		yes := []Term{}
		no := []Term{}
		for _, x := range xs {
			m.push(x)
			m.run(q)
			if w == "map" {
				yes = append(yes, m.pop())
			} else if m.int() != 0 {
				yes = append(yes, x)
			} else {
				no = append(no, x)
			}
		}
		m.push(Term{kind: Quote, body: yes})
		if w == "split" {
			m.push(Term{kind: Quote, body: no})
		}
	case "fold":
		q := m.quote()
		init := m.pop()
		xs := m.quote()
		m.push(init)
		for _, x := range xs {
			m.push(x)
			m.run(q)
		}
	case "range":
		n := m.int()
		xs := []Term{}
		for k := 0; k < n; k++ {
			xs = append(xs, Term{kind: Num, n: k})
		}
		m.push(Term{kind: Quote, body: xs})
	case "size":
		m.push(Term{kind: Num, n: len(m.quote())})
	case "cons":
		xs := m.quote()
		x := m.pop()
		m.push(Term{kind: Quote, body: append([]Term{x}, xs...)})
	case "uncons":
		xs := m.quote()
		m.push(xs[0])
		m.push(Term{kind: Quote, body: append([]Term(nil), xs[1:]...)})
	case "concat":
		ys := m.quote()
		xs := m.quote()
		m.push(Term{kind: Quote, body: append(append([]Term(nil), xs...), ys...)})
	case "print":
		m.out = append(m.out, show(m.pop()))
	default:
		if body, ok := m.defs[w]; ok {
			m.run(body)
		} else {
			m.out = append(m.out, "unknown word "+w)
		}
	}
}

func load(text string, m *Machine) []Term {
	words := strings.Fields(text)
	main := []string{}
	i := 0
	for i < len(words) {
		if words[i] == "DEFINE" {
			name := words[i+1]
			j := i + 3
			def := []string{}
			for words[j] != "." {
				def = append(def, words[j])
				j++
			}
			at := 0
			m.defs[name] = parse(def, &at)
			i = j + 1
		} else {
			main = append(main, words[i])
			i++
		}
	}
	at := 0
	return parse(main, &at)
}

const source = `
DEFINE fib == dup 2 < [ ] [ dup 1 - fib swap 2 - fib + ] if .
DEFINE qsort == dup size 2 < [ ] [ uncons over [ < ] cons split qsort swap qsort rot [ ] cons concat swap concat ] if .
DEFINE gcd == [ dup 0 > ] [ swap over % ] while drop .
DEFINE clen == 0 swap [ dup 1 > ] [ dup 2 % [ 3 * 1 + ] [ 2 / ] if swap 1 + swap ] while drop .
DEFINE sum == 0 [ + ] fold .
DEFINE square == dup * .
DEFINE noise == [ 7919 * 1 + 10007 % ] map .
DEFINE sorted? == 1 swap uncons swap [ over over > [ rot drop 0 rot rot ] [ ] if swap drop ] fold drop .
25 fib print
[ 1 2 3 4 5 ] [ square ] map print
20000 range noise qsort dup size print dup sorted? print dup [ 100 < ] filter print sum print
30000 range [ 1 + clen ] map dup sum print [ 150 > ] filter size print
3000 range [ 1 + 360 gcd ] map sum print
0 200000 [ 1 + dup 3 % 0 = [ 5 + ] [ ] if ] times print
[ 5 9 ] uncons concat [ 1 ] cons print
`

func main() {
	m := &Machine{defs: map[string][]Term{}}
	prog := load(source, m)
	m.run(prog)
	for _, line := range m.out {
		fmt.Println(line)
	}
	fmt.Printf("steps %d, left on the stack %d\n", m.steps, len(m.stack))
}

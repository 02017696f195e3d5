package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const (
	Var = iota
	Lam
	App
)

type Term struct {
	kind int
	i    int
	f, a *Term
}

func V(i int) *Term        { return &Term{kind: Var, i: i} }
func L(b *Term) *Term      { return &Term{kind: Lam, f: b} }
func A(f, a *Term) *Term   { return &Term{kind: App, f: f, a: a} }

type ParseError struct {
	at   int
	what string
}

type Parser struct {
	text string
	at   int
}

func (p *Parser) skip() {
	for p.at < len(p.text) && p.text[p.at] == ' ' {
		p.at++
	}
}
func (p *Parser) peek() byte {
	p.skip()
	if p.at < len(p.text) {
		return p.text[p.at]
	}
	return ' '
}
func alnum(c byte) bool {
	return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9'
}
func (p *Parser) name() (string, *ParseError) {
	p.skip()
	start := p.at
	for p.at < len(p.text) && alnum(p.text[p.at]) {
		p.at++
	}
	if start == p.at {
		return "", &ParseError{start, "a name"}
	}
	return p.text[start:p.at], nil
}
func (p *Parser) expect(c byte) *ParseError {
	if p.peek() != c {
		return &ParseError{p.at, fmt.Sprintf("`%c`", c)}
	}
	p.at++
	return nil
}
func (p *Parser) term(scope []string) (*Term, *ParseError) {
	if p.peek() == '\\' {
		p.at++
		x, e := p.name()
		if e != nil {
			return nil, e
		}
		if e := p.expect('.'); e != nil {
			return nil, e
		}
		inner := append(append([]string{}, scope...), x)
		b, e := p.term(inner)
		if e != nil {
			return nil, e
		}
		return L(b), nil
	}
	t, e := p.atom(scope)
	if e != nil {
		return nil, e
	}
	for {
		p.skip()
		if p.at >= len(p.text) {
			break
		}
		c := p.text[p.at]
		if c == ')' {
			break
		}
		if c == '\\' {
			r, e := p.term(scope)
			if e != nil {
				return nil, e
			}
			t = A(t, r)
			break
		}
		r, e := p.atom(scope)
		if e != nil {
			return nil, e
		}
		t = A(t, r)
	}
	return t, nil
}
func (p *Parser) atom(scope []string) (*Term, *ParseError) {
	if p.peek() == '(' {
		p.at++
		t, e := p.term(scope)
		if e != nil {
			return nil, e
		}
		if e := p.expect(')'); e != nil {
			return nil, e
		}
		return t, nil
	}
	at := p.at
	x, e := p.name()
	if e != nil {
		return nil, e
	}
	for i := len(scope) - 1; i >= 0; i-- {
		if scope[i] == x {
			return V(len(scope) - 1 - i), nil
		}
	}
	return nil, &ParseError{at, fmt.Sprintf("a bound name, not `%s`", x)}
}

type Def struct{ name, body string }

func parse(text string, defs []Def) (*Term, *ParseError) {
	s := text
	names := append([]Def{}, defs...)
	sort.SliceStable(names, func(a, b int) bool { return len(names[a].name) > len(names[b].name) })
	again := true
	for again {
		again = false
		for _, d := range names {
			if strings.Contains(s, d.name) {
				s = strings.ReplaceAll(s, d.name, "("+d.body+")")
				again = true
			}
		}
	}
	p := &Parser{s, 0}
	t, e := p.term(nil)
	if e != nil {
		return nil, e
	}
	if p.at < len(p.text) {
		return nil, &ParseError{p.at, "the end"}
	}
	return t, nil
}

func shift(t *Term, by, cutoff int) *Term {
	switch t.kind {
	case Var:
		if t.i >= cutoff {
			return V(t.i + by)
		}
		return t
	case Lam:
		return L(shift(t.f, by, cutoff+1))
	}
	return A(shift(t.f, by, cutoff), shift(t.a, by, cutoff))
}

func subst(t *Term, j int, s *Term) *Term {
	switch t.kind {
	case Var:
		if t.i == j {
			return shift(s, j, 0)
		}
		if t.i > j {
			return V(t.i - 1)
		}
		return t
	case Lam:
		return L(subst(t.f, j+1, s))
	}
	return A(subst(t.f, j, s), subst(t.a, j, s))
}

func step(t *Term) *Term {
	switch t.kind {
	case App:
		if t.f.kind == Lam {
			return subst(t.f.f, 0, t.a)
		}
		if g := step(t.f); g != nil {
			return A(g, t.a)
		}
		if b := step(t.a); b != nil {
			return A(t.f, b)
		}
		return nil
	case Lam:
		if b := step(t.f); b != nil {
			return L(b)
		}
	}
	return nil
}

const (
	Normal = iota
	OutOfSteps
	TooBig
)

type Outcome struct {
	kind, steps, size int
	t                 *Term
}

func size(t *Term) int {
	switch t.kind {
	case Var:
		return 1
	case Lam:
		return 1 + size(t.f)
	}
	return 1 + size(t.f) + size(t.a)
}

func normalize(t *Term, limit, maxSize int) Outcome {
	cur := t
	n := 0
	for n < limit {
		next := step(cur)
		if next == nil {
			return Outcome{Normal, n, 0, cur}
		}
		cur = next
		n++
		if n%8 == 0 {
			if sz := size(cur); sz > maxSize {
				return Outcome{TooBig, n, sz, nil}
			}
		}
	}
	return Outcome{OutOfSteps, n, 0, nil}
}

func hash(t *Term) int {
	switch t.kind {
	case Var:
		return t.i*31 + 7
	case Lam:
		return (hash(t.f)*131 + 3) % 1000000007
	}
	return (hash(t.f)*1009 + hash(t.a)*17 + 5) % 1000000007
}

func names(depth int) string {
	letters := "xyzwuvabcdefghijklmnopqrst"
	if depth < len(letters) {
		return letters[depth : depth+1]
	}
	return fmt.Sprintf("x%d", depth)
}

func show(t *Term, depth int) string {
	switch t.kind {
	case Var:
		return names(depth - 1 - t.i)
	case Lam:
		return "\\" + names(depth) + ". " + show(t.f, depth+1)
	}
	left := show(t.f, depth)
	if t.f.kind == Lam {
		left = "(" + left + ")"
	}
	right := show(t.a, depth)
	if t.a.kind != Var {
		right = "(" + right + ")"
	}
	return left + " " + right
}

func churchValue(t *Term) int {
	if t.kind != Lam || t.f.kind != Lam {
		return -1
	}
	n := 0
	cur := t.f.f
	for {
		if cur.kind == App && cur.f.kind == Var && cur.f.i == 1 {
			n++
			cur = cur.a
		} else if cur.kind == Var && cur.i == 0 {
			return n
		} else {
			return -1
		}
	}
}

func church(n int) string {
	body := "x"
	for i := 0; i < n; i++ {
		body = "f (" + body + ")"
	}
	return "(\\f. \\x. " + body + ")"
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

func gen(rng *Rng, depth, bound int) *Term {
	r := rng.next(10)
	if depth == 0 || (r < 3 && bound > 0) {
		if bound == 0 {
			return L(V(0))
		}
		return V(rng.next(bound))
	}
	if r < 6 {
		return L(gen(rng, depth-1, bound+1))
	}
	f := gen(rng, depth-1, bound)
	a := gen(rng, depth-1, bound)
	return A(f, a)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	defs := []Def{
		{"ADD", "\\m. \\n. \\f. \\x. m f (n f x)"},
		{"MUL", "\\m. \\n. \\f. m (n f)"},
		{"POW", "\\b. \\e. e b"},
		{"PRED", "\\n. \\f. \\x. n (\\g. \\h. h (g f)) (\\u. x) (\\u. u)"},
		{"TRUE", "\\a. \\b. a"},
		{"FALSE", "\\a. \\b. b"},
		{"ISZ", "\\n. n (\\q. FALSE) TRUE"},
		{"YC", "\\g. (\\h. g (h h)) (\\h. g (h h))"},
		{"FACT", "YC (\\r. \\n. ISZ n ONE (MUL n (r (PRED n))))"},
		{"ONE", "\\f. \\x. f x"},
	}
	type C struct {
		text string
		want int
	}
	cases := []C{
		{"ADD " + church(7) + " " + church(12), 19},
		{"MUL " + church(6) + " " + church(7), 42},
		{"POW " + church(3) + " " + church(4), 81},
		{"POW " + church(2) + " " + church(7), 128},
		{"PRED " + church(40), 39},
		{"FACT " + church(5), 120},
		{"MUL (ADD " + church(3) + " " + church(5) + ") (PRED " + church(10) + ")", 72},
	}
	for _, c := range cases {
		t, e := parse(c.text, defs)
		if e != nil {
			fmt.Fprintln(w, e.what)
			return
		}
		o := normalize(t, 200000, 1000000)
		switch o.kind {
		case Normal:
			got := churchValue(o.t)
			fmt.Fprintf(w, "%4d chars -> %d in %d steps, expected %d: %v\n", len(c.text), got, o.steps, c.want, got == c.want)
		case OutOfSteps:
			fmt.Fprintf(w, "out of steps after %d\n", o.steps)
		case TooBig:
			fmt.Fprintf(w, "grew to %d after %d steps\n", o.size, o.steps)
		}
	}
	for _, text := range []string{"\\x. \\y. x y", "(\\x. x x) (\\y. y)", "\\f. (\\x. f (x x)) (\\x. f (x x))", "ISZ " + church(0), "ISZ ONE"} {
		t, _ := parse(text, defs)
		o := normalize(t, 50, 4000)
		switch o.kind {
		case Normal:
			fmt.Fprintf(w, "%s  =>  %s  (%d steps)\n", show(t, 0), show(o.t, 0), o.steps)
		case OutOfSteps:
			fmt.Fprintf(w, "%s  has no normal form within %d steps\n", show(t, 0), o.steps)
		case TooBig:
			fmt.Fprintf(w, "%s  grew to %d within %d steps\n", show(t, 0), o.size, o.steps)
		}
	}
	for _, bad := range []string{"\\x. y", "\\x x", "(\\x. x", "\\. x"} {
		if _, e := parse(bad, nil); e != nil {
			fmt.Fprintf(w, "%s: expected %s at %d\n", bad, e.what, e.at)
		}
	}
	rng := &Rng{77}
	normal, stuck, grew, totalSteps, digest := 0, 0, 0, 0, 0
	for k := 0; k < 6000; k++ {
		t := gen(rng, 9, 0)
		o := normalize(t, 400, 4000)
		switch o.kind {
		case Normal:
			normal++
			totalSteps += o.steps
			digest = (digest*7 + hash(o.t) + size(o.t)) % 1000000007
			if k%1000 == 0 {
				fmt.Fprintf(w, "term %d: size %d -> %d in %d steps\n", k, size(t), size(o.t), o.steps)
			}
		case OutOfSteps:
			stuck++
		case TooBig:
			grew++
		}
	}
	fmt.Fprintf(w, "generated: %d normal (%d steps), %d out of steps, %d too big, digest %d\n", normal, totalSteps, stuck, grew, digest)
}

package main

import (
	"fmt"
	"sort"
	"strconv"
)

const (
	TInt = iota
	TBool
	TArrow
	TProd
)

type Ty struct {
	kind int
	a, b *Ty
}

func eqTy(x, y *Ty) bool {
	if x.kind != y.kind {
		return false
	}
	if x.kind == TArrow || x.kind == TProd {
		return eqTy(x.a, y.a) && eqTy(x.b, y.b)
	}
	return true
}

var intTy = &Ty{kind: TInt}
var boolTy = &Ty{kind: TBool}

const (
	Var = iota
	Num
	Truth
	Lam
	App
	Add
	Less
	If
	Pair
	First
	Second
	Let
)

type Term struct {
	kind    int
	name    string
	n       int
	b       bool
	ty      *Ty
	x, y, z *Term
}

type Env struct {
	name string
	ty   *Ty
	rest *Env
}

type TypeError struct{ kind, detail string }

func showTy(t *Ty) string {
	switch t.kind {
	case TInt:
		return "int"
	case TBool:
		return "bool"
	case TArrow:
		left := showTy(t.a)
		if t.a.kind == TArrow {
			left = "(" + left + ")"
		}
		return left + " -> " + showTy(t.b)
	}
	return "(" + showTy(t.a) + ", " + showTy(t.b) + ")"
}

func show(t *Term) string {
	switch t.kind {
	case Var:
		return t.name
	case Num:
		return strconv.Itoa(t.n)
	case Truth:
		return strconv.FormatBool(t.b)
	case Lam:
		return "\\" + t.name + ":" + showTy(t.ty) + ". " + show(t.x)
	case App:
		return "(" + show(t.x) + " " + show(t.y) + ")"
	case Add:
		return "(" + show(t.x) + " + " + show(t.y) + ")"
	case Less:
		return "(" + show(t.x) + " < " + show(t.y) + ")"
	case If:
		return "(if " + show(t.x) + " then " + show(t.y) + " else " + show(t.z) + ")"
	case Pair:
		return "<" + show(t.x) + ", " + show(t.y) + ">"
	case First:
		return "fst " + show(t.x)
	case Second:
		return "snd " + show(t.x)
	}
	return "(let " + t.name + " = " + show(t.x) + " in " + show(t.y) + ")"
}

func lookup(env *Env, name string) *Ty {
	for at := env; at != nil; at = at.rest {
		if at.name == name {
			return at.ty
		}
	}
	return nil
}

func expect(found, wanted *Ty, what string) *TypeError {
	if !eqTy(found, wanted) {
		return &TypeError{"mismatch", what + ": expected " + showTy(wanted) + ", found " + showTy(found)}
	}
	return nil
}

func check(env *Env, t *Term) (*Ty, *TypeError) {
	switch t.kind {
	case Var:
		if ty := lookup(env, t.name); ty != nil {
			return ty, nil
		}
		return nil, &TypeError{"unbound", t.name}
	case Num:
		return intTy, nil
	case Truth:
		return boolTy, nil
	case Lam:
		body, err := check(&Env{t.name, t.ty, env}, t.x)
		if err != nil {
			return nil, err
		}
		return &Ty{kind: TArrow, a: t.ty, b: body}, nil
	case App:
		ft, err := check(env, t.x)
		if err != nil {
			return nil, err
		}
		at, err := check(env, t.y)
		if err != nil {
			return nil, err
		}
		if ft.kind != TArrow {
			return nil, &TypeError{"not a function", showTy(ft)}
		}
		if err := expect(at, ft.a, "argument"); err != nil {
			return nil, err
		}
		return ft.b, nil
	case Add, Less:
		op := "+"
		if t.kind == Less {
			op = "<"
		}
		a, err := check(env, t.x)
		if err != nil {
			return nil, err
		}
		if err := expect(a, intTy, "left of "+op); err != nil {
			return nil, err
		}
		b, err := check(env, t.y)
		if err != nil {
			return nil, err
		}
		if err := expect(b, intTy, "right of "+op); err != nil {
			return nil, err
		}
		if t.kind == Less {
			return boolTy, nil
		}
		return intTy, nil
	case If:
		c, err := check(env, t.x)
		if err != nil {
			return nil, err
		}
		if err := expect(c, boolTy, "condition"); err != nil {
			return nil, err
		}
		at, err := check(env, t.y)
		if err != nil {
			return nil, err
		}
		bt, err := check(env, t.z)
		if err != nil {
			return nil, err
		}
		if err := expect(bt, at, "else branch"); err != nil {
			return nil, err
		}
		return at, nil
	case Pair:
		a, err := check(env, t.x)
		if err != nil {
			return nil, err
		}
		b, err := check(env, t.y)
		if err != nil {
			return nil, err
		}
		return &Ty{kind: TProd, a: a, b: b}, nil
	case First, Second:
		pt, err := check(env, t.x)
		if err != nil {
			return nil, err
		}
		if pt.kind != TProd {
			return nil, &TypeError{"not a pair", showTy(pt)}
		}
		if t.kind == First {
			return pt.a, nil
		}
		return pt.b, nil
	}
	vt, err := check(env, t.x)
	if err != nil {
		return nil, err
	}
	return check(&Env{t.name, vt, env}, t.y)
}

const (
	IntV = iota
	BoolV
	Clo
	PairV
)

type Value struct {
	kind  int
	n     int
	b     bool
	param string
	body  *Term
	env   *Scope
	l, r  *Value
}

type Scope struct {
	name  string
	value *Value
	rest  *Scope
}

func fetch(s *Scope, name string) *Value {
	for at := s; at != nil; at = at.rest {
		if at.name == name {
			return at.value
		}
	}
	return &Value{kind: IntV}
}

func intOf(v *Value) int {
	if v.kind == IntV {
		return v.n
	}
	return 0
}

func eval(s *Scope, t *Term) *Value {
	switch t.kind {
	case Var:
		return fetch(s, t.name)
	case Num:
		return &Value{kind: IntV, n: t.n}
	case Truth:
		return &Value{kind: BoolV, b: t.b}
	case Lam:
		return &Value{kind: Clo, param: t.name, body: t.x, env: s}
	case App:
		fv := eval(s, t.x)
		if fv.kind == Clo {
			return eval(&Scope{fv.param, eval(s, t.y), fv.env}, fv.body)
		}
		return fv
	case Add:
		a := intOf(eval(s, t.x))
		return &Value{kind: IntV, n: a + intOf(eval(s, t.y))}
	case Less:
		a := intOf(eval(s, t.x))
		return &Value{kind: BoolV, b: a < intOf(eval(s, t.y))}
	case If:
		c := eval(s, t.x)
		if c.kind == BoolV && c.b {
			return eval(s, t.y)
		}
		return eval(s, t.z)
	case Pair:
		a := eval(s, t.x)
		return &Value{kind: PairV, l: a, r: eval(s, t.y)}
	case First, Second:
		pv := eval(s, t.x)
		if pv.kind != PairV {
			return pv
		}
		if t.kind == First {
			return pv.l
		}
		return pv.r
	}
	return eval(&Scope{t.name, eval(s, t.x), s}, t.y)
}

func digest(v *Value) int {
	switch v.kind {
	case IntV:
		return v.n % 1000003
	case BoolV:
		if v.b {
			return 1
		}
		return 2
	case Clo:
		return 3
	}
	return (digest(v.l)*31 + digest(v.r)) % 1000003
}

type Gen struct {
	seed  int
	names []string
}

func (g *Gen) next(n int) int {
	g.seed = (g.seed*1103515245 + 12345) % 2147483648
	return g.seed / 65536 % n
}

func (g *Gen) smallTy(depth int) *Ty {
	m := 2
	if depth > 0 {
		m = 4
	}
	switch g.next(m) {
	case 0:
		return intTy
	case 1:
		return boolTy
	case 2:
		a := g.smallTy(depth - 1)
		return &Ty{kind: TArrow, a: a, b: g.smallTy(depth - 1)}
	}
	a := g.smallTy(depth - 1)
	return &Ty{kind: TProd, a: a, b: g.smallTy(depth - 1)}
}

type binding struct {
	name string
	ty   *Ty
}

func extend(vars []binding, x string, t *Ty) []binding {
	out := []binding{}
	for _, v := range vars {
		if v.name != x {
			out = append(out, v)
		}
	}
	return append(out, binding{x, t})
}

func (g *Gen) term(want *Ty, vars []binding, depth int) *Term {
	fits := []string{}
	for _, v := range vars {
		if eqTy(v.ty, want) {
			fits = append(fits, v.name)
		}
	}
	if depth <= 0 || g.next(5) == 0 {
		if len(fits) > 0 && g.next(2) == 0 {
			return &Term{kind: Var, name: fits[g.next(len(fits))]}
		}
		return g.leaf(want, vars)
	}
	k := g.next(4)
	if k == 0 {
		x := g.names[g.next(len(g.names))]
		vt := g.smallTy(1)
		value := g.term(vt, vars, depth-1)
		return &Term{kind: Let, name: x, x: value, y: g.term(want, extend(vars, x, vt), depth-1)}
	}
	if k == 1 {
		c := g.term(boolTy, vars, depth-1)
		a := g.term(want, vars, depth-1)
		return &Term{kind: If, x: c, y: a, z: g.term(want, vars, depth-1)}
	}
	if k == 2 {
		arg := g.smallTy(1)
		x := g.names[g.next(len(g.names))]
		body := g.term(want, extend(vars, x, arg), depth-1)
		return &Term{kind: App, x: &Term{kind: Lam, name: x, ty: arg, x: body}, y: g.term(arg, vars, depth-1)}
	}
	switch want.kind {
	case TInt:
		a := g.term(intTy, vars, depth-1)
		return &Term{kind: Add, x: a, y: g.term(intTy, vars, depth-1)}
	case TBool:
		a := g.term(intTy, vars, depth-1)
		return &Term{kind: Less, x: a, y: g.term(intTy, vars, depth-1)}
	case TProd:
		a := g.term(want.a, vars, depth-1)
		return &Term{kind: Pair, x: a, y: g.term(want.b, vars, depth-1)}
	}
	x := g.names[g.next(len(g.names))]
	return &Term{kind: Lam, name: x, ty: want.a, x: g.term(want.b, extend(vars, x, want.a), depth-1)}
}

func (g *Gen) leaf(want *Ty, vars []binding) *Term {
	switch want.kind {
	case TInt:
		return &Term{kind: Num, n: g.next(100)}
	case TBool:
		return &Term{kind: Truth, b: g.next(2) == 0}
	case TProd:
		a := g.leaf(want.a, vars)
		return &Term{kind: Pair, x: a, y: g.leaf(want.b, vars)}
	}
	x := g.names[g.next(len(g.names))]
	return &Term{kind: Lam, name: x, ty: want.a, x: g.leaf(want.b, extend(vars, x, want.a))}
}

func (g *Gen) spoil(t *Term) *Term {
	k := g.next(3)
	switch t.kind {
	case Add:
		if k == 0 {
			return &Term{kind: Add, x: &Term{kind: Truth, b: true}, y: t.y}
		}
		return &Term{kind: Add, x: g.spoil(t.x), y: t.y}
	case If:
		if k == 0 {
			return &Term{kind: If, x: &Term{kind: Num, n: 1}, y: t.y, z: t.z}
		}
		if k == 1 {
			return &Term{kind: If, x: t.x, y: t.y, z: &Term{kind: Pair, x: t.z, y: t.z}}
		}
		return &Term{kind: If, x: g.spoil(t.x), y: t.y, z: t.z}
	case App:
		if k == 0 {
			return &Term{kind: App, x: t.x, y: &Term{kind: Pair, x: t.y, y: t.y}}
		}
		return &Term{kind: App, x: t.y, y: t.x}
	case Let:
		if k == 0 {
			return &Term{kind: Let, name: t.name + "_", x: t.x, y: t.y}
		}
		return &Term{kind: Let, name: t.name, x: g.spoil(t.x), y: t.y}
	case Lam:
		return &Term{kind: Lam, name: t.name, ty: t.ty, x: g.spoil(t.x)}
	}
	if k == 0 {
		return &Term{kind: Var, name: "nowhere"}
	}
	return &Term{kind: First, x: t}
}

func main() {
	g := &Gen{77, []string{"x", "y", "z", "f", "g", "acc"}}
	ok, sum, sizes, shown, small := 0, 0, 0, 0, 0
	errors := map[string]int{}
	for i := 0; i < 30000; i++ {
		want := g.smallTy(2)
		t := g.term(want, nil, 7)
		if i%10 == 9 {
			t = g.spoil(t)
		}
		ty, err := check(nil, t)
		if err != nil {
			errors[err.kind]++
			if shown < 6 {
				fmt.Printf("error %s: %s\n", err.kind, err.detail)
				shown++
			}
			continue
		}
		if !eqTy(ty, want) && i%10 != 9 {
			fmt.Printf("wrong type for term %d: %s not %s\n", i, showTy(ty), showTy(want))
		}
		ok++
		text := show(t)
		sizes += len(text)
		sum = (sum*7 + digest(eval(nil, t))) % 1000000007
		if small < 4 && len(text) < 100 {
			fmt.Printf("%s : %s\n", text, showTy(ty))
			small++
		}
	}
	fmt.Printf("%d well typed, text size %d, value digest %d\n", ok, sizes, sum)
	kinds := []string{}
	for k := range errors {
		kinds = append(kinds, k)
	}
	sort.Strings(kinds)
	for _, k := range kinds {
		fmt.Printf("  %s: %d\n", k, errors[k])
	}
}

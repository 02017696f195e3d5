package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	tVar = iota
	tCon
	tFun
)

type Ty struct {
	kind     int
	id       int
	name     string
	args     []*Ty
	from, to *Ty
}

const (
	eName = iota
	eNum
	eLam
	eApp
	eLet
	eIf
)

type Expr struct {
	kind    int
	name    string
	n       int
	a, b, c *Expr
}

type Scheme struct {
	vars []int
	ty   *Ty
}

type TypeError struct{ kind, text string }

type binding struct {
	name string
	s    Scheme
}

type Infer struct{ sub []*Ty }

const reserved = 8

func tvar(id int) *Ty              { return &Ty{kind: tVar, id: id} }
func con(n string, args []*Ty) *Ty { return &Ty{kind: tCon, name: n, args: args} }
func fun(a, b *Ty) *Ty             { return &Ty{kind: tFun, from: a, to: b} }
func (in *Infer) fresh() *Ty       { t := tvar(len(in.sub)); in.sub = append(in.sub, t); return t }
func contains(xs []int, v int) bool {
	for _, x := range xs {
		if x == v {
			return true
		}
	}
	return false
}

func (in *Infer) prune(t *Ty) *Ty {
	for t.kind == tVar {
		next := in.sub[t.id]
		if next.kind == tVar && next.id == t.id {
			return t
		}
		t = next
	}
	return t
}

func (in *Infer) occurs(id int, t *Ty) bool {
	t = in.prune(t)
	switch t.kind {
	case tVar:
		return t.id == id
	case tCon:
		for _, a := range t.args {
			if in.occurs(id, a) {
				return true
			}
		}
		return false
	}
	return in.occurs(id, t.from) || in.occurs(id, t.to)
}

func (in *Infer) unify(a, b *Ty) *TypeError {
	x, y := in.prune(a), in.prune(b)
	if x.kind == tVar {
		if y.kind == tVar && x.id == y.id {
			return nil
		}
		if in.occurs(x.id, y) {
			return &TypeError{"infinite", in.show(x) + " in " + in.show(y)}
		}
		in.sub[x.id] = y
		return nil
	}
	if y.kind == tVar {
		return in.unify(y, x)
	}
	if x.kind == tCon && y.kind == tCon && x.name == y.name && len(x.args) == len(y.args) {
		for k := range x.args {
			if err := in.unify(x.args[k], y.args[k]); err != nil {
				return err
			}
		}
		return nil
	}
	if x.kind == tFun && y.kind == tFun {
		if err := in.unify(x.from, y.from); err != nil {
			return err
		}
		return in.unify(x.to, y.to)
	}
	return &TypeError{"mismatch", in.show(x) + " and " + in.show(y)}
}

func (in *Infer) walk(t *Ty, fresh map[int]*Ty) *Ty {
	t = in.prune(t)
	switch t.kind {
	case tVar:
		if f, ok := fresh[t.id]; ok {
			return f
		}
		return t
	case tCon:
		args := make([]*Ty, len(t.args))
		for i, a := range t.args {
			args[i] = in.walk(a, fresh)
		}
		return con(t.name, args)
	}
	return fun(in.walk(t.from, fresh), in.walk(t.to, fresh))
}

func (in *Infer) instantiate(s Scheme) *Ty {
	if len(s.vars) == 0 {
		return s.ty
	}
	fresh := map[int]*Ty{}
	for _, v := range s.vars {
		fresh[v] = in.fresh()
	}
	return in.walk(s.ty, fresh)
}

func (in *Infer) free(t *Ty, out *[]int) {
	t = in.prune(t)
	switch t.kind {
	case tVar:
		if !contains(*out, t.id) {
			*out = append(*out, t.id)
		}
	case tCon:
		for _, a := range t.args {
			in.free(a, out)
		}
	case tFun:
		in.free(t.from, out)
		in.free(t.to, out)
	}
}

func (in *Infer) generalize(env []binding, t *Ty) Scheme {
	var mine []int
	in.free(t, &mine)
	if len(mine) == 0 {
		return Scheme{nil, t}
	}
	var outer []int
	for _, entry := range env {
		var fv []int
		in.free(entry.s.ty, &fv)
		for _, v := range fv {
			if !contains(entry.s.vars, v) {
				outer = append(outer, v)
			}
		}
	}
	var vars []int
	for _, v := range mine {
		if !contains(outer, v) {
			vars = append(vars, v)
		}
	}
	return Scheme{vars, t}
}

func (in *Infer) infer(env *[]binding, e *Expr) (*Ty, *TypeError) {
	switch e.kind {
	case eNum:
		return con("Int", nil), nil
	case eName:
		for i := len(*env) - 1; i >= 0; i-- {
			if (*env)[i].name == e.name {
				return in.instantiate((*env)[i].s), nil
			}
		}
		return nil, &TypeError{"unbound", e.name}
	case eLam:
		tv := in.fresh()
		*env = append(*env, binding{e.name, Scheme{nil, tv}})
		r, err := in.infer(env, e.a)
		if err != nil {
			return nil, err
		}
		*env = (*env)[:len(*env)-1]
		return fun(tv, r), nil
	case eApp:
		tf, err := in.infer(env, e.a)
		if err != nil {
			return nil, err
		}
		ta, err := in.infer(env, e.b)
		if err != nil {
			return nil, err
		}
		r := in.fresh()
		if err := in.unify(tf, fun(ta, r)); err != nil {
			return nil, err
		}
		return r, nil
	case eLet:
		tv, err := in.infer(env, e.a)
		if err != nil {
			return nil, err
		}
		s := in.generalize(*env, tv)
		*env = append(*env, binding{e.name, s})
		tb, err := in.infer(env, e.b)
		if err != nil {
			return nil, err
		}
		*env = (*env)[:len(*env)-1]
		return tb, nil
	}
	tc, err := in.infer(env, e.a)
	if err != nil {
		return nil, err
	}
	if err := in.unify(tc, con("Bool", nil)); err != nil {
		return nil, err
	}
	ty, err := in.infer(env, e.b)
	if err != nil {
		return nil, err
	}
	tn, err := in.infer(env, e.c)
	if err != nil {
		return nil, err
	}
	if err := in.unify(ty, tn); err != nil {
		return nil, err
	}
	return ty, nil
}

func (in *Infer) nameOf(id int, names map[int]string) string {
	if n, ok := names[id]; ok {
		return n
	}
	k := len(names)
	n := fmt.Sprintf("t%d", k)
	if k < 26 {
		n = string(rune('a' + k))
	}
	names[id] = n
	return n
}

func (in *Infer) showIn(t *Ty, names map[int]string, arg bool) string {
	t = in.prune(t)
	switch t.kind {
	case tVar:
		return in.nameOf(t.id, names)
	case tCon:
		if len(t.args) == 0 {
			return t.name
		}
		parts := []string{t.name}
		for _, a := range t.args {
			parts = append(parts, in.showIn(a, names, true))
		}
		text := strings.Join(parts, " ")
		if arg {
			return "(" + text + ")"
		}
		return text
	}
	from := in.showIn(t.from, names, true)
	to := in.showIn(t.to, names, false)
	if arg {
		return "(" + from + " -> " + to + ")"
	}
	return from + " -> " + to
}

func (in *Infer) show(t *Ty) string { return in.showIn(t, map[int]string{}, false) }

func showExpr(e *Expr) string {
	switch e.kind {
	case eName:
		return e.name
	case eNum:
		return fmt.Sprint(e.n)
	case eLam:
		return "(\\" + e.name + ". " + showExpr(e.a) + ")"
	case eApp:
		return "(" + showExpr(e.a) + " " + showExpr(e.b) + ")"
	case eLet:
		return "(let " + e.name + " = " + showExpr(e.a) + " in " + showExpr(e.b) + ")"
	}
	return "(if " + showExpr(e.a) + " then " + showExpr(e.b) + " else " + showExpr(e.c) + ")"
}

type Gen struct{ seed int }

func (g *Gen) next(n int) int {
	g.seed = (g.seed*1103515245 + 12345) % 2147483648
	return (g.seed >> 10) % n
}

func gen(g *Gen, depth int, scope *[]string, builtins []string) *Expr {
	lim := 12
	if depth <= 0 {
		lim = 4
	}
	r := g.next(lim)
	if r == 0 {
		return &Expr{kind: eNum, n: g.next(100)}
	}
	if r <= 3 {
		if len(*scope) > 0 && g.next(3) > 0 {
			return &Expr{kind: eName, name: (*scope)[g.next(len(*scope))]}
		}
		return &Expr{kind: eName, name: builtins[g.next(len(builtins))]}
	}
	if r <= 5 {
		p := fmt.Sprintf("x%d", len(*scope))
		*scope = append(*scope, p)
		body := gen(g, depth-1, scope, builtins)
		*scope = (*scope)[:len(*scope)-1]
		return &Expr{kind: eLam, name: p, a: body}
	}
	if r <= 8 {
		f := gen(g, depth-1, scope, builtins)
		a := gen(g, depth-1, scope, builtins)
		return &Expr{kind: eApp, a: f, b: a}
	}
	if r <= 10 {
		n := fmt.Sprintf("y%d", len(*scope))
		v := gen(g, depth-1, scope, builtins)
		*scope = append(*scope, n)
		b := gen(g, depth-1, scope, builtins)
		*scope = (*scope)[:len(*scope)-1]
		return &Expr{kind: eLet, name: n, a: v, b: b}
	}
	c := gen(g, depth-1, scope, builtins)
	y := gen(g, depth-1, scope, builtins)
	n := gen(g, depth-1, scope, builtins)
	return &Expr{kind: eIf, a: c, b: y, c: n}
}

func builtins() []binding {
	a, b, c := tvar(0), tvar(1), tvar(2)
	tint, tbool := con("Int", nil), con("Bool", nil)
	list := func(t *Ty) *Ty { return con("List", []*Ty{t}) }
	pair := con("Pair", []*Ty{a, b})
	return []binding{
		{"add", Scheme{nil, fun(tint, fun(tint, tint))}},
		{"eq", Scheme{nil, fun(tint, fun(tint, tbool))}},
		{"true", Scheme{nil, tbool}},
		{"id", Scheme{[]int{0}, fun(a, a)}},
		{"const", Scheme{[]int{0, 1}, fun(a, fun(b, a))}},
		{"compose", Scheme{[]int{0, 1, 2}, fun(fun(b, c), fun(fun(a, b), fun(a, c)))}},
		{"pair", Scheme{[]int{0, 1}, fun(a, fun(b, pair))}},
		{"fst", Scheme{[]int{0, 1}, fun(pair, a)}},
		{"snd", Scheme{[]int{0, 1}, fun(pair, b)}},
		{"nil", Scheme{[]int{0}, list(a)}},
		{"cons", Scheme{[]int{0}, fun(a, fun(list(a), list(a)))}},
		{"map", Scheme{[]int{0, 1}, fun(fun(a, b), fun(list(a), list(b)))}},
		{"fold", Scheme{[]int{0, 1}, fun(fun(b, fun(a, b)), fun(b, fun(list(a), b)))}},
		{"fix", Scheme{[]int{0}, fun(fun(a, a), a)}},
	}
}

func main() {
	base := builtins()
	var names []string
	for _, e := range base {
		names = append(names, e.name)
	}
	g := &Gen{31337}
	counts := map[string]int{}
	shapes := map[string]int{}
	for i := 0; i < 200000; i++ {
		var scope []string
		e := gen(g, 4+i%5, &scope, names)
		in := &Infer{}
		for k := 0; k < reserved; k++ {
			in.sub = append(in.sub, tvar(k))
		}
		env := append([]binding{}, base...)
		t, err := in.infer(&env, e)
		if err != nil {
			if i%12500 == 0 {
				fmt.Printf("%d: %s\n  error: %s: %s\n", i, showExpr(e), err.kind, err.text)
			}
			counts[err.kind]++
			continue
		}
		counts["typed"]++
		shown := in.show(t)
		shapes[shown]++
		if i%12500 == 0 {
			fmt.Printf("%d: %s\n  : %s\n", i, showExpr(e), shown)
		}
	}
	for _, k := range []string{"typed", "mismatch", "infinite", "unbound"} {
		fmt.Printf("%s: %d\n", k, counts[k])
	}
	type kv struct {
		s string
		n int
	}
	var top []kv
	for s, n := range shapes {
		top = append(top, kv{s, n})
	}
	sort.Slice(top, func(i, j int) bool {
		if top[i].n != top[j].n {
			return top[i].n > top[j].n
		}
		return top[i].s < top[j].s
	})
	for _, p := range top[:8] {
		fmt.Printf("%6d  %s\n", p.n, p.s)
	}
}

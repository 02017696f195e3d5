package main

import (
	"fmt"
	"strings"
)

const (
	eNum = iota
	eVar
	eLam
	eApp
	eIf
	eLet
	eRec
	eBin
)

type Ex struct {
	kind    int
	n       int
	name    string
	params  []string
	body    *Ex
	args    []*Ex
	a, b, c *Ex
	names   []string
	values  []*Ex
}

type Value struct {
	isClo  bool
	n      int
	params []string
	body   *Ex
	env    int
}

type RunError struct{ msg string }

type Env struct {
	vars   map[string]Value
	parent int
}

type Machine struct {
	envs           []Env
	calls, lookups int
}

func (m *Machine) look(env int, name string) (Value, *RunError) {
	for e := env; e >= 0; e = m.envs[e].parent {
		m.lookups++
		if v, ok := m.envs[e].vars[name]; ok {
			return v, nil
		}
	}
	return Value{}, &RunError{"unbound name `" + name + "`"}
}

func (m *Machine) fresh(parent int) int {
	m.envs = append(m.envs, Env{map[string]Value{}, parent})
	return len(m.envs) - 1
}

func intOf(v Value, what string) (int, *RunError) {
	if v.isClo {
		return 0, &RunError{what + ": a function where a number was wanted"}
	}
	return v.n, nil
}

func (m *Machine) evalInt(e *Ex, env int, what string) (int, *RunError) {
	v, err := m.eval(e, env)
	if err != nil {
		return 0, err
	}
	return intOf(v, what)
}

func num(n int) Value { return Value{n: n} }

func (m *Machine) eval(e *Ex, env int) (Value, *RunError) {
	switch e.kind {
	case eNum:
		return num(e.n), nil
	case eVar:
		return m.look(env, e.name)
	case eLam:
		return Value{isClo: true, params: e.params, body: e.body, env: env}, nil
	case eIf:
		c, err := m.evalInt(e.a, env, "if")
		if err != nil {
			return Value{}, err
		}
		if c != 0 {
			return m.eval(e.b, env)
		}
		return m.eval(e.c, env)
	case eLet:
		v, err := m.eval(e.a, env)
		if err != nil {
			return Value{}, err
		}
		inner := m.fresh(env)
		m.envs[inner].vars[e.name] = v
		return m.eval(e.body, inner)
	case eRec:
		inner := m.fresh(env)
		for k, name := range e.names {
			v, err := m.eval(e.values[k], inner)
			if err != nil {
				return Value{}, err
			}
			m.envs[inner].vars[name] = v
		}
		return m.eval(e.body, inner)
	case eBin:
		x, err := m.evalInt(e.a, env, e.name)
		if err != nil {
			return Value{}, err
		}
		y, err := m.evalInt(e.b, env, e.name)
		if err != nil {
			return Value{}, err
		}
		b := func(c bool) Value {
			if c {
				return num(1)
			}
			return num(0)
		}
		switch e.name {
		case "+":
			return num(x + y), nil
		case "-":
			return num(x - y), nil
		case "*":
			return num((x * y) % 1000000007), nil
		case "<":
			return b(x < y), nil
		case "==":
			return b(x == y), nil
		case "%":
			if y == 0 {
				return Value{}, &RunError{"remainder by zero"}
			}
			return num(x % y), nil
		}
		return Value{}, &RunError{"unknown operator " + e.name}
	}
	fv, err := m.eval(e.a, env)
	if err != nil {
		return Value{}, err
	}
	if !fv.isClo {
		return Value{}, &RunError{fmt.Sprintf("calling the number %d", fv.n)}
	}
	if len(fv.params) != len(e.args) {
		return Value{}, &RunError{fmt.Sprintf("%d parameters, %d arguments", len(fv.params), len(e.args))}
	}
	vals := make([]Value, 0, len(e.args))
	for _, a := range e.args {
		v, err := m.eval(a, env)
		if err != nil {
			return Value{}, err
		}
		vals = append(vals, v)
	}
	m.calls++
	inner := m.fresh(fv.env)
	for k, p := range fv.params {
		m.envs[inner].vars[p] = vals[k]
	}
	return m.eval(fv.body, inner)
}

func n(x int) *Ex                        { return &Ex{kind: eNum, n: x} }
func v(name string) *Ex                  { return &Ex{kind: eVar, name: name} }
func lam(ps []string, body *Ex) *Ex      { return &Ex{kind: eLam, params: ps, body: body} }
func app(f *Ex, args ...*Ex) *Ex         { return &Ex{kind: eApp, a: f, args: args} }
func bin(op string, a, b *Ex) *Ex        { return &Ex{kind: eBin, name: op, a: a, b: b} }
func cond(c, t, e *Ex) *Ex               { return &Ex{kind: eIf, a: c, b: t, c: e} }
func let(name string, val, body *Ex) *Ex { return &Ex{kind: eLet, name: name, a: val, body: body} }
func rec(names []string, vals []*Ex, body *Ex) *Ex {
	return &Ex{kind: eRec, names: names, values: vals, body: body}
}
func ss(xs ...string) []string { return xs }

type prog struct {
	name string
	e    *Ex
}

func programs() []prog {
	fib := rec(ss("fib"), []*Ex{lam(ss("n"), cond(bin("<", v("n"), n(2)), v("n"), bin("+", app(v("fib"), bin("-", v("n"), n(1))), app(v("fib"), bin("-", v("n"), n(2))))))}, app(v("fib"), n(25)))
	compose := lam(ss("f", "g"), lam(ss("x"), app(v("f"), app(v("g"), v("x")))))
	twice := lam(ss("f"), app(v("compose"), v("f"), v("f")))
	adder := lam(ss("a"), lam(ss("b"), bin("+", v("a"), v("b"))))
	higher := let("compose", compose, let("twice", twice, let("add", adder, app(app(v("twice"), app(v("twice"), app(v("add"), n(3)))), n(10)))))
	fold := rec(ss("fold"), []*Ex{lam(ss("f", "acc", "i", "n"), cond(bin("<", v("i"), v("n")), app(v("fold"), v("f"), app(v("f"), v("acc"), v("i")), bin("+", v("i"), n(1)), v("n")), v("acc")))},
		app(v("fold"), lam(ss("a", "i"), bin("%", bin("+", bin("*", v("a"), n(31)), v("i")), n(1000003))), n(7), n(0), n(3000)))
	evenOdd := rec(ss("even", "odd"), []*Ex{lam(ss("n"), cond(bin("==", v("n"), n(0)), n(1), app(v("odd"), bin("-", v("n"), n(1))))), lam(ss("n"), cond(bin("==", v("n"), n(0)), n(0), app(v("even"), bin("-", v("n"), n(1)))))},
		bin("+", bin("*", app(v("even"), n(2001)), n(10)), app(v("odd"), n(1777))))
	counters := rec(ss("loop"), []*Ex{lam(ss("k", "acc"), cond(bin("==", v("k"), n(0)), v("acc"), let("step", app(lam(ss("a"), lam(ss("b"), bin("+", bin("*", v("a"), n(2)), v("b")))), v("k")), app(v("loop"), bin("-", v("k"), n(1)), bin("%", app(v("step"), v("acc")), n(1000003))))))},
		app(v("loop"), n(2500), n(1)))
	bad := app(n(3), n(4))
	unbound := bin("+", n(1), v("nowhere"))
	arity := app(lam(ss("x", "y"), v("x")), n(1))
	return []prog{{"fib 25", fib}, {"twice twice add 3", higher}, {"fold 3000", fold}, {"even/odd", evenOdd}, {"closures in a loop", counters}, {"bad call", bad}, {"unbound", unbound}, {"arity", arity}}
}

func main() {
	var o strings.Builder
	totalCalls, totalEnvs := 0, 0
	for _, p := range programs() {
		m := &Machine{}
		root := m.fresh(-1)
		r, err := m.eval(p.e, root)
		if err != nil {
			fmt.Fprintf(&o, "%s: error: %s\n", p.name, err.msg)
			continue
		}
		shown := fmt.Sprint(r.n)
		if r.isClo {
			shown = fmt.Sprintf("a function of %d", len(r.params))
		}
		fmt.Fprintf(&o, "%s: %s (%d calls, %d environments, %d lookups)\n", p.name, shown, m.calls, len(m.envs), m.lookups)
		totalCalls += m.calls
		totalEnvs += len(m.envs)
	}
	fmt.Fprintf(&o, "total %d calls, %d environments\n", totalCalls, totalEnvs)
	fmt.Print(o.String())
}

// Go twin of interp.zyl: an expression tree of interface values.
package main

import "fmt"

type Expr interface{ eval(env []int) int }

type Num struct{ n int }
type Var struct{ slot int }
type Plus struct{ a, b Expr }
type Minus struct{ a, b Expr }
type Times struct{ a, b Expr }
type IfLess struct{ a, b, thenE, elseE Expr }

func (e Num) eval(env []int) int   { return e.n }
func (e Var) eval(env []int) int   { return env[e.slot] }
func (e Plus) eval(env []int) int  { return (e.a.eval(env) + e.b.eval(env)) % 1000003 }
func (e Minus) eval(env []int) int { return (e.a.eval(env) - e.b.eval(env) + 1000003) % 1000003 }
func (e Times) eval(env []int) int { return e.a.eval(env) * e.b.eval(env) % 1000003 }
func (e IfLess) eval(env []int) int {
	if e.a.eval(env) < e.b.eval(env) {
		return e.thenE.eval(env)
	}
	return e.elseE.eval(env)
}

var seed = 31337
var count = 0

func rand() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func build(depth int) Expr {
	count++
	r := rand() % 12
	if depth == 0 || r < 2 {
		if r%2 == 0 {
			return Num{rand() % 1000}
		}
		return Var{rand() % 8}
	}
	if r < 5 {
		return Plus{build(depth - 1), build(depth - 1)}
	}
	if r < 7 {
		return Minus{build(depth - 1), build(depth - 1)}
	}
	if r < 10 {
		return Times{build(depth - 1), build(depth - 1)}
	}
	return IfLess{build(depth - 1), build(depth - 1), build(depth - 1), build(depth - 1)}
}

func main() {
	var trees []Expr
	for t := 0; t < 6; t++ {
		trees = append(trees, build(12))
	}
	env := make([]int, 8)
	check := 0
	for round := 0; round < 4000; round++ {
		for k := 0; k < 8; k++ {
			env[k] = rand() % 2000
		}
		for _, t := range trees {
			check = (check*17 + t.eval(env)) % 1000000007
		}
	}
	fmt.Printf("%d nodes, check %d\n", count, check)
}

package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type Ring[T any] interface {
	Add(T) T
	Mul(T) T
}

type Mod struct{ v int }

func (a Mod) Add(o Mod) Mod { return Mod{(a.v + o.v) % 1000003} }
func (a Mod) Mul(o Mod) Mod { return Mod{a.v * o.v % 1000003} }

type Trop struct{ d int }

func (a Trop) Add(o Trop) Trop {
	if o.d < a.d {
		return o
	}
	return a
}
func (a Trop) Mul(o Trop) Trop {
	s := a.d + o.d
	if s > 1<<40 {
		s = 1 << 40
	}
	return Trop{s}
}

type Matrix[T Ring[T]] struct {
	n     int
	cells []T
}

func (m Matrix[T]) At(i, j int) T { return m.cells[i*m.n+j] }

func (m Matrix[T]) Add(o Matrix[T]) Matrix[T] {
	out := make([]T, len(m.cells))
	for k := range m.cells {
		out[k] = m.cells[k].Add(o.cells[k])
	}
	return Matrix[T]{m.n, out}
}

func (m Matrix[T]) Mul(o Matrix[T]) Matrix[T] {
	out := []T{}
	for i := 0; i < m.n; i++ {
		for j := 0; j < m.n; j++ {
			acc := m.At(i, 0).Mul(o.At(0, j))
			for k := 1; k < m.n; k++ {
				acc = acc.Add(m.At(i, k).Mul(o.At(k, j)))
			}
			out = append(out, acc)
		}
	}
	return Matrix[T]{m.n, out}
}

func power[T interface{ Mul(T) T }](base T, e int, one T) T {
	result, b, k := one, base, e
	for k > 0 {
		if k%2 == 1 {
			result = result.Mul(b)
		}
		b = b.Mul(b)
		k /= 2
	}
	return result
}

var seed = 23

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	n := 150
	ac := make([]Mod, n*n)
	for k := range ac {
		ac[k] = Mod{rnd() % 3}
	}
	a := Matrix[Mod]{n, ac}
	ic := make([]Mod, n*n)
	for k := range ic {
		if k/n == k%n {
			ic[k] = Mod{1}
		}
	}
	p := power(a, 1000, Matrix[Mod]{n, ic})
	trace := Mod{0}
	for i := 0; i < n; i++ {
		trace = trace.Add(p.At(i, i))
	}
	fmt.Fprintf(w, "mod: trace %d corner %d %d\n", trace.v, p.At(0, n-1).v, p.At(n-1, 0).v)
	s := p.Add(a.Mul(a))
	sum := 0
	for _, c := range s.cells {
		sum = (sum + c.v) % 1000003
	}
	fmt.Fprintf(w, "mod: sum of A^1000 + A^2 = %d\n", sum)

	g := 120
	inf := 1 << 40
	cells := []Trop{}
	for i := 0; i < g; i++ {
		for j := 0; j < g; j++ {
			r := rnd() % 100
			d := inf
			if i == j {
				d = 0
			} else if r < 6 {
				d = r*7 + 1
			}
			cells = append(cells, Trop{d})
		}
	}
	dist := Matrix[Trop]{g, cells}
	for steps := 1; steps < g; steps *= 2 {
		dist = dist.Mul(dist)
	}
	reach, far, total := 0, 0, 0
	for _, c := range dist.cells {
		if c.d < inf {
			reach++
			if c.d > far {
				far = c.d
			}
			total += c.d
		}
	}
	fmt.Fprintf(w, "paths: %d of %d reachable, longest %d, total %d\n", reach, g*g, far, total)
	for _, i := range []int{0, 7, 59, 119} {
		row := []string{}
		for j := 0; j < 6; j++ {
			d := dist.At(i, j).d
			if d >= inf {
				row = append(row, "-")
			} else {
				row = append(row, fmt.Sprint(d))
			}
		}
		fmt.Fprintf(w, "  from %d: %s\n", i, strings.Join(row, " "))
	}
}

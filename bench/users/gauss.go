package main

import (
	"fmt"
	"strings"
)

type Q struct{ num, den int }

func gcd(a, b int) int {
	if a < 0 {
		a = -a
	}
	if b < 0 {
		b = -b
	}
	for b != 0 {
		a, b = b, a%b
	}
	return a
}

func q(num, den int) Q {
	g := gcd(num, den)
	if g == 0 {
		return Q{0, 1}
	}
	s := 1
	if den < 0 {
		s = -1
	}
	return Q{s * num / g, s * den / g}
}

func add(a, b Q) Q {
	g := gcd(a.den, b.den)
	return q(a.num*(b.den/g)+b.num*(a.den/g), a.den/g*b.den)
}

func sub(a, b Q) Q { return add(a, Q{-b.num, b.den}) }

func mul(a, b Q) Q {
	g1 := gcd(a.num, b.den)
	g2 := gcd(b.num, a.den)
	if g1 == 0 || g2 == 0 {
		return Q{0, 1}
	}
	return q((a.num/g1)*(b.num/g2), (a.den/g2)*(b.den/g1))
}

func div(a, b Q) Q { return mul(a, Q{b.den, b.num}) }

func show(x Q) string {
	if x.den == 1 {
		return fmt.Sprint(x.num)
	}
	return fmt.Sprintf("%d/%d", x.num, x.den)
}

func absQ(x Q) Q {
	if x.num < 0 {
		return Q{-x.num, x.den}
	}
	return x
}

func less(a, b Q) bool { return a.num*b.den < b.num*a.den }

func solve(m [][]int, rhs []int) ([]Q, Q, bool) {
	n := len(m)
	a := make([][]Q, n)
	b := make([]Q, n)
	for i := 0; i < n; i++ {
		a[i] = make([]Q, n)
		for j := 0; j < n; j++ {
			a[i][j] = q(m[i][j], 1)
		}
		b[i] = q(rhs[i], 1)
	}
	det := q(1, 1)
	for col := 0; col < n; col++ {
		best := col
		for r := col + 1; r < n; r++ {
			if less(absQ(a[best][col]), absQ(a[r][col])) {
				best = r
			}
		}
		if a[best][col].num == 0 {
			return nil, Q{}, false
		}
		if best != col {
			a[best], a[col] = a[col], a[best]
			b[best], b[col] = b[col], b[best]
			det = Q{-det.num, det.den}
		}
		p := a[col][col]
		det = mul(det, p)
		for r := col + 1; r < n; r++ {
			f := div(a[r][col], p)
			if f.num == 0 {
				continue
			}
			for c := col; c < n; c++ {
				a[r][c] = sub(a[r][c], mul(f, a[col][c]))
			}
			b[r] = sub(b[r], mul(f, b[col]))
		}
	}
	x := make([]Q, n)
	for i := range x {
		x[i] = q(0, 1)
	}
	for i := n - 1; i >= 0; i-- {
		s := b[i]
		for c := i + 1; c < n; c++ {
			s = sub(s, mul(a[i][c], x[c]))
		}
		x[i] = div(s, a[i][i])
	}
	return x, det, true
}

func bareiss(m [][]int) int {
	n := len(m)
	a := make([][]int, n)
	for i := range m {
		a[i] = append([]int(nil), m[i]...)
	}
	sign, prev := 1, 1
	for k := 0; k < n-1; k++ {
		if a[k][k] == 0 {
			sw := -1
			for r := k + 1; r < n; r++ {
				if a[r][k] != 0 {
					sw = r
					break
				}
			}
			if sw < 0 {
				return 0
			}
			a[sw], a[k] = a[k], a[sw]
			sign = -sign
		}
		for i := k + 1; i < n; i++ {
			for j := k + 1; j < n; j++ {
				a[i][j] = (a[i][j]*a[k][k] - a[i][k]*a[k][j]) / prev
			}
		}
		prev = a[k][k]
	}
	return sign * a[n-1][n-1]
}

func main() {
	n := 7
	seed := 31337
	solved, singular, checked, detsAgree, biggestDen := 0, 0, 0, 0, 1
	for sys := 0; sys < 30000; sys++ {
		m := [][]int{}
		for i := 0; i < n; i++ {
			row := []int{}
			for j := 0; j < n; j++ {
				seed = (seed*1103515245 + 12345) % 2147483648
				row = append(row, (seed>>16)%11-5)
			}
			m = append(m, row)
		}
		rhs := []int{}
		for i := 0; i < n; i++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			rhs = append(rhs, (seed>>16)%21-10)
		}
		d := bareiss(m)
		x, det, ok := solve(m, rhs)
		if !ok {
			singular++
			if d == 0 {
				detsAgree++
			}
			continue
		}
		solved++
		if det.den == 1 && det.num == d {
			detsAgree++
		}
		good := true
		for i := 0; i < n; i++ {
			s := q(0, 1)
			for j := 0; j < n; j++ {
				s = add(s, mul(q(m[i][j], 1), x[j]))
			}
			if s.num != rhs[i] || s.den != 1 {
				good = false
			}
		}
		if good {
			checked++
		}
		for _, v := range x {
			if v.den > biggestDen {
				biggestDen = v.den
			}
		}
		if sys%5000 == 0 {
			parts := []string{}
			for _, v := range x {
				parts = append(parts, show(v))
			}
			fmt.Printf("system %d: det %d, x = [%s]\n", sys, d, strings.Join(parts, ", "))
		}
	}
	fmt.Printf("solved %d, singular %d, checked %d, determinants agree %d, largest denominator %d\n", solved, singular, checked, detsAgree, biggestDen)
}

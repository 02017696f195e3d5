package main

import (
	"fmt"
	"math"
	"math/big"
	"strings"
)

type Cf struct {
	a0     int
	period []int
}

func isqrt(n int) int {
	r := int(math.Sqrt(float64(n)))
	for r*r > n {
		r--
	}
	for (r+1)*(r+1) <= n {
		r++
	}
	return r
}

func sqrtCf(d int) (Cf, bool) {
	a0 := isqrt(d)
	if a0*a0 == d {
		return Cf{}, false
	}
	m, den, a := 0, 1, a0
	var period []int
	for a != 2*a0 {
		m = den*a - m
		den = (d - m*m) / den
		a = (a0 + m) / den
		period = append(period, a)
	}
	return Cf{a0, period}, true
}

func pell(d int, cf Cf) (*big.Int, *big.Int) {
	bigD := big.NewInt(int64(d))
	one := big.NewInt(1)
	hPrev, kPrev := big.NewInt(1), big.NewInt(0)
	h, k := big.NewInt(int64(cf.a0)), big.NewInt(1)
	t1, t2 := new(big.Int), new(big.Int)
	for i := 0; ; i++ {
		t1.Mul(h, h)
		t2.Mul(bigD, k)
		t2.Mul(t2, k)
		t1.Sub(t1, t2)
		if t1.Cmp(one) == 0 {
			break
		}
		a := big.NewInt(int64(cf.period[i%len(cf.period)]))
		hNext := new(big.Int).Mul(a, h)
		hNext.Add(hNext, hPrev)
		kNext := new(big.Int).Mul(a, k)
		kNext.Add(kNext, kPrev)
		hPrev, kPrev, h, k = h, k, hNext, kNext
	}
	return h, k
}

func cut(n *big.Int) string {
	t := n.String()
	if len(t) <= 24 {
		return t
	}
	return fmt.Sprintf("%s...%s (%d digits)", t[:10], t[len(t)-10:], len(t))
}

func digitSum(n *big.Int) int {
	s := 0
	for _, c := range n.String() {
		s += int(c - '0')
	}
	return s
}

func main() {
	limit := 40000
	bestD := 0
	bestX := big.NewInt(0)
	longD, longN := 0, 0
	digits := 0
	fold := big.NewInt(0)
	modulus := big.NewInt(1000000007)
	b31 := big.NewInt(31)
	count := 0
	for d := 2; d <= limit; d++ {
		cf, ok := sqrtCf(d)
		if !ok {
			continue
		}
		if len(cf.period) > longN {
			longD, longN = d, len(cf.period)
		}
		x, y := pell(d, cf)
		count++
		digits += len(x.String())
		xm := new(big.Int).Rem(x, modulus)
		fold.Mul(fold, b31)
		fold.Add(fold, xm)
		fold.Rem(fold, modulus)
		if x.Cmp(bestX) > 0 {
			bestD, bestX = d, x
		}
		if d%4999 == 0 || d == 61 || d == 109 {
			n := len(cf.period)
			if n > 8 {
				n = 8
			}
			parts := make([]string, n)
			for i := 0; i < n; i++ {
				parts[i] = fmt.Sprint(cf.period[i])
			}
			more := ""
			if len(cf.period) > 8 {
				more = ",..."
			}
			fmt.Printf("D=%d: sqrt = [%d; %s%s] period %d, x = %s, y = %s\n", d, cf.a0, strings.Join(parts, ","), more, len(cf.period), cut(x), cut(y))
		}
	}
	fmt.Printf("%d equations solved, %d digits of x in all, fold %s\n", count, digits, fold.String())
	fmt.Printf("largest x at D=%d: %s\n", bestD, cut(bestX))
	fmt.Printf("longest period: D=%d with %d terms\n", longD, longN)
	hPrev, h := big.NewInt(1), big.NewInt(2)
	for n := 2; n <= 300; n++ {
		a := big.NewInt(1)
		if n%3 == 0 {
			a = big.NewInt(int64(2 * (n / 3)))
		}
		hNext := new(big.Int).Mul(a, h)
		hNext.Add(hNext, hPrev)
		hPrev, h = h, hNext
		if n == 10 || n == 100 || n == 300 {
			fmt.Printf("e convergent %d: numerator %s, digit sum %d\n", n, cut(h), digitSum(h))
		}
	}
}

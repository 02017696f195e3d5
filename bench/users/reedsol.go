package main

import (
	"fmt"
	"strings"
)

var exp [512]int
var logt [256]int

func initTables() {
	x := 1
	for i := 0; i < 255; i++ {
		exp[i] = x
		logt[x] = i
		x <<= 1
		if x&256 != 0 {
			x ^= 0x11d
		}
	}
	for i := 255; i < 512; i++ {
		exp[i] = exp[i-255]
	}
}

func mul(a, b int) int {
	if a == 0 || b == 0 {
		return 0
	}
	return exp[logt[a]+logt[b]]
}

func div(a, b int) int {
	if a == 0 {
		return 0
	}
	return exp[logt[a]+255-logt[b]]
}

func polyEval(p []int, x int) int {
	y := 0
	for i := len(p) - 1; i >= 0; i-- {
		y = mul(y, x) ^ p[i]
	}
	return y
}

func polyMul(p, q []int) []int {
	r := make([]int, len(p)+len(q)-1)
	for i, a := range p {
		for j, b := range q {
			r[i+j] ^= mul(a, b)
		}
	}
	return r
}

func generator(nsym int) []int {
	g := []int{1}
	for i := 0; i < nsym; i++ {
		g = polyMul(g, []int{exp[i], 1})
	}
	return g
}

func encode(msg []int, gen []int, nsym int) []int {
	code := make([]int, nsym+len(msg))
	copy(code[nsym:], msg)
	rem := make([]int, len(code))
	copy(rem, code)
	for i := len(rem) - 1; i >= nsym; i-- {
		c := rem[i]
		if c != 0 {
			for j := 0; j < len(gen); j++ {
				rem[i-nsym+j] ^= mul(gen[j], c)
			}
		}
	}
	for i := 0; i < nsym; i++ {
		code[i] = rem[i]
	}
	return code
}

func syndromes(code []int, nsym int) ([]int, bool) {
	s := make([]int, nsym)
	clean := true
	for i := 0; i < nsym; i++ {
		s[i] = polyEval(code, exp[i])
		if s[i] != 0 {
			clean = false
		}
	}
	return s, clean
}

func locator(s []int) []int {
	c := []int{1}
	b := []int{1}
	l, m, bb := 0, 1, 1
	for n := 0; n < len(s); n++ {
		d := s[n]
		for i := 1; i <= l && i < len(c); i++ {
			d ^= mul(c[i], s[n-i])
		}
		if d == 0 {
			m++
			continue
		}
		coef := div(d, bb)
		t := append([]int(nil), c...)
		for len(c) < len(b)+m {
			c = append(c, 0)
		}
		for i, v := range b {
			c[i+m] ^= mul(coef, v)
		}
		if 2*l <= n {
			l = n + 1 - l
			b = t
			bb = d
			m = 1
		} else {
			m++
		}
	}
	for len(c) > l+1 {
		c = c[:len(c)-1]
	}
	return c
}

// decode mends the code in place and gives the count of mended bytes, or -1.
func decode(code []int, nsym int) int {
	s, clean := syndromes(code, nsym)
	if clean {
		return 0
	}
	lam := locator(s)
	errs := len(lam) - 1
	if 2*errs > nsym {
		return -1
	}
	var pos []int
	for j := 0; j < len(code); j++ {
		if polyEval(lam, exp[(255-j)%255]) == 0 {
			pos = append(pos, j)
		}
	}
	if len(pos) != errs {
		return -1
	}
	om := polyMul(s, lam)[:nsym]
	deriv := make([]int, len(lam))
	for i := 1; i < len(lam); i += 2 {
		deriv[i-1] = lam[i]
	}
	for _, j := range pos {
		xinv := exp[(255-j)%255]
		den := polyEval(deriv, xinv)
		if den == 0 {
			return -1
		}
		code[j] ^= mul(exp[j], div(polyEval(om, xinv), den))
	}
	if _, ok := syndromes(code, nsym); !ok {
		return -1
	}
	return errs
}

func main() {
	initTables()
	nsym, k, blocks := 16, 96, 25000
	gen := generator(nsym)
	seed := 2024
	rnd := func(n int) int {
		seed = (seed*1103515245 + 12345) % 2147483648
		return (seed / 65536) % n
	}
	hist := map[int]int{}
	mended, failed, wrong, check := 0, 0, 0, 0
	for b := 0; b < blocks; b++ {
		msg := make([]int, k)
		for i := range msg {
			msg[i] = rnd(256)
		}
		code := encode(msg, gen, nsym)
		if b == 0 {
			parts := make([]string, nsym)
			for i := 0; i < nsym; i++ {
				parts[i] = fmt.Sprint(code[i])
			}
			fmt.Printf("parity of block 0: [%s]\n", strings.Join(parts, ", "))
		}
		errs := rnd(11)
		for e := 0; e < errs; e++ {
			p := rnd(len(code))
			code[p] ^= 1 + rnd(255)
		}
		n := decode(code, nsym)
		hist[n]++
		if n < 0 {
			failed++
			continue
		}
		mended += n
		for i := 0; i < k; i++ {
			if code[nsym+i] != msg[i] {
				wrong++
				break
			}
		}
		for _, v := range code {
			check = (check*31 + v) % 1000000007
		}
	}
	fmt.Printf("%d blocks of %d+%d bytes, %d bytes mended, %d beyond repair, %d decoded wrong\n", blocks, k, nsym, mended, failed, wrong)
	for n := -1; n <= nsym/2; n++ {
		if hist[n] > 0 {
			fmt.Printf("mended %d: %d blocks\n", n, hist[n])
		}
	}
	fmt.Printf("check %d\n", check)
}

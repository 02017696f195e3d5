// Integer factoring below 2^54 by Pollard's rho in Brent's form, with the
// differences multiplied up in batches before each gcd, and a deterministic
// Miller-Rabin test to stop on primes. Products are reduced modulo n by
// bytes of one factor, so no intermediate passes 2^63. The numbers are
// generated: semiprimes of two 26-bit primes, products of three 18-bit
// primes, random 54-bit numbers after trial division, and a square times
// a prime. Each factorisation is checked by multiplying back and testing
// every factor. Prints the first few and the totals of the work done.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
	"strings"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next31() int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return r.s
}

func (r *rng) bits(bits int) int {
	v := (r.next31() << 23) ^ r.next31()
	return (v & ((1 << (bits - 1)) - 1)) | (1 << (bits - 1))
}

func mulmod(a, b, m int) int {
	r := 0
	for shift := 48; shift >= 0; shift -= 8 {
		r = ((r << 8) + a*((b>>shift)&255)) % m
	}
	return r
}

func powmod(base, e, m int) int {
	result := 1 % m
	b := base % m
	for k := e; k > 0; k >>= 1 {
		if k&1 == 1 {
			result = mulmod(result, b, m)
		}
		b = mulmod(b, b, m)
	}
	return result
}

var witnesses = []int{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}

func isPrime(n int) bool {
	if n < 2 {
		return false
	}
	for _, p := range witnesses {
		if n%p == 0 {
			return n == p
		}
	}
	d, s := n-1, 0
	for d&1 == 0 {
		d >>= 1
		s++
	}
	for _, a := range witnesses {
		x := powmod(a, d, n)
		if x == 1 || x == n-1 {
			continue
		}
		composite := true
		for i := 1; i < s; i++ {
			x = mulmod(x, x, n)
			if x == n-1 {
				composite = false
				break
			}
		}
		if composite {
			return false
		}
	}
	return true
}

func gcd(a, b int) int {
	for b != 0 {
		a, b = b, a%b
	}
	return a
}

type work struct{ steps, gcds, retries int }

func step(y, c, n int) int { return (mulmod(y, y, n) + c) % n }

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func rho(n, c int, w *work) int {
	batch := 64
	y, x, ys, r, q, g := 2, 2, 2, 1, 1, 1
	for g == 1 {
		x = y
		for i := 0; i < r; i++ {
			y = step(y, c, n)
		}
		w.steps += r
		for k := 0; k < r && g == 1; k += batch {
			ys = y
			span := batch
			if r-k < span {
				span = r - k
			}
			for i := 0; i < span; i++ {
				y = step(y, c, n)
				q = mulmod(q, abs(x-y), n)
			}
			w.steps += span
			g = gcd(q, n)
			w.gcds++
		}
		r *= 2
	}
	if g == n {
		g = 1
		for g == 1 {
			ys = step(ys, c, n)
			g = gcd(abs(x-ys), n)
			w.steps++
			w.gcds++
		}
	}
	return g
}

func factor(n int, out *[]int, w *work) {
	if n == 1 {
		return
	}
	if isPrime(n) {
		*out = append(*out, n)
		return
	}
	c := 1
	d := rho(n, c, w)
	for d == n {
		c++
		w.retries++
		d = rho(n, c, w)
	}
	factor(d, out, w)
	factor(n/d, out, w)
}

func trial(n int, out *[]int) int {
	m := n
	for p := 2; p < 1000 && p*p <= m; {
		for m%p == 0 {
			*out = append(*out, p)
			m /= p
		}
		if p == 2 {
			p++
		} else {
			p += 2
		}
	}
	return m
}

func primeOf(r *rng, bits int) int {
	p := r.bits(bits) | 1
	for !isPrime(p) {
		p += 2
	}
	return p
}

func main() {
	count := sizeArg(2400)
	r := &rng{s: 5150}
	w := &work{}
	factors := 0
	distinct := map[int]bool{}
	checksum := 0
	byCount := map[int]int{}
	for i := 0; i < count; i++ {
		var n int
		switch i % 4 {
		case 0:
			a := primeOf(r, 26)
			n = a * primeOf(r, 26)
		case 1:
			a := primeOf(r, 18)
			b := primeOf(r, 18)
			n = a * b * primeOf(r, 17)
		case 2:
			n = r.bits(54)
		default:
			p := primeOf(r, 19)
			n = p * p * primeOf(r, 15)
		}
		out := []int{}
		rest := trial(n, &out)
		factor(rest, &out, w)
		sort.Ints(out)
		back := 1
		for _, f := range out {
			if !isPrime(f) {
				panic("not prime")
			}
			back *= f
			distinct[f] = true
			checksum = (checksum*131 + f) % 1000000007
		}
		if back != n {
			panic("bad product")
		}
		factors += len(out)
		byCount[len(out)]++
		if i < 8 {
			parts := []string{}
			for _, f := range out {
				parts = append(parts, strconv.Itoa(f))
			}
			fmt.Printf("%d = %s\n", n, strings.Join(parts, " * "))
		}
	}
	fmt.Printf("%d numbers: %d prime factors, %d distinct, checksum %d\n", count, factors, len(distinct), checksum)
	keys := []int{}
	for k := range byCount {
		keys = append(keys, k)
	}
	sort.Ints(keys)
	for _, k := range keys {
		fmt.Printf("  %d with %d factors\n", byCount[k], k)
	}
	fmt.Printf("rho: %d steps, %d gcds, %d retries\n", w.steps, w.gcds, w.retries)
}

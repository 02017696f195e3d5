// Go twin of bignum.zyl.
package main

import (
	"fmt"
	"math/big"
	"strings"
)

func eDigits(n int) string {
	one := new(big.Int).Exp(big.NewInt(10), big.NewInt(int64(n+10)), nil)
	sum := new(big.Int)
	term := new(big.Int).Set(one)
	k := 0
	for term.Sign() != 0 {
		sum.Add(sum, term)
		k++
		term.Quo(term, big.NewInt(int64(k)))
	}
	return sum.String()[:n]
}

// atanInv gives atan(1/x) scaled by 10^(n+10).
func atanInv(x int64, n int) *big.Int {
	one := new(big.Int).Exp(big.NewInt(10), big.NewInt(int64(n+10)), nil)
	power := new(big.Int).Quo(one, big.NewInt(x))
	sum := new(big.Int).Set(power)
	xx := big.NewInt(x * x)
	k := int64(1)
	for power.Sign() != 0 {
		power.Quo(power, xx)
		t := new(big.Int).Quo(power, big.NewInt(2*k+1))
		if k%2 == 1 {
			sum.Sub(sum, t)
		} else {
			sum.Add(sum, t)
		}
		k++
	}
	return sum
}

func piDigits(n int) string {
	a := new(big.Int).Mul(atanInv(5, n), big.NewInt(16))
	b := new(big.Int).Mul(atanInv(239, n), big.NewInt(4))
	return new(big.Int).Sub(a, b).String()[:n]
}

func modpow(base, exp, m *big.Int) *big.Int {
	result := big.NewInt(1)
	b := new(big.Int).Rem(base, m)
	e := new(big.Int).Set(exp)
	two := big.NewInt(2)
	r := new(big.Int)
	for e.Sign() > 0 {
		e.QuoRem(e, two, r)
		if r.Sign() != 0 {
			result.Rem(result.Mul(result, b), m)
		}
		b.Rem(b.Mul(b, b), m)
	}
	return result
}

func digitSum(s string) int {
	t := 0
	for _, c := range s {
		t += int(c - '0')
	}
	return t
}

func main() {
	n := 6000
	e := eDigits(n)
	fmt.Printf("e: %s...%s (digit sum %d)\n", e[:40], e[n-20:], digitSum(e))
	p := piDigits(n)
	fmt.Printf("pi: %s...%s (digit sum %d)\n", p[:40], p[n-20:], digitSum(p))

	f := big.NewInt(1)
	for k := int64(2); k <= 3000; k++ {
		f.Mul(f, big.NewInt(k))
	}
	ft := f.String()
	zeros := len(ft) - len(strings.TrimRight(ft, "0"))
	fmt.Printf("3000!: %d digits, %d trailing zeros, digit sum %d\n", len(ft), zeros, digitSum(ft))

	// An RSA-sized modulus: two 155-digit numbers built from the digits of pi and e.
	m := new(big.Int)
	m.SetString(p[:155], 10)
	q := new(big.Int)
	q.SetString(e[:155], 10)
	m.Mul(m, q)
	m.Add(m, big.NewInt(1))
	exp := new(big.Int)
	exp.SetString(p[1000:1300], 10)
	check := 0
	for i := int64(0); i < 60; i++ {
		base := new(big.Int).Add(big.NewInt(i*i+2), new(big.Int).Lsh(big.NewInt(i+1), 700))
		r := modpow(base, exp, m).String()
		check = (check*7 + digitSum(r)) % 1000003
		if i%20 == 0 {
			fmt.Printf("modpow %d: ...%s\n", i, r[len(r)-30:])
		}
	}
	fmt.Printf("modpow check %d\n", check)
}

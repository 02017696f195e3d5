package main

import (
	"fmt"
	"math/big"
)

func fact(n int64) *big.Int {
	r := big.NewInt(1)
	for i := int64(2); i <= n; i++ {
		r.Mul(r, big.NewInt(i))
	}
	return r
}

func digitSum(t string) int {
	s := 0
	for _, c := range t {
		if c != '-' {
			s += int(c - '0')
		}
	}
	return s
}

func show(name string, v *big.Int) {
	t := v.String()
	fmt.Printf("%s: %d digits, digit sum %d\n", name, len(t), digitSum(t))
}

func main() {
	f := fact(15000)
	show("15000!", f)
	p := new(big.Int).Exp(big.NewInt(7), big.NewInt(120000), nil)
	show("7^120000", p)
	q, r := new(big.Int).QuoRem(p, f, new(big.Int))
	show("q", q)
	show("r", r)
	back := new(big.Int).Mul(q, f)
	back.Add(back, r)
	fmt.Printf("q*f+r == p: %v\n", back.Cmp(p) == 0)
	g, _ := new(big.Int).SetString(f.String(), 10)
	fmt.Printf("parse back: %v\n", g.Cmp(f) == 0)
	acc := big.NewInt(0)
	k := big.NewInt(1)
	for i := int64(0); i < 3000; i++ {
		k.Mul(k, big.NewInt(3))
		k.Add(k, big.NewInt(i))
		acc.Add(acc, k)
		acc.Sub(acc, big.NewInt(i*i))
	}
	show("acc", acc)
}

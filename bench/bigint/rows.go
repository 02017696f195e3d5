// The twin of rows.zyl: the same four rows, milliseconds on stderr.
package main

import (
	"fmt"
	"math/big"
	"os"
	"time"
)

func digitSum(t string) int {
	s := 0
	for _, c := range t {
		if c != '-' {
			s += int(c - '0')
		}
	}
	return s
}

func show(name, t string) {
	fmt.Printf("%s: %d digits, digit sum %d\n", name, len(t), digitSum(t))
}

func took(name string, start time.Time) {
	fmt.Fprintf(os.Stderr, "%s %d\n", name, time.Since(start).Milliseconds())
}

func main() {
	start := time.Now()
	f := big.NewInt(1)
	for i := int64(2); i <= 50000; i++ {
		f.Mul(f, big.NewInt(i))
	}
	took("factorial", start)
	a := new(big.Int).Exp(big.NewInt(7), big.NewInt(118000), nil)
	a.Add(a, big.NewInt(12345))
	b := new(big.Int).Exp(big.NewInt(3), big.NewInt(209600), nil)
	b.Sub(b, big.NewInt(1))
	start = time.Now()
	p := new(big.Int).Mul(a, b)
	for k := int64(0); k < 4; k++ {
		p = new(big.Int).Mul(a, b)
		p.Add(p, big.NewInt(k))
	}
	took("multiply", start)
	start = time.Now()
	q, r := new(big.Int), new(big.Int)
	for k := int64(0); k < 3; k++ {
		n := new(big.Int).Add(p, big.NewInt(k*977))
		q, r = new(big.Int).QuoRem(n, a, new(big.Int))
	}
	took("divide", start)
	start = time.Now()
	t := f.String()
	took("to_text", start)
	show("50000!", t)
	show("a*b", p.String())
	show("q", q.String())
	show("r", r.String())
}

package main

import (
	"fmt"
	"math/big"
)

func digitSum(t string) int {
	s := 0
	for _, c := range t {
		s += int(c - '0')
	}
	return s
}

func main() {
	a := big.NewInt(0)
	b := big.NewInt(1)
	digits, sums := 0, 0
	for n := 1; n <= 60000; n++ {
		next := new(big.Int).Add(a, b)
		a, b = b, next
		if n%20 == 0 {
			t := a.String()
			digits += len(t)
			sums += digitSum(t)
			if n%6000 == 0 {
				fmt.Printf("F(%d) has %d digits: %s...%s\n", n, len(t), t[:20], t[len(t)-20:])
			}
		}
	}
	fmt.Printf("Fibonacci every 20th: %d digits, digit sum %d\n", digits, sums)

	c := big.NewInt(1)
	check, longest := 0, 0
	for n := 0; n < 5000; n++ {
		t := c.String()
		longest = len(t)
		check = (check*31 + digitSum(t) + len(t)) % 1000000007
		if n%500 == 0 {
			k := len(t)
			if k > 30 {
				k = 30
			}
			fmt.Printf("C(%d) = %s (%d digits)\n", n, t[:k], len(t))
		}
		c = new(big.Int).Mul(c, big.NewInt(int64(2*(2*n+1))))
		c.Quo(c, big.NewInt(int64(n+2)))
	}
	m := 4999
	binom := big.NewInt(1)
	for k := 1; k <= m; k++ {
		binom.Mul(binom, big.NewInt(int64(m+k)))
		binom.Quo(binom, big.NewInt(int64(k)))
	}
	last := new(big.Int).Quo(binom, big.NewInt(int64(m+1)))
	again := big.NewInt(1)
	for n := 0; n < m; n++ {
		again.Mul(again, big.NewInt(int64(2*(2*n+1))))
		again.Quo(again, big.NewInt(int64(n+2)))
	}
	fmt.Printf("C(%d) by binomial agrees: %v, %d digits, checksum %d\n", m, last.Cmp(again) == 0, longest, check)
}

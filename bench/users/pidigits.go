package main

import (
	"fmt"
	"math/big"
	"strings"
)

func main() {
	n := 6000
	acc := big.NewInt(0)
	den := big.NewInt(1)
	num := big.NewInt(1)
	t1 := new(big.Int)
	t2 := new(big.Int)
	k := 0
	i := 0
	var line strings.Builder
	for i < n {
		k++
		k2 := big.NewInt(int64(2*k + 1))
		t1.Mul(num, big.NewInt(2))
		acc.Add(acc, t1)
		acc.Mul(acc, k2)
		den.Mul(den, k2)
		num.Mul(num, big.NewInt(int64(k)))
		if num.Cmp(acc) > 0 {
			continue
		}
		t1.Mul(num, big.NewInt(3))
		t1.Add(t1, acc)
		t1.Quo(t1, den)
		t2.Mul(num, big.NewInt(4))
		t2.Add(t2, acc)
		t2.Quo(t2, den)
		if t1.Cmp(t2) != 0 {
			continue
		}
		d := t1.Int64()
		fmt.Fprintf(&line, "%d", d)
		i++
		if i%10 == 0 {
			fmt.Printf("%s\t:%d\n", line.String(), i)
			line.Reset()
		}
		t1.Mul(den, big.NewInt(d))
		acc.Sub(acc, t1)
		acc.Mul(acc, big.NewInt(10))
		num.Mul(num, big.NewInt(10))
	}
	if line.Len() > 0 {
		fmt.Printf("%-10s\t:%d\n", line.String(), i)
	}
}

// Go twin of closures.zyl.
package main

import (
	"fmt"
	"sort"
	"strings"
)

type Order struct{ id, qty, price, region int }

func makeScaler(pct int) func(int) int { return func(x int) int { return x * pct / 100 } }

func mapI(xs []int, f func(int) int) []int {
	out := make([]int, 0, len(xs))
	for _, x := range xs {
		out = append(out, f(x))
	}
	return out
}

func filterI(xs []int, f func(int) bool) []int {
	var out []int
	for _, x := range xs {
		if f(x) {
			out = append(out, x)
		}
	}
	return out
}

func fold(xs []int, a int, f func(int, int) int) int {
	for _, x := range xs {
		a = f(a, x)
	}
	return a
}

func show(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	seed := 2024
	var orders []Order
	for i := 0; i < 400000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		a := seed / 65536
		seed = (seed*1103515245 + 12345) % 2147483648
		b := seed / 65536
		orders = append(orders, Order{i, a%20 + 1, b%5000 + 50, (a + b) % 8})
	}
	steps := []func(int) int{
		func(x int) int { return x + 17 },
		makeScaler(90),
		func(x int) int {
			if x > 10000 {
				return x - 250
			}
			return x
		},
		makeScaler(108),
		func(x int) int { return x % 1000003 },
	}
	grand := 0
	for round := 0; round < 5; round++ {
		totals := make([]int, 0, len(orders))
		for _, o := range orders {
			totals = append(totals, o.qty*o.price)
		}
		lim := 20000 + round*1000
		big := filterI(totals, func(t int) bool { return t > lim })
		adjusted := mapI(big, func(t int) int {
			for _, f := range steps {
				t = f(t)
			}
			return t
		})
		s := fold(adjusted, 0, func(a, b int) int { return (a + b) % 1000000007 })
		grand = (grand + s) % 1000000007
		fmt.Printf("round %d: %d big, sum %d\n", round, len(big), s)
	}
	byRegion := make([]int, 8)
	for r := 0; r < 8; r++ {
		for _, o := range orders {
			if o.region == r {
				byRegion[r] += o.qty
			}
		}
	}
	fmt.Printf("qty by region %s\n", show(byRegion))
	var heavy []Order
	for _, o := range orders {
		if o.qty >= 18 {
			heavy = append(heavy, o)
		}
	}
	sort.SliceStable(heavy, func(a, b int) bool {
		return -(heavy[a].qty*heavy[a].price*1000000 + heavy[a].id) < -(heavy[b].qty*heavy[b].price*1000000 + heavy[b].id)
	})
	ids := make([]int, 5)
	for i := range ids {
		ids[i] = heavy[i].id
	}
	fmt.Printf("heaviest %s\n", show(ids))
	var evens []int
	for _, o := range orders {
		if o.id%2 == 0 {
			evens = append(evens, o.price)
		}
	}
	evens = filterI(evens, func(p int) bool { return p%3 == 0 })
	mx := fold(evens, 0, func(a, b int) int {
		if b > a {
			return b
		}
		return a
	})
	fmt.Printf("evens %d max %d grand %d\n", len(evens), mx, grand)
}

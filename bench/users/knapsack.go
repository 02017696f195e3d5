// 0/1 knapsack by dynamic programming over a 2-D table (items x capacity),
// four generated instances; the chosen items are read back from the table.
package main

import "fmt"

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func solve(weights, values []int, cap int) (int, []int) {
	n := len(weights)
	best := make([][]int, n+1)
	for i := range best {
		best[i] = make([]int, cap+1)
	}
	for i := 1; i <= n; i++ {
		w, v := weights[i-1], values[i-1]
		prev, row := best[i-1], best[i]
		for c := 0; c <= cap; c++ {
			row[c] = prev[c]
			if c >= w && prev[c-w]+v > row[c] {
				row[c] = prev[c-w] + v
			}
		}
	}
	chosen := []int{}
	c := cap
	for i := n; i > 0; i-- {
		if best[i][c] != best[i-1][c] {
			chosen = append(chosen, i-1)
			c -= weights[i-1]
		}
	}
	return best[n][cap], chosen
}

func main() {
	seed := 4242
	for round := 0; round < 4; round++ {
		n := 400 + round*50
		cap := 15000 + round*2000
		weights := []int{}
		values := []int{}
		for i := 0; i < n; i++ {
			w := rnd(&seed)%300 + 10
			weights = append(weights, w)
			values = append(values, w*(rnd(&seed)%40+80)/100+rnd(&seed)%50)
		}
		total, chosen := solve(weights, values, cap)
		used := 0
		for _, i := range chosen {
			used += weights[i]
		}
		fmt.Printf("round %d: %d items, capacity %d: best %d with %d items, weight %d\n", round, n, cap, total, len(chosen), used)
		line := ""
		for j, i := range chosen {
			if j == 10 {
				break
			}
			line += fmt.Sprintf(" %d", i)
		}
		fmt.Printf("  last picks:%s\n", line)
	}
}

// Sprague-Grundy values of four impartial games, each by the minimum
// excluded value over the moves of every heap size: Kayles (knock down one
// pin or two adjacent ones, maybe splitting the row), Dawson's Kayles (two
// adjacent only), Grundy's game (split a heap into two unequal heaps) and
// the subtraction game of {1, 3, 4}. Finds each table's period and
// pre-period where it has one, then plays generated positions of several
// rows: the xor of the values says who wins, and a winning move is found
// by searching the moves of each row. Prints each table's start, its
// largest value and period, and the positions' tallies.
package main

import (
	"fmt"
	"os"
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

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func options(game string, n int) [][2]int {
	out := [][2]int{}
	if game == "kayles" || game == "dawson" {
		for _, take := range []int{1, 2} {
			if game == "dawson" && take == 1 {
				continue
			}
			if n >= take {
				for a := 0; a <= (n-take)/2; a++ {
					out = append(out, [2]int{a, n - take - a})
				}
			}
		}
	} else if game == "grundy" {
		for a := 1; a < n; a++ {
			if a < n-a {
				out = append(out, [2]int{a, n - a})
			}
		}
	} else {
		for _, take := range []int{1, 3, 4} {
			if n >= take {
				out = append(out, [2]int{n - take, 0})
			}
		}
	}
	return out
}

func table(game string, size int) []int {
	g := []int{}
	seen := make([]int, size+2)
	for i := range seen {
		seen[i] = -1
	}
	for n := 0; n < size; n++ {
		if game == "kayles" || game == "dawson" {
			for _, take := range []int{1, 2} {
				if (game == "kayles" || take == 2) && n >= take {
					for a := 0; a <= (n-take)/2; a++ {
						seen[g[a]^g[n-take-a]] = n
					}
				}
			}
		} else if game == "grundy" {
			for a := 1; a < n-a; a++ {
				seen[g[a]^g[n-a]] = n
			}
		} else {
			for _, take := range []int{1, 3, 4} {
				if n >= take {
					seen[g[n-take]] = n
				}
			}
		}
		mex := 0
		for seen[mex] == n {
			mex++
		}
		g = append(g, mex)
	}
	return g
}

func period(g []int) (int, int, bool) {
	n := len(g)
	for p := 1; p < n/4; p++ {
		start := n - p
		for start > 0 && g[start-1] == g[start-1+p] {
			start--
		}
		if start < n/2 {
			return p, start, true
		}
	}
	return 0, 0, false
}

func list(xs []int) string {
	parts := make([]string, len(xs))
	for i, x := range xs {
		parts[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	size := sizeArg(16000)
	r := &rng{s: 31337}
	for _, game := range []string{"kayles", "dawson", "grundy", "subtract134"} {
		g := table(game, size)
		top := 0
		for _, v := range g {
			if v > top {
				top = v
			}
		}
		fmt.Printf("%s: %s, largest %d\n", game, list(g[0:24]), top)
		if p, start, ok := period(g); ok {
			fmt.Printf("  period %d from %d\n", p, start)
		} else {
			fmt.Printf("  no period within %d\n", size)
		}
		wins, shown := 0, 0
		limit := size
		if game == "grundy" {
			limit = 600
		}
		for t := 0; t < 4000; t++ {
			k := 1 + r.next(5)
			rows := make([]int, k)
			for i := range rows {
				rows[i] = 1 + r.next(limit-1)
			}
			x := 0
			for _, row := range rows {
				x ^= g[row]
			}
			if x == 0 {
				continue
			}
			wins++
			answer := ""
			for i, row := range rows {
				want := x ^ g[row]
				if want < g[row] || game == "grundy" {
					for _, o := range options(game, row) {
						if g[o[0]]^g[o[1]] == want {
							answer = fmt.Sprintf("row %d of %d -> %d + %d", i, row, o[0], o[1])
							break
						}
					}
				}
				if answer != "" {
					break
				}
			}
			if answer == "" {
				panic("no winning move")
			}
			if shown < 2 {
				fmt.Printf("  %s xor %d: %s\n", list(rows), x, answer)
				shown++
			}
		}
		fmt.Printf("  %d of 4000 positions won by the first player\n", wins)
	}
}

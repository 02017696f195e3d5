// The numbers game: six numbers drawn from the large (25, 50, 75, 100) and
// the small (1 to 10, twice each) and a target from 101 to 999; combine
// numbers by + - * / (whole results only, each number used once at most)
// to reach the target or come closest. A depth-first search over the
// multiset of values still held, each carried with its expression; a pair
// is taken in one order only, and moves that change nothing (times one,
// over one) or make a zero are skipped. Stops at the first exact answer.
package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

type best struct {
	diff, value int
	expr        string
	nodes       int
}

func search(vals []int, exprs []string, target int, b *best) {
	b.nodes++
	for k, v := range vals {
		d := target - v
		if v > target {
			d = v - target
		}
		if d < b.diff {
			b.diff, b.value, b.expr = d, v, exprs[k]
		}
	}
	if b.diff == 0 || len(vals) < 2 {
		return
	}
	for i := 0; i < len(vals); i++ {
		for j := i + 1; j < len(vals); j++ {
			big, small := j, i
			if vals[i] >= vals[j] {
				big, small = i, j
			}
			x, y := vals[big], vals[small]
			var rest []int
			var restE []string
			for k := range vals {
				if k != i && k != j {
					rest = append(rest, vals[k])
					restE = append(restE, exprs[k])
				}
			}
			for op := 0; op < 4; op++ {
				if op == 2 && (y == 1 || x == 1) {
					continue
				}
				if op == 1 && x == y {
					continue
				}
				if op == 3 && (y == 1 || x%y != 0) {
					continue
				}
				var v int
				var sign string
				switch op {
				case 0:
					v, sign = x+y, "+"
				case 1:
					v, sign = x-y, "-"
				case 2:
					v, sign = x*y, "*"
				default:
					v, sign = x/y, "/"
				}
				rest = append(rest, v)
				restE = append(restE, "("+exprs[big]+" "+sign+" "+exprs[small]+")")
				search(rest, restE, target, b)
				rest = rest[:len(rest)-1]
				restE = restE[:len(restE)-1]
				if b.diff == 0 {
					return
				}
			}
		}
	}
}

func show(xs []int) string {
	s := make([]string, len(xs))
	for i, x := range xs {
		s[i] = strconv.Itoa(x)
	}
	return "[" + strings.Join(s, ", ") + "]"
}

func main() {
	rounds := 30
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			rounds = v
		}
	}
	r := &rng{4711}
	exact, nodes := 0, 0
	for round := 0; round < rounds; round++ {
		var small []int
		for t := 0; t < 2; t++ {
			for k := 1; k <= 10; k++ {
				small = append(small, k)
			}
		}
		large := []int{25, 50, 75, 100}
		nl := r.next(5)
		var nums []int
		for t := 0; t < nl; t++ {
			k := r.next(len(large))
			nums = append(nums, large[k])
			large = append(large[:k], large[k+1:]...)
		}
		for t := nl; t < 6; t++ {
			k := r.next(len(small))
			nums = append(nums, small[k])
			small = append(small[:k], small[k+1:]...)
		}
		target := 101 + r.next(899)
		b := &best{diff: 1000000}
		exprs := make([]string, len(nums))
		for i, v := range nums {
			exprs[i] = strconv.Itoa(v)
		}
		search(nums, exprs, target, b)
		nodes += b.nodes
		if b.diff == 0 {
			exact++
		}
		if round < 12 || b.diff > 0 {
			fmt.Printf("%s -> %d: %s = %d (%d positions)\n", show(nums), target, b.expr, b.value, b.nodes)
		}
	}
	fmt.Printf("%d of %d exact, %d positions searched\n", exact, rounds, nodes)
}

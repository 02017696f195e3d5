package main

import (
	"bufio"
	"fmt"
	"os"
	"strings"
)

type Op struct{ kind, i, j int }

var seed = 1234

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func makeLine(words []string, n int) string {
	a := words[rnd()%len(words)]
	b := words[rnd()%len(words)]
	c := words[rnd()%len(words)]
	return fmt.Sprintf("%s %s %s %d", a, b, c, n%10)
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	words := []string{"alpha", "beta", "gamma", "delta", "return", "if", "else", "x", "y", "count", "total", "end"}
	var a []string
	for k := 0; k < 5000; k++ {
		a = append(a, makeLine(words, k))
	}
	var b []string
	for k := range a {
		r := rnd() % 40
		if r == 0 {
			continue
		}
		if r == 1 {
			b = append(b, makeLine(words, k))
		} else if r == 2 {
			b = append(b, makeLine(words, k+1))
			b = append(b, a[k])
		} else {
			b = append(b, a[k])
		}
	}
	xs := strings.Split(strings.Join(a, "\n"), "\n")
	ys := strings.Split(strings.Join(b, "\n"), "\n")
	n, m := len(xs), len(ys)
	w := m + 1
	dp := make([]int32, (n+1)*w)
	for i := n - 1; i >= 0; i-- {
		for j := m - 1; j >= 0; j-- {
			if xs[i] == ys[j] {
				dp[i*w+j] = dp[(i+1)*w+j+1] + 1
			} else {
				down, right := dp[(i+1)*w+j], dp[i*w+j+1]
				if down >= right {
					dp[i*w+j] = down
				} else {
					dp[i*w+j] = right
				}
			}
		}
	}
	var ops []Op
	i, j := 0, 0
	for i < n || j < m {
		if i < n && j < m && xs[i] == ys[j] {
			ops = append(ops, Op{0, i, j})
			i++
			j++
		} else if j >= m || (i < n && dp[(i+1)*w+j] >= dp[i*w+j+1]) {
			ops = append(ops, Op{1, i, j})
			i++
		} else {
			ops = append(ops, Op{2, i, j})
			j++
		}
	}
	fmt.Fprintln(out, "--- a")
	fmt.Fprintln(out, "+++ b")
	hunks, removed, added := 0, 0, 0
	at := 0
	for at < len(ops) {
		if ops[at].kind == 0 {
			at++
			continue
		}
		last := at
		for k := at + 1; k < len(ops); k++ {
			if ops[k].kind != 0 {
				if k-last-1 > 6 {
					break
				}
				last = k
			}
		}
		start := 0
		if at > 3 {
			start = at - 3
		}
		stop := len(ops)
		if last+4 < len(ops) {
			stop = last + 4
		}
		ca, cb := 0, 0
		for q := start; q < stop; q++ {
			if ops[q].kind != 2 {
				ca++
			}
			if ops[q].kind != 1 {
				cb++
			}
		}
		fmt.Fprintf(out, "@@ -%d,%d +%d,%d @@\n", ops[start].i+1, ca, ops[start].j+1, cb)
		for q := start; q < stop; q++ {
			o := ops[q]
			switch o.kind {
			case 0:
				fmt.Fprintln(out, " "+xs[o.i])
			case 1:
				fmt.Fprintln(out, "-"+xs[o.i])
				removed++
			default:
				fmt.Fprintln(out, "+"+ys[o.j])
				added++
			}
		}
		hunks++
		at = stop
	}
	fmt.Fprintf(out, "%d and %d lines, common %d, %d hunks, -%d +%d\n", n, m, dp[0], hunks, removed, added)
}

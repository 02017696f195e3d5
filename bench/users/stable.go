// Stable matching by Gale-Shapley: proposers with generated preference
// lists (each a shuffled list skewed towards popular receivers) propose in
// turn; each receiver keeps the best offer by a rank table. The matching is
// checked for blocking pairs, and the same is done for hospitals with
// capacities and residents, where a full hospital drops its worst resident.
package main

import (
	"fmt"
	"os"
	"strconv"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

// prefs builds n lists over m choices: a shuffle where earlier choices tend to come first.
func prefs(r *rng, n, m, keep int) [][]int {
	out := make([][]int, n)
	for i := range out {
		p := make([]int, m)
		for j := range p {
			p[j] = j
		}
		for j := m - 1; j > 0; j-- {
			k := r.next(j + 1)
			if r.next(3) == 0 {
				k = r.next(k + 1) // lean towards the front: popular choices
			}
			p[j], p[k] = p[k], p[j]
		}
		out[i] = p[:keep]
	}
	return out
}

// ranks gives rank[i][j] = where j stands in i's list, m when it isn't there.
func ranks(p [][]int, m int) [][]int {
	out := make([][]int, len(p))
	for i, l := range p {
		r := make([]int, m)
		for j := range r {
			r[j] = m
		}
		for k, j := range l {
			r[j] = k
		}
		out[i] = r
	}
	return out
}

func marriage(r *rng, n int) {
	men := prefs(r, n, n, n)
	women := prefs(r, n, n, n)
	wr := ranks(women, n)
	husband := make([]int, n)
	wife := make([]int, n)
	next := make([]int, n)
	for i := range husband {
		husband[i], wife[i] = -1, -1
	}
	free := make([]int, 0, n)
	for i := n - 1; i >= 0; i-- {
		free = append(free, i)
	}
	proposals := 0
	for len(free) > 0 {
		m := free[len(free)-1]
		w := men[m][next[m]]
		next[m]++
		proposals++
		if h := husband[w]; h < 0 {
			husband[w], wife[m] = m, w
			free = free[:len(free)-1]
		} else if wr[w][m] < wr[w][h] {
			husband[w], wife[m], wife[h] = m, w, -1
			free[len(free)-1] = h
		}
	}
	mr := ranks(men, n)
	blocking := 0
	for m := 0; m < n; m++ {
		// every woman m likes better than his wife must like her husband better than m
		for _, w := range men[m][:mr[m][wife[m]]] {
			if wr[w][m] < wr[w][husband[w]] {
				blocking++
			}
		}
	}
	sm, sw := 0, 0
	for m := 0; m < n; m++ {
		sm += mr[m][wife[m]]
		sw += wr[wife[m]][m]
	}
	fmt.Printf("marriage of %d: %d proposals, %d blocking pairs, mean rank %.3f for proposers and %.3f for receivers\n",
		n, proposals, blocking, float64(sm)/float64(n), float64(sw)/float64(n))
	fmt.Printf("first wives: %v\n", wife[:10])
}

func hospitals(r *rng, nh, nr int) {
	caps := make([]int, nh)
	total := 0
	for h := range caps {
		caps[h] = 1 + r.next(12)
		total += caps[h]
	}
	res := prefs(r, nr, nh, 20)
	hosp := prefs(r, nh, nr, nr)
	hr := ranks(hosp, nr)
	placed := make([]int, nr)
	next := make([]int, nr)
	taken := make([][]int, nh) // each hospital's residents, worst last after a sort on insert
	for i := range placed {
		placed[i] = -1
	}
	free := make([]int, 0, nr)
	for i := nr - 1; i >= 0; i-- {
		free = append(free, i)
	}
	proposals := 0
	for len(free) > 0 {
		x := free[len(free)-1]
		if next[x] == len(res[x]) {
			free = free[:len(free)-1] // ran out of choices: stays unplaced
			continue
		}
		h := res[x][next[x]]
		next[x]++
		proposals++
		t := taken[h]
		if len(t) == caps[h] && hr[h][x] > hr[h][t[len(t)-1]] {
			continue
		}
		free = free[:len(free)-1]
		if len(t) == caps[h] {
			worst := t[len(t)-1]
			t = t[:len(t)-1]
			placed[worst] = -1
			free = append(free, worst)
		}
		// insert x keeping the list in the hospital's order
		k := len(t)
		t = append(t, x)
		for k > 0 && hr[h][t[k-1]] > hr[h][x] {
			t[k] = t[k-1]
			k--
		}
		t[k] = x
		taken[h] = t
		placed[x] = h
	}
	rr := ranks(res, nh)
	blocking, unplaced, filled := 0, 0, 0
	for x := 0; x < nr; x++ {
		if placed[x] < 0 {
			unplaced++
		}
		limit := len(res[x])
		if placed[x] >= 0 {
			limit = rr[x][placed[x]]
		}
		for _, h := range res[x][:limit] {
			t := taken[h]
			if len(t) < caps[h] || hr[h][x] < hr[h][t[len(t)-1]] {
				blocking++
			}
		}
	}
	for h := range taken {
		filled += len(taken[h])
	}
	fmt.Printf("hospitals %d with %d places, residents %d: %d proposals, %d placed, %d unplaced, %d blocking pairs\n",
		nh, total, nr, proposals, filled, unplaced, blocking)
	for h := range taken {
		if len(taken[h]) > 0 {
			fmt.Printf("hospital %d takes %v\n", h, taken[h])
			break
		}
	}
}

func main() {
	n := 2000
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			n = v
		}
	}
	r := &rng{s: 31337}
	marriage(r, n)
	hospitals(r, n/4, n*3)
}

package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type Meeting struct {
	start, end, prio int
	name             string
}

var seed = 42

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

type pair struct{ a, b int }

func less(x, y pair) bool { return x.a < y.a || (x.a == y.a && x.b < y.b) }

func heapPush(h []pair, it pair) []pair {
	h = append(h, it)
	i := len(h) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !less(h[i], h[up]) {
			break
		}
		h[up], h[i] = h[i], h[up]
		i = up
	}
	return h
}

func heapPop(h []pair) ([]pair, pair) {
	top := h[0]
	last := h[len(h)-1]
	h = h[:len(h)-1]
	if len(h) > 0 {
		h[0] = last
		i := 0
		for {
			l, r, m := 2*i+1, 2*i+2, i
			if l < len(h) && less(h[l], h[m]) {
				m = l
			}
			if r < len(h) && less(h[r], h[m]) {
				m = r
			}
			if m == i {
				break
			}
			h[m], h[i] = h[i], h[m]
			i = m
		}
	}
	return h, top
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	n := 300000
	teams := []string{"ops", "web", "data", "infra", "sales", "legal"}
	ms := []Meeting{}
	for i := 0; i < n; i++ {
		a := rnd()
		start := (a*32768 + rnd()) % 50000000
		length := rnd()%400 + 1
		prio := rnd() % 10
		team := teams[rnd()%len(teams)]
		ms = append(ms, Meeting{start, start + length, prio, fmt.Sprintf("%s-%d", team, i)})
	}
	byStart := append([]Meeting(nil), ms...)
	sort.Slice(byStart, func(i, j int) bool {
		a, b := byStart[i], byStart[j]
		if a.start != b.start {
			return a.start < b.start
		}
		if a.prio != b.prio {
			return a.prio > b.prio
		}
		return a.name < b.name
	})
	fmt.Fprintf(w, "first: %s %d last: %s %d\n", byStart[0].name, byStart[0].start, byStart[n-1].name, byStart[n-1].start)

	free := []pair{}
	perRoom := []int{}
	for _, m := range byStart {
		if len(free) > 0 && free[0].a <= m.start {
			var p pair
			free, p = heapPop(free)
			perRoom[p.b]++
			free = heapPush(free, pair{m.end, p.b})
		} else {
			free = heapPush(free, pair{m.end, len(perRoom)})
			perRoom = append(perRoom, 1)
		}
	}
	fmt.Fprintf(w, "rooms: %d\n", len(perRoom))
	busiest := []pair{}
	for r, c := range perRoom {
		busiest = append(busiest, pair{c, r})
	}
	sort.Slice(busiest, func(i, j int) bool {
		if busiest[i].a != busiest[j].a {
			return busiest[i].a > busiest[j].a
		}
		return busiest[i].b < busiest[j].b
	})
	for _, p := range busiest[:5] {
		fmt.Fprintf(w, "  room %3d: %d meetings\n", p.b, p.a)
	}

	blocks, covered, longest := 0, 0, 0
	bs, be := byStart[0].start, byStart[0].end
	for _, m := range byStart {
		if m.start > be {
			blocks++
			covered += be - bs
			longest = max(longest, be-bs)
			bs, be = m.start, m.end
		} else if m.end > be {
			be = m.end
		}
	}
	blocks++
	covered += be - bs
	longest = max(longest, be-bs)
	fmt.Fprintf(w, "blocks: %d covered: %d longest: %d\n", blocks, covered, longest)

	byEnd := append([]Meeting(nil), ms...)
	sort.Slice(byEnd, func(i, j int) bool {
		a, b := byEnd[i], byEnd[j]
		if a.end != b.end {
			return a.end < b.end
		}
		if a.start != b.start {
			return a.start < b.start
		}
		return a.name < b.name
	})
	chosen, lastEnd := 0, -1
	for _, m := range byEnd {
		if m.start >= lastEnd {
			chosen++
			lastEnd = m.end
		}
	}
	fmt.Fprintf(w, "non-overlapping: %d\n", chosen)

	ends := make([]int, n)
	for i, m := range byEnd {
		ends[i] = m.end
	}
	best := make([]int, n+1)
	for i, m := range byEnd {
		lo, hi := 0, i
		for lo < hi {
			mid := (lo + hi) / 2
			if ends[mid] <= m.start {
				lo = mid + 1
			} else {
				hi = mid
			}
		}
		take := best[lo] + (m.prio+1)*(m.end-m.start)
		best[i+1] = max(best[i], take)
	}
	fmt.Fprintf(w, "weighted best: %d\n", best[n])

	top := append([]Meeting(nil), ms...)
	sort.Slice(top, func(i, j int) bool {
		a, b := top[i], top[j]
		if a.prio != b.prio {
			return a.prio > b.prio
		}
		if a.start-a.end != b.start-b.end {
			return a.start-a.end < b.start-b.end
		}
		return a.name < b.name
	})
	for _, m := range top[:8] {
		fmt.Fprintf(w, "  %-12s prio %d len %5d at %d\n", m.name, m.prio, m.end-m.start, m.start)
	}
	perTeam := map[string]int{}
	for _, m := range ms {
		team := strings.Split(m.name, "-")[0]
		perTeam[team] += m.end - m.start
	}
	keys := []string{}
	for k := range perTeam {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, t := range keys {
		fmt.Fprintf(w, "%6s: %d\n", t, perTeam[t])
	}
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

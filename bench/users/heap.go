package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
)

type Before[T any] interface {
	before(o T) bool
}

type Int int

func (a Int) before(o Int) bool { return a < o }

type Heap[T Before[T]] struct{ items []T }

func (h *Heap[T]) Len() int { return len(h.items) }

func (h *Heap[T]) top() (T, bool) {
	var z T
	if len(h.items) == 0 {
		return z, false
	}
	return h.items[0], true
}

func (h *Heap[T]) push(x T) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		up := (i - 1) / 2
		if !h.items[i].before(h.items[up]) {
			break
		}
		h.items[i], h.items[up] = h.items[up], h.items[i]
		i = up
	}
}

func (h *Heap[T]) pop() (T, bool) {
	var z T
	if len(h.items) == 0 {
		return z, false
	}
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	if len(h.items) == 0 {
		return last, true
	}
	first := h.items[0]
	h.items[0] = last
	n := len(h.items)
	i := 0
	for {
		l := 2*i + 1
		if l >= n {
			break
		}
		c := l
		if l+1 < n && h.items[l+1].before(h.items[l]) {
			c = l + 1
		}
		if !h.items[c].before(h.items[i]) {
			break
		}
		h.items[i], h.items[c] = h.items[c], h.items[i]
		i = c
	}
	return first, true
}

type Desc struct{ v int }

func (a Desc) before(o Desc) bool { return a.v > o.v }

type Sale struct {
	day    int
	shop   string
	amount int
}

type Cursor struct {
	run, at int
	head    Sale
}

func (a Cursor) before(o Cursor) bool {
	if a.head.day != o.head.day {
		return a.head.day < o.head.day
	}
	if a.head.shop != o.head.shop {
		return a.head.shop < o.head.shop
	}
	return a.run < o.run
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	seed := 7
	h := &Heap[Int]{}
	for i := 0; i < 600000; i++ {
		a := rnd(&seed)
		h.push(Int(a*32768 + rnd(&seed)))
	}
	prev := Int(-1)
	ordered := true
	sum := 0
	for {
		v, ok := h.pop()
		if !ok {
			break
		}
		if v < prev {
			ordered = false
		}
		prev = v
		sum = (sum*7 + int(v)) % 1000000007
	}
	fmt.Fprintf(w, "heapsort ordered=%v checksum %d\n", ordered, sum)

	shops := []string{"north", "south", "east", "west", "harbour", "market", "station"}
	var runs [][]Sale
	for r := 0; r < 400; r++ {
		day := 0
		var run []Sale
		cnt := rnd(&seed)%1500 + 100
		for k := 0; k < cnt; k++ {
			day += rnd(&seed) % 3
			shop := shops[rnd(&seed)%len(shops)]
			run = append(run, Sale{day, shop, rnd(&seed) % 5000})
		}
		sort.SliceStable(run, func(i, j int) bool {
			if run[i].day != run[j].day {
				return run[i].day < run[j].day
			}
			return run[i].shop < run[j].shop
		})
		runs = append(runs, run)
	}
	cursors := &Heap[Cursor]{}
	for r, run := range runs {
		cursors.push(Cursor{r, 0, run[0]})
	}
	merged, bad, lastDay, perDay, busiest, busiestDay := 0, 0, -1, 0, 0, 0
	lastShop := ""
	for {
		c, ok := cursors.pop()
		if !ok {
			break
		}
		s := c.head
		if s.day < lastDay || (s.day == lastDay && s.shop < lastShop) {
			bad++
		}
		if s.day != lastDay {
			perDay = 0
		}
		perDay += s.amount
		if perDay > busiest {
			busiest = perDay
			busiestDay = s.day
		}
		lastDay = s.day
		lastShop = s.shop
		if merged%100000 == 0 {
			fmt.Fprintf(w, "merged #%d: day %d %s %d (run %d)\n", merged, s.day, s.shop, s.amount, c.run)
		}
		merged++
		if c.at+1 < len(runs[c.run]) {
			cursors.push(Cursor{c.run, c.at + 1, runs[c.run][c.at+1]})
		}
	}
	fmt.Fprintf(w, "merged %d sales, %d out of order, busiest day %d with %d\n", merged, bad, busiestDay, busiest)

	low := &Heap[Desc]{}
	high := &Heap[Int]{}
	medSum := 0
	for i := 1; i <= 1000000; i++ {
		a := rnd(&seed)
		x := (a*32768 + rnd(&seed)) % 100000
		top, ok := low.top()
		if !ok {
			top = Desc{x}
		}
		if x <= top.v {
			low.push(Desc{x})
		} else {
			high.push(Int(x))
		}
		if low.Len() > high.Len()+1 {
			d, _ := low.pop()
			high.push(Int(d.v))
		} else if high.Len() > low.Len() {
			v, _ := high.pop()
			low.push(Desc{int(v)})
		}
		t, _ := low.top()
		m := t.v
		medSum += m
		if i%200000 == 0 {
			fmt.Fprintf(w, "after %d: median %d, heaps %d/%d\n", i, m, low.Len(), high.Len())
		}
	}
	fmt.Fprintf(w, "median sum %d\n", medSum)
}

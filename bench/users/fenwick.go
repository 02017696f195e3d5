package main

import "fmt"

type Group[T any] interface {
	plus(o T) T
	minus(o T) T
}

type Count struct{ n int }

func (a Count) plus(o Count) Count  { return Count{a.n + o.n} }
func (a Count) minus(o Count) Count { return Count{a.n - o.n} }

type Money struct{ v float64 }

func (a Money) plus(o Money) Money  { return Money{a.v + o.v} }
func (a Money) minus(o Money) Money { return Money{a.v - o.v} }

type Fenwick[T Group[T]] struct{ tree []T }

func newFenwick[T Group[T]](n int) *Fenwick[T] { return &Fenwick[T]{make([]T, n+1)} }

func (f *Fenwick[T]) add(at int, d T) {
	for i := at + 1; i < len(f.tree); i += i & -i {
		f.tree[i] = f.tree[i].plus(d)
	}
}

func (f *Fenwick[T]) prefix(at int) T {
	var s T
	for i := at; i > 0; i -= i & -i {
		s = s.plus(f.tree[i])
	}
	return s
}

func (f *Fenwick[T]) rng(lo, hi int) T { return f.prefix(hi).minus(f.prefix(lo)) }

type Bag struct {
	counts    []int
	size, top int
}

func newBag(bits int) *Bag { return &Bag{make([]int, (1<<bits)+1), 0, 1 << bits} }

func (b *Bag) add(v, d int) {
	for i := v + 1; i <= b.top; i += i & -i {
		b.counts[i] += d
	}
	b.size += d
}

func (b *Bag) rank(v int) int {
	s := 0
	for i := v; i > 0; i -= i & -i {
		s += b.counts[i]
	}
	return s
}

func (b *Bag) kth(k int) (int, bool) {
	if k < 0 || k >= b.size {
		return 0, false
	}
	pos, left := 0, k
	for step := b.top; step > 0; step >>= 1 {
		nxt := pos + step
		if nxt <= b.top && b.counts[nxt] <= left {
			pos = nxt
			left -= b.counts[nxt]
		}
	}
	return pos, true
}

func (b *Bag) kthOr(k, d int) int {
	if v, ok := b.kth(k); ok {
		return v
	}
	return d
}

func lowerCount(xs []int, v int) int {
	lo, hi := 0, len(xs)
	for lo < hi {
		mid := (lo + hi) / 2
		if xs[mid] < v {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	return lo
}

func main() {
	bits := 20
	bag := newBag(bits)
	var live, sorted []int
	seed := 31337
	medians, ranks, kths, wrong, removed := 0, 0, 0, 0, 0
	for step := 0; step < 4000000; step++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := (seed >> 8) % 100
		seed = (seed*1103515245 + 12345) % 2147483648
		v := (seed >> 4) % (1 << bits)
		check := step < 4000
		if r < 55 || len(live) == 0 {
			bag.add(v, 1)
			live = append(live, v)
			if check {
				at := lowerCount(sorted, v)
				sorted = append(sorted, 0)
				copy(sorted[at+1:], sorted[at:])
				sorted[at] = v
			}
		} else if r < 80 {
			at := v % len(live)
			x := live[at]
			live[at] = live[len(live)-1]
			live = live[:len(live)-1]
			bag.add(x, -1)
			removed++
			if check {
				i := lowerCount(sorted, x)
				sorted = append(sorted[:i], sorted[i+1:]...)
			}
		} else if r < 90 {
			got := bag.rank(v)
			ranks = (ranks*31 + got) % 1000000007
			if check && got != lowerCount(sorted, v) {
				wrong++
			}
		} else if r < 97 {
			k := v % (bag.size + 1)
			got, ok := bag.kth(k)
			g := -1
			if ok {
				g = got
			}
			kths = (kths*31 + g + 1) % 1000000007
			if check {
				if ok != (k < len(sorted)) || (ok && got != sorted[k]) {
					wrong++
				}
			}
		} else {
			m := bag.kthOr((bag.size-1)/2, 0)
			medians = (medians*31 + m) % 1000000007
		}
		if step == 3999 {
			fmt.Printf("after 4000 events: %d values, checked against a sorted list, %d wrong\n", bag.size, wrong)
		}
	}
	fmt.Printf("size %d, removed %d, median %d\n", bag.size, removed, bag.kthOr((bag.size-1)/2, -1))
	fmt.Printf("digests: ranks %d, kth %d, medians %d\n", ranks, kths, medians)
	fmt.Printf("min %d, max %d, beyond %d\n", bag.kthOr(0, -1), bag.kthOr(bag.size-1, -1), bag.kthOr(bag.size, -1))
	fmt.Printf("quartiles [%d, %d, %d]\n", bag.kthOr(bag.size*1/4, -1), bag.kthOr(bag.size*2/4, -1), bag.kthOr(bag.size*3/4, -1))
	sums := newFenwick[Money](1000)
	counts := newFenwick[Count](1000)
	for i := 0; i < 1000000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		at := (seed >> 8) % 1000
		sums.add(at, Money{float64(seed%10000) / 100.0})
		counts.add(at, Count{1})
	}
	fmt.Printf("money in 0..500: %.2f, in 250..750: %.2f, all: %.2f\n", sums.rng(0, 500).v, sums.rng(250, 750).v, sums.prefix(1000).v)
	fmt.Printf("count in 0..500: %d, in 999..1000: %d\n", counts.rng(0, 500).n, counts.rng(999, 1000).n)
}

package main

import "fmt"

type SegTree struct {
	n            int
	sum, lo, add []int
}

func (t *SegTree) build(node, l, r int, xs []int) {
	if l == r {
		t.sum[node] = xs[l]
		t.lo[node] = xs[l]
		return
	}
	m := (l + r) / 2
	t.build(node*2, l, m, xs)
	t.build(node*2+1, m+1, r, xs)
	t.pull(node)
}

func (t *SegTree) pull(node int) {
	a := node * 2
	b := a + 1
	t.sum[node] = t.sum[a] + t.sum[b]
	if t.lo[a] < t.lo[b] {
		t.lo[node] = t.lo[a]
	} else {
		t.lo[node] = t.lo[b]
	}
}

func (t *SegTree) apply(node, length, v int) {
	t.sum[node] += v * length
	t.lo[node] += v
	t.add[node] += v
}

func (t *SegTree) push(node, l, r int) {
	v := t.add[node]
	if v != 0 {
		m := (l + r) / 2
		t.apply(node*2, m-l+1, v)
		t.apply(node*2+1, r-m, v)
		t.add[node] = 0
	}
}

func (t *SegTree) update(node, l, r, ql, qr, v int) {
	if qr < l || r < ql {
		return
	}
	if ql <= l && r <= qr {
		t.apply(node, r-l+1, v)
		return
	}
	t.push(node, l, r)
	m := (l + r) / 2
	t.update(node*2, l, m, ql, qr, v)
	t.update(node*2+1, m+1, r, ql, qr, v)
	t.pull(node)
}

func (t *SegTree) query(node, l, r, ql, qr int) (int, int) {
	if ql <= l && r <= qr {
		return t.sum[node], t.lo[node]
	}
	t.push(node, l, r)
	m := (l + r) / 2
	if qr <= m {
		return t.query(node*2, l, m, ql, qr)
	}
	if ql > m {
		return t.query(node*2+1, m+1, r, ql, qr)
	}
	s1, m1 := t.query(node*2, l, m, ql, qr)
	s2, m2 := t.query(node*2+1, m+1, r, ql, qr)
	if m2 < m1 {
		m1 = m2
	}
	return s1 + s2, m1
}

type Fenwick struct{ b1, b2 []int }

func (f *Fenwick) bump(i0, v int) {
	n := len(f.b1)
	for i := i0; i < n; i += i & (-i) {
		f.b1[i] += v
		f.b2[i] += v * (i0 - 1)
	}
}

func (f *Fenwick) rangeAdd(l, r, v int) {
	f.bump(l+1, v)
	f.bump(r+2, -v)
}

func (f *Fenwick) prefix(i0 int) int {
	s := 0
	for i := i0; i > 0; i -= i & (-i) {
		s += f.b1[i]*i0 - f.b2[i]
	}
	return s
}

func (f *Fenwick) rangeSum(l, r int) int { return f.prefix(r+1) - f.prefix(l) }

func main() {
	n := 200000
	seed := 12345
	xs := []int{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		xs = append(xs, seed/65536%1000)
	}
	t := &SegTree{n: n, sum: make([]int, 4*n), lo: make([]int, 4*n), add: make([]int, 4*n)}
	t.build(1, 0, n-1, xs)
	f := &Fenwick{b1: make([]int, n+2), b2: make([]int, n+2)}
	for i, x := range xs {
		f.rangeAdd(i, i, x)
	}
	updates, queries, sumCheck, minCheck, mismatches, lowest := 0, 0, 0, 0, 0, 1000000000
	for k := 0; k < 400000; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		a := seed / 65536 % n
		seed = (seed*1103515245 + 12345) % 2147483648
		b := seed / 65536 % n
		l, r := a, b
		if b < a {
			l, r = b, a
		}
		seed = (seed*1103515245 + 12345) % 2147483648
		op := seed / 65536 % 3
		if op == 0 {
			seed = (seed*1103515245 + 12345) % 2147483648
			v := seed/65536%21 - 10
			t.update(1, 0, n-1, l, r, v)
			f.rangeAdd(l, r, v)
			updates++
		} else {
			s, m := t.query(1, 0, n-1, l, r)
			if s != f.rangeSum(l, r) {
				mismatches++
			}
			sumCheck = (sumCheck*31 + s%1000003 + 1000003) % 1000000007
			minCheck = (minCheck + m + 100000) % 1000000007
			if m < lowest {
				lowest = m
			}
			queries++
		}
	}
	total, low := t.query(1, 0, n-1, 0, n-1)
	fmt.Printf("updates %d, queries %d, mismatches %d\n", updates, queries, mismatches)
	fmt.Printf("sum check %d, min check %d, lowest %d\n", sumCheck, minCheck, lowest)
	fmt.Printf("total %d, min %d\n", total, low)
}

package main

import "fmt"

type Treap struct {
	value, prio, left, right, size, sum []int
	flip                                []bool
}

func (t *Treap) newNode(v, p int) int {
	t.value = append(t.value, v)
	t.prio = append(t.prio, p)
	t.left = append(t.left, -1)
	t.right = append(t.right, -1)
	t.size = append(t.size, 1)
	t.sum = append(t.sum, v)
	t.flip = append(t.flip, false)
	return len(t.value) - 1
}

func (t *Treap) sizeOf(x int) int {
	if x < 0 {
		return 0
	}
	return t.size[x]
}

func (t *Treap) sumOf(x int) int {
	if x < 0 {
		return 0
	}
	return t.sum[x]
}

func (t *Treap) update(x int) {
	l, r := t.left[x], t.right[x]
	t.size[x] = 1 + t.sizeOf(l) + t.sizeOf(r)
	t.sum[x] = t.value[x] + t.sumOf(l) + t.sumOf(r)
}

func (t *Treap) pushDown(x int) {
	if t.flip[x] {
		t.left[x], t.right[x] = t.right[x], t.left[x]
		if t.left[x] >= 0 {
			t.flip[t.left[x]] = !t.flip[t.left[x]]
		}
		if t.right[x] >= 0 {
			t.flip[t.right[x]] = !t.flip[t.right[x]]
		}
		t.flip[x] = false
	}
}

func (t *Treap) split(x, k int) (int, int) {
	if x < 0 {
		return -1, -1
	}
	t.pushDown(x)
	if t.sizeOf(t.left[x]) >= k {
		a, b := t.split(t.left[x], k)
		t.left[x] = b
		t.update(x)
		return a, x
	}
	a, b := t.split(t.right[x], k-t.sizeOf(t.left[x])-1)
	t.right[x] = a
	t.update(x)
	return x, b
}

func (t *Treap) merge(a, b int) int {
	if a < 0 {
		return b
	}
	if b < 0 {
		return a
	}
	if t.prio[a] > t.prio[b] {
		t.pushDown(a)
		t.right[a] = t.merge(t.right[a], b)
		t.update(a)
		return a
	}
	t.pushDown(b)
	t.left[b] = t.merge(a, t.left[b])
	t.update(b)
	return b
}

func (t *Treap) walk(x int, out *[]int) {
	if x < 0 {
		return
	}
	t.pushDown(x)
	t.walk(t.left[x], out)
	*out = append(*out, t.value[x])
	t.walk(t.right[x], out)
}

var seed = 21

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func rand() int {
	a := next() * 32768
	return a + next()
}

func main() {
	t := &Treap{}
	root := -1
	n := 200000
	for i := 0; i < n; i++ {
		at := rand() % (i + 1)
		a, b := t.split(root, at)
		node := t.newNode(i%1000, rand())
		root = t.merge(t.merge(a, node), b)
	}
	fmt.Printf("size: %d, sum: %d\n", t.sizeOf(root), t.sumOf(root))
	sums := 0
	for k := 0; k < 200000; k++ {
		ln := t.sizeOf(root)
		x := rand() % ln
		y := rand() % ln
		lo, hi := x, y
		if y < x {
			lo, hi = y, x
		}
		hi++
		a, rest := t.split(root, lo)
		mid, c := t.split(rest, hi-lo)
		sums = (sums + t.sumOf(mid)*(lo%10+1)) % 1000000007
		t.flip[mid] = !t.flip[mid]
		root = t.merge(a, t.merge(mid, c))
	}
	fmt.Printf("range sums: %d\n", sums)
	for k := 0; k < 50000; k++ {
		at := rand() % t.sizeOf(root)
		a, rest := t.split(root, at)
		_, c := t.split(rest, 1)
		root = t.merge(a, c)
	}
	out := []int{}
	t.walk(root, &out)
	check := 0
	for i, v := range out {
		check = (check*31 + v*(i%13+1)) % 1000000007
	}
	fmt.Printf("left: %d, first: [", len(out))
	for i := 0; i < 8; i++ {
		if i > 0 {
			fmt.Printf(", ")
		}
		fmt.Printf("%d", out[i])
	}
	fmt.Printf("], checksum: %d\n", check)
}

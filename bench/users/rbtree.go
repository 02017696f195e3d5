package main

import (
	"fmt"
	"os"
)

type ordered interface{ ~int | ~string }

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

type Node[K ordered, V comparable] struct {
	key                 K
	val                 V
	left, right, parent int
	red                 bool
}

type Tree[K ordered, V comparable] struct {
	nodes []Node[K, V]
	free  []int
	root  int
	size  int
}

func newTree[K ordered, V comparable](zk K, zv V) *Tree[K, V] {
	return &Tree[K, V]{nodes: []Node[K, V]{{key: zk, val: zv}}}
}

func (t *Tree[K, V]) isRed(n int) bool { return t.nodes[n].red }

func (t *Tree[K, V]) replaceChild(u, v int) {
	p := t.nodes[u].parent
	if p == 0 {
		t.root = v
	} else if u == t.nodes[p].left {
		t.nodes[p].left = v
	} else {
		t.nodes[p].right = v
	}
	t.nodes[v].parent = p
}

func (t *Tree[K, V]) rotateLeft(x int) {
	y := t.nodes[x].right
	t.nodes[x].right = t.nodes[y].left
	if t.nodes[y].left != 0 {
		t.nodes[t.nodes[y].left].parent = x
	}
	t.replaceChild(x, y)
	t.nodes[y].left = x
	t.nodes[x].parent = y
}

func (t *Tree[K, V]) rotateRight(x int) {
	y := t.nodes[x].left
	t.nodes[x].left = t.nodes[y].right
	if t.nodes[y].right != 0 {
		t.nodes[t.nodes[y].right].parent = x
	}
	t.replaceChild(x, y)
	t.nodes[y].right = x
	t.nodes[x].parent = y
}

func (t *Tree[K, V]) find(k K) int {
	x := t.root
	for x != 0 {
		nk := t.nodes[x].key
		if k < nk {
			x = t.nodes[x].left
		} else if nk < k {
			x = t.nodes[x].right
		} else {
			return x
		}
	}
	return 0
}

func (t *Tree[K, V]) put(k K, v V) bool {
	y, x := 0, t.root
	for x != 0 {
		y = x
		nk := t.nodes[x].key
		if k < nk {
			x = t.nodes[x].left
		} else if nk < k {
			x = t.nodes[x].right
		} else {
			t.nodes[x].val = v
			return false
		}
	}
	node := Node[K, V]{key: k, val: v, parent: y, red: true}
	z := 0
	if n := len(t.free); n > 0 {
		z = t.free[n-1]
		t.free = t.free[:n-1]
		t.nodes[z] = node
	} else {
		z = len(t.nodes)
		t.nodes = append(t.nodes, node)
	}
	if y == 0 {
		t.root = z
	} else if k < t.nodes[y].key {
		t.nodes[y].left = z
	} else {
		t.nodes[y].right = z
	}
	t.size++
	t.insertFixup(z)
	return true
}

func (t *Tree[K, V]) insertFixup(z int) {
	for t.isRed(t.nodes[z].parent) {
		p := t.nodes[z].parent
		g := t.nodes[p].parent
		if p == t.nodes[g].left {
			u := t.nodes[g].right
			if t.isRed(u) {
				t.nodes[p].red, t.nodes[u].red, t.nodes[g].red = false, false, true
				z = g
				continue
			}
			if z == t.nodes[p].right {
				z = p
				t.rotateLeft(z)
				p = t.nodes[z].parent
			}
			t.nodes[p].red = false
			t.nodes[g].red = true
			t.rotateRight(g)
		} else {
			u := t.nodes[g].left
			if t.isRed(u) {
				t.nodes[p].red, t.nodes[u].red, t.nodes[g].red = false, false, true
				z = g
				continue
			}
			if z == t.nodes[p].left {
				z = p
				t.rotateRight(z)
				p = t.nodes[z].parent
			}
			t.nodes[p].red = false
			t.nodes[g].red = true
			t.rotateLeft(g)
		}
	}
	t.nodes[t.root].red = false
}

func (t *Tree[K, V]) minimum(n int) int {
	for t.nodes[n].left != 0 {
		n = t.nodes[n].left
	}
	return n
}

func (t *Tree[K, V]) delete(k K) bool {
	z := t.find(k)
	if z == 0 {
		return false
	}
	removedRed := t.nodes[z].red
	x := 0
	if t.nodes[z].left == 0 {
		x = t.nodes[z].right
		t.replaceChild(z, x)
	} else if t.nodes[z].right == 0 {
		x = t.nodes[z].left
		t.replaceChild(z, x)
	} else {
		y := t.minimum(t.nodes[z].right)
		removedRed = t.nodes[y].red
		x = t.nodes[y].right
		if t.nodes[y].parent == z {
			t.nodes[x].parent = y
		} else {
			t.replaceChild(y, x)
			t.nodes[y].right = t.nodes[z].right
			t.nodes[t.nodes[y].right].parent = y
		}
		t.replaceChild(z, y)
		t.nodes[y].left = t.nodes[z].left
		t.nodes[t.nodes[y].left].parent = y
		t.nodes[y].red = t.nodes[z].red
	}
	if !removedRed {
		t.deleteFixup(x)
	}
	t.free = append(t.free, z)
	t.size--
	return true
}

func (t *Tree[K, V]) deleteFixup(x int) {
	for x != t.root && !t.isRed(x) {
		p := t.nodes[x].parent
		if x == t.nodes[p].left {
			w := t.nodes[p].right
			if t.isRed(w) {
				t.nodes[w].red = false
				t.nodes[p].red = true
				t.rotateLeft(p)
				w = t.nodes[p].right
			}
			if !t.isRed(t.nodes[w].left) && !t.isRed(t.nodes[w].right) {
				t.nodes[w].red = true
				x = p
				continue
			}
			if !t.isRed(t.nodes[w].right) {
				t.nodes[t.nodes[w].left].red = false
				t.nodes[w].red = true
				t.rotateRight(w)
				w = t.nodes[p].right
			}
			t.nodes[w].red = t.nodes[p].red
			t.nodes[p].red = false
			t.nodes[t.nodes[w].right].red = false
			t.rotateLeft(p)
			x = t.root
		} else {
			w := t.nodes[p].left
			if t.isRed(w) {
				t.nodes[w].red = false
				t.nodes[p].red = true
				t.rotateRight(p)
				w = t.nodes[p].left
			}
			if !t.isRed(t.nodes[w].left) && !t.isRed(t.nodes[w].right) {
				t.nodes[w].red = true
				x = p
				continue
			}
			if !t.isRed(t.nodes[w].left) {
				t.nodes[t.nodes[w].right].red = false
				t.nodes[w].red = true
				t.rotateLeft(w)
				w = t.nodes[p].left
			}
			t.nodes[w].red = t.nodes[p].red
			t.nodes[p].red = false
			t.nodes[t.nodes[w].left].red = false
			t.rotateRight(p)
			x = t.root
		}
	}
	t.nodes[x].red = false
}

type pair[K ordered, V comparable] struct {
	k K
	v V
}

type broken struct{ why string }

func (b broken) Error() string { return b.why }

func (t *Tree[K, V]) verify(n int, at *int, want []pair[K, V]) (int, error) {
	if n == 0 {
		return 1, nil
	}
	node := t.nodes[n]
	if node.left != 0 && t.nodes[node.left].parent != n {
		return 0, broken{"left child's parent link"}
	}
	if node.right != 0 && t.nodes[node.right].parent != n {
		return 0, broken{"right child's parent link"}
	}
	if node.red && (t.isRed(node.left) || t.isRed(node.right)) {
		return 0, broken{"red node with a red child"}
	}
	lh, err := t.verify(node.left, at, want)
	if err != nil {
		return 0, err
	}
	if *at >= len(want) || want[*at].k != node.key || want[*at].v != node.val {
		return 0, broken{fmt.Sprintf("in-order walk differs at %d", *at)}
	}
	*at++
	rh, err := t.verify(node.right, at, want)
	if err != nil {
		return 0, err
	}
	if lh != rh {
		return 0, broken{fmt.Sprintf("black heights %d and %d", lh, rh)}
	}
	if node.red {
		return lh, nil
	}
	return lh + 1, nil
}

func (t *Tree[K, V]) check(want []pair[K, V]) (int, error) {
	if t.isRed(t.root) {
		return 0, broken{"red root"}
	}
	if t.size != len(want) {
		return 0, broken{fmt.Sprintf("size %d, want %d", t.size, len(want))}
	}
	at := 0
	return t.verify(t.root, &at, want)
}

func (t *Tree[K, V]) depth(n int) int {
	if n == 0 {
		return 0
	}
	return 1 + max(t.depth(t.nodes[n].left), t.depth(t.nodes[n].right))
}

func lowerBound[K ordered, V comparable](xs []pair[K, V], k K) int {
	lo, hi := 0, len(xs)
	for lo < hi {
		mid := (lo + hi) / 2
		if xs[mid].k < k {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	return lo
}

func refPut[K ordered, V comparable](xs *[]pair[K, V], k K, v V) bool {
	i := lowerBound(*xs, k)
	if i < len(*xs) && (*xs)[i].k == k {
		(*xs)[i] = pair[K, V]{k, v}
		return false
	}
	*xs = append(*xs, pair[K, V]{})
	copy((*xs)[i+1:], (*xs)[i:])
	(*xs)[i] = pair[K, V]{k, v}
	return true
}

func refDelete[K ordered, V comparable](xs *[]pair[K, V], k K) bool {
	i := lowerBound(*xs, k)
	if i < len(*xs) && (*xs)[i].k == k {
		*xs = append((*xs)[:i], (*xs)[i+1:]...)
		return true
	}
	return false
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func run[K ordered, V comparable](name string, t *Tree[K, V], steps int, key func(int) K, val func(int) V, r *Rng, rng int) error {
	var want []pair[K, V]
	inserts, updates, deletes, misses, maxBlack, maxDepth := 0, 0, 0, 0, 0, 0
	for step := 0; step < steps; step++ {
		k := key(r.below(rng))
		if r.below(10) < 6 {
			v := val(step)
			added := t.put(k, v)
			if added != refPut(&want, k, v) {
				return broken{fmt.Sprintf("step %d: put disagrees", step)}
			}
			if added {
				inserts++
			} else {
				updates++
			}
		} else {
			gone := t.delete(k)
			if gone != refDelete(&want, k) {
				return broken{fmt.Sprintf("step %d: delete disagrees", step)}
			}
			if gone {
				deletes++
			} else {
				misses++
			}
		}
		bh, err := t.check(want)
		if err != nil {
			return broken{fmt.Sprintf("step %d: %s", step, err)}
		}
		maxBlack = max(maxBlack, bh)
		if step%64 == 0 {
			maxDepth = max(maxDepth, t.depth(t.root))
		}
	}
	fmt.Printf("%s: inserts %d, updates %d, deletes %d, misses %d, size %d, black height <= %d, depth <= %d\n", name, inserts, updates, deletes, misses, t.size, maxBlack, maxDepth)
	n := 0
	for len(want) > 0 {
		k := want[len(want)/2].k
		if !t.delete(k) || !refDelete(&want, k) {
			return broken{"draining: delete failed"}
		}
		if n%16 == 0 {
			if _, err := t.check(want); err != nil {
				return err
			}
		}
		n++
	}
	if _, err := t.check(want); err != nil {
		return err
	}
	fmt.Printf("%s: drained %d, slots %d, free %d\n", name, n, len(t.nodes), len(t.free))
	return nil
}

func main() {
	r := &Rng{20270103}
	ti := newTree(0, 0)
	if err := run("int", ti, 24000, func(n int) int { return n }, func(s int) int { return s*7 + 1 }, r, 2000); err != nil {
		fmt.Println(err)
		os.Exit(1)
	}
	tc := newTree("", "")
	if err := run("text", tc, 8000, func(n int) string { return fmt.Sprintf("k%d", n*7919%1000) }, func(s int) string { return fmt.Sprintf("v%d", s) }, r, 1000); err != nil {
		fmt.Println(err)
		os.Exit(1)
	}
	v := "none"
	if n := tc.find("k1"); n != 0 {
		v = tc.nodes[n].val
	}
	fmt.Printf("lookup after drain: %s\n", v)
}

package main

import "fmt"

const t = 8

type Node struct {
	keys, vals, kids []int
	leaf             bool
}

type BTree struct {
	nodes      []Node
	free       []int
	root, size int
}

func (b *BTree) newNode(leaf bool) int {
	node := Node{keys: []int{}, vals: []int{}, kids: []int{}, leaf: leaf}
	if len(b.free) > 0 {
		at := b.free[len(b.free)-1]
		b.free = b.free[:len(b.free)-1]
		b.nodes[at] = node
		return at
	}
	b.nodes = append(b.nodes, node)
	return len(b.nodes) - 1
}

func lowerBound(keys []int, k int) int {
	lo, hi := 0, len(keys)
	for lo < hi {
		mid := (lo + hi) / 2
		if keys[mid] < k {
			lo = mid + 1
		} else {
			hi = mid
		}
	}
	return lo
}

func (b *BTree) get(k int) (int, bool) {
	x := b.root
	for {
		n := &b.nodes[x]
		i := lowerBound(n.keys, k)
		if i < len(n.keys) && n.keys[i] == k {
			return n.vals[i], true
		}
		if n.leaf {
			return 0, false
		}
		x = n.kids[i]
	}
}

func insertAt(s []int, i, v int) []int {
	s = append(s, 0)
	copy(s[i+1:], s[i:])
	s[i] = v
	return s
}

func removeAt(s []int, i int) ([]int, int) {
	v := s[i]
	copy(s[i:], s[i+1:])
	return s[:len(s)-1], v
}

func clone(s []int) []int { return append([]int{}, s...) }

func (b *BTree) splitChild(x, i int) {
	y := b.nodes[x].kids[i]
	z := b.newNode(b.nodes[y].leaf)
	full := len(b.nodes[y].keys)
	b.nodes[z].keys = clone(b.nodes[y].keys[t:full])
	b.nodes[z].vals = clone(b.nodes[y].vals[t:full])
	if !b.nodes[y].leaf {
		b.nodes[z].kids = clone(b.nodes[y].kids[t : full+1])
		b.nodes[y].kids = clone(b.nodes[y].kids[0:t])
	}
	mk := b.nodes[y].keys[t-1]
	mv := b.nodes[y].vals[t-1]
	b.nodes[y].keys = clone(b.nodes[y].keys[0 : t-1])
	b.nodes[y].vals = clone(b.nodes[y].vals[0 : t-1])
	b.nodes[x].keys = insertAt(b.nodes[x].keys, i, mk)
	b.nodes[x].vals = insertAt(b.nodes[x].vals, i, mv)
	b.nodes[x].kids = insertAt(b.nodes[x].kids, i+1, z)
}

func (b *BTree) put(k, v int) {
	if len(b.nodes[b.root].keys) == 2*t-1 {
		s := b.newNode(false)
		b.nodes[s].kids = append(b.nodes[s].kids, b.root)
		b.root = s
		b.splitChild(s, 0)
	}
	x := b.root
	for {
		i := lowerBound(b.nodes[x].keys, k)
		if i < len(b.nodes[x].keys) && b.nodes[x].keys[i] == k {
			b.nodes[x].vals[i] = v
			return
		}
		if b.nodes[x].leaf {
			b.nodes[x].keys = insertAt(b.nodes[x].keys, i, k)
			b.nodes[x].vals = insertAt(b.nodes[x].vals, i, v)
			b.size++
			return
		}
		c := b.nodes[x].kids[i]
		if len(b.nodes[c].keys) == 2*t-1 {
			b.splitChild(x, i)
			if b.nodes[x].keys[i] == k {
				b.nodes[x].vals[i] = v
				return
			}
			if k > b.nodes[x].keys[i] {
				i++
			}
		}
		x = b.nodes[x].kids[i]
	}
}

func (b *BTree) merge(x, i int) {
	y := b.nodes[x].kids[i]
	z := b.nodes[x].kids[i+1]
	var mk, mv int
	b.nodes[x].keys, mk = removeAt(b.nodes[x].keys, i)
	b.nodes[x].vals, mv = removeAt(b.nodes[x].vals, i)
	b.nodes[y].keys = append(b.nodes[y].keys, mk)
	b.nodes[y].vals = append(b.nodes[y].vals, mv)
	b.nodes[x].kids, _ = removeAt(b.nodes[x].kids, i+1)
	b.nodes[y].keys = append(b.nodes[y].keys, b.nodes[z].keys...)
	b.nodes[y].vals = append(b.nodes[y].vals, b.nodes[z].vals...)
	b.nodes[y].kids = append(b.nodes[y].kids, b.nodes[z].kids...)
	b.nodes[z] = Node{keys: []int{}, vals: []int{}, kids: []int{}, leaf: true}
	b.free = append(b.free, z)
}

func pop(s []int) ([]int, int) {
	return s[:len(s)-1], s[len(s)-1]
}

func (b *BTree) fill(x, i int) int {
	c := b.nodes[x].kids[i]
	n := len(b.nodes[x].keys)
	if i > 0 && len(b.nodes[b.nodes[x].kids[i-1]].keys) >= t {
		l := b.nodes[x].kids[i-1]
		b.nodes[c].keys = insertAt(b.nodes[c].keys, 0, b.nodes[x].keys[i-1])
		b.nodes[c].vals = insertAt(b.nodes[c].vals, 0, b.nodes[x].vals[i-1])
		b.nodes[l].keys, b.nodes[x].keys[i-1] = pop(b.nodes[l].keys)
		b.nodes[l].vals, b.nodes[x].vals[i-1] = pop(b.nodes[l].vals)
		if !b.nodes[c].leaf {
			var k int
			b.nodes[l].kids, k = pop(b.nodes[l].kids)
			b.nodes[c].kids = insertAt(b.nodes[c].kids, 0, k)
		}
		return i
	}
	if i < n && len(b.nodes[b.nodes[x].kids[i+1]].keys) >= t {
		r := b.nodes[x].kids[i+1]
		b.nodes[c].keys = append(b.nodes[c].keys, b.nodes[x].keys[i])
		b.nodes[c].vals = append(b.nodes[c].vals, b.nodes[x].vals[i])
		b.nodes[r].keys, b.nodes[x].keys[i] = removeAt(b.nodes[r].keys, 0)
		b.nodes[r].vals, b.nodes[x].vals[i] = removeAt(b.nodes[r].vals, 0)
		if !b.nodes[c].leaf {
			var k int
			b.nodes[r].kids, k = removeAt(b.nodes[r].kids, 0)
			b.nodes[c].kids = append(b.nodes[c].kids, k)
		}
		return i
	}
	if i < n {
		b.merge(x, i)
		return i
	}
	b.merge(x, i-1)
	return i - 1
}

func (b *BTree) delete(key int) bool {
	k := key
	x := b.root
	removed := false
	for {
		i := lowerBound(b.nodes[x].keys, k)
		n := len(b.nodes[x].keys)
		if i < n && b.nodes[x].keys[i] == k {
			if b.nodes[x].leaf {
				b.nodes[x].keys, _ = removeAt(b.nodes[x].keys, i)
				b.nodes[x].vals, _ = removeAt(b.nodes[x].vals, i)
				removed = true
				break
			}
			y := b.nodes[x].kids[i]
			z := b.nodes[x].kids[i+1]
			if len(b.nodes[y].keys) >= t {
				p := y
				for !b.nodes[p].leaf {
					p = b.nodes[p].kids[len(b.nodes[p].kids)-1]
				}
				b.nodes[x].keys[i] = b.nodes[p].keys[len(b.nodes[p].keys)-1]
				b.nodes[x].vals[i] = b.nodes[p].vals[len(b.nodes[p].vals)-1]
				k = b.nodes[x].keys[i]
				x = y
			} else if len(b.nodes[z].keys) >= t {
				s := z
				for !b.nodes[s].leaf {
					s = b.nodes[s].kids[0]
				}
				b.nodes[x].keys[i] = b.nodes[s].keys[0]
				b.nodes[x].vals[i] = b.nodes[s].vals[0]
				k = b.nodes[x].keys[i]
				x = z
			} else {
				b.merge(x, i)
				x = y
			}
			continue
		}
		if b.nodes[x].leaf {
			break
		}
		if len(b.nodes[b.nodes[x].kids[i]].keys) == t-1 {
			i = b.fill(x, i)
		}
		x = b.nodes[x].kids[i]
	}
	r := b.root
	if len(b.nodes[r].keys) == 0 && !b.nodes[r].leaf {
		b.root = b.nodes[r].kids[0]
		b.free = append(b.free, r)
	}
	if removed {
		b.size--
	}
	return removed
}

func (b *BTree) scan(x, lo, hi int, acc *[2]int) {
	n := &b.nodes[x]
	i := lowerBound(n.keys, lo)
	for i < len(n.keys) && n.keys[i] < hi {
		if !n.leaf {
			b.scan(n.kids[i], lo, hi, acc)
		}
		acc[0]++
		acc[1] = (acc[1] + n.vals[i]) % 1000000007
		i++
	}
	if !n.leaf {
		b.scan(n.kids[i], lo, hi, acc)
	}
}

func (b *BTree) verify(x, lo, hi int, isRoot bool) int {
	n := &b.nodes[x]
	c := len(n.keys)
	if c > 15 || (!isRoot && c < 7) {
		return -1
	}
	for i := 0; i < c; i++ {
		if n.keys[i] < lo || n.keys[i] >= hi || (i > 0 && n.keys[i-1] >= n.keys[i]) {
			return -1
		}
	}
	if n.leaf {
		return 0
	}
	depth := -2
	for i := 0; i <= c; i++ {
		a := lo
		if i > 0 {
			a = n.keys[i-1] + 1
		}
		e := hi
		if i < c {
			e = n.keys[i]
		}
		d := b.verify(n.kids[i], a, e, false)
		if d < 0 || (depth != -2 && d != depth) {
			return -1
		}
		depth = d
	}
	return depth + 1
}

func rand(seed *int, n int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return (*seed/65536*32768 + (*seed % 32768)) % n
}

func main() {
	tree := &BTree{}
	tree.root = tree.newNode(true)
	seed := 99
	for i := 0; i < 400000; i++ {
		tree.put(rand(&seed, 1000000), i)
	}
	fmt.Printf("after inserts: %d keys, depth %d, %d nodes\n", tree.size, tree.verify(tree.root, 0, 1000000, true), len(tree.nodes))
	hits, hsum := 0, 0
	for i := 0; i < 200000; i++ {
		if v, ok := tree.get(rand(&seed, 1000000)); ok {
			hits++
			hsum = (hsum + v) % 1000000007
		}
	}
	fmt.Printf("lookups: %d found, value sum %d\n", hits, hsum)
	gone := 0
	for i := 0; i < 200000; i++ {
		if tree.delete(rand(&seed, 1000000)) {
			gone++
		}
	}
	fmt.Printf("deletes: %d removed, %d keys, depth %d, %d free nodes\n", gone, tree.size, tree.verify(tree.root, 0, 1000000, true), len(tree.free))
	scans, ssum := 0, 0
	for i := 0; i < 10000; i++ {
		lo := rand(&seed, 1000000)
		var acc [2]int
		tree.scan(tree.root, lo, lo+2000, &acc)
		scans += acc[0]
		ssum = (ssum*7 + acc[1]) % 1000000007
	}
	fmt.Printf("scans: %d keys seen, checksum %d\n", scans, ssum)
	for i := 0; i < 200000; i++ {
		tree.put(rand(&seed, 1000000), i)
		tree.delete(rand(&seed, 1000000))
	}
	fmt.Printf("churn: %d keys, depth %d\n", tree.size, tree.verify(tree.root, 0, 1000000, true))
}

package main

import (
	"bufio"
	"fmt"
	"os"
)

type node struct {
	kids []*node
	vals []int
	leaf bool
}

type pvec struct {
	count, shift int
	root         *node
	tail         []int
}

func emptyVec() pvec { return pvec{0, 5, &node{}, nil} }

func (v pvec) tailOff() int {
	if v.count < 32 {
		return 0
	}
	return ((v.count - 1) >> 5) << 5
}

func (v pvec) at(i int) int {
	if i >= v.tailOff() {
		return v.tail[i&31]
	}
	n := v.root
	level := v.shift
	for !n.leaf {
		n = n.kids[(i>>level)&31]
		level -= 5
	}
	return n.vals[i&31]
}

func newPath(level int, n *node) *node {
	if level == 0 {
		return n
	}
	return &node{kids: []*node{newPath(level-5, n)}}
}

func cloneKids(k []*node) []*node { return append([]*node(nil), k...) }

func pushTail(count, level int, parent, tail *node) *node {
	kids := cloneKids(parent.kids)
	sub := ((count - 1) >> level) & 31
	if level == 5 {
		kids = append(kids, tail)
	} else if sub < len(kids) {
		kids[sub] = pushTail(count, level-5, kids[sub], tail)
	} else {
		kids = append(kids, newPath(level-5, tail))
	}
	return &node{kids: kids}
}

func (v pvec) push(x int) pvec {
	if v.count-v.tailOff() < 32 {
		t := append(append([]int(nil), v.tail...), x)
		return pvec{v.count + 1, v.shift, v.root, t}
	}
	full := &node{vals: v.tail, leaf: true}
	shift := v.shift
	var root *node
	if (v.count >> 5) > (1 << v.shift) {
		root = &node{kids: []*node{v.root, newPath(v.shift, full)}}
		shift += 5
	} else {
		root = pushTail(v.count, v.shift, v.root, full)
	}
	return pvec{v.count + 1, shift, root, []int{x}}
}

func assoc(level int, n *node, i, x int) *node {
	if n.leaf {
		nv := append([]int(nil), n.vals...)
		nv[i&31] = x
		return &node{vals: nv, leaf: true}
	}
	nk := cloneKids(n.kids)
	sub := (i >> level) & 31
	nk[sub] = assoc(level-5, n.kids[sub], i, x)
	return &node{kids: nk}
}

func (v pvec) set(i, x int) pvec {
	if i >= v.tailOff() {
		t := append([]int(nil), v.tail...)
		t[i&31] = x
		return pvec{v.count, v.shift, v.root, t}
	}
	return pvec{v.count, v.shift, assoc(v.shift, v.root, i, x), v.tail}
}

func leafOf(root *node, shift, i int) []int {
	n := root
	level := shift
	for !n.leaf {
		n = n.kids[(i>>level)&31]
		level -= 5
	}
	return n.vals
}

func popTail(count, level int, n *node) *node {
	sub := ((count - 2) >> level) & 31
	if level > 5 {
		child := popTail(count, level-5, n.kids[sub])
		if child == nil && sub == 0 {
			return nil
		}
		nk := cloneKids(n.kids)
		if child != nil {
			nk[sub] = child
		} else {
			nk = nk[:len(nk)-1]
		}
		return &node{kids: nk}
	}
	if sub == 0 {
		return nil
	}
	nk := cloneKids(n.kids)
	return &node{kids: nk[:len(nk)-1]}
}

func (v pvec) dropLast() pvec {
	if v.count == 1 {
		return emptyVec()
	}
	if v.count-v.tailOff() > 1 {
		t := append([]int(nil), v.tail[:len(v.tail)-1]...)
		return pvec{v.count - 1, v.shift, v.root, t}
	}
	tail := leafOf(v.root, v.shift, v.count-2)
	root := popTail(v.count, v.shift, v.root)
	if root == nil {
		root = &node{}
	}
	shift := v.shift
	if shift > 5 && len(root.kids) == 1 {
		root = root.kids[0]
		shift -= 5
	}
	return pvec{v.count - 1, shift, root, tail}
}

func (v pvec) sliceOf(from, to int) pvec {
	out := emptyVec()
	for i := from; i < to; i++ {
		out = out.push(v.at(i))
	}
	return out
}

func (v pvec) total() int {
	s := 0
	for i := 0; i < v.count; i++ {
		s = (s + v.at(i)) % 1000000007
	}
	return s
}

type rng struct{ state uint64 }

func (r *rng) next(n int) int {
	r.state = (r.state*6364136223846793005 + 1442695040888963407) & 0x7fffffffffffffff
	return int(r.state>>17) % n
}

type kept struct {
	name   string
	vec    pvec
	sum    int
	probes [][2]int
}

func keep(ks *[]kept, name string, v pvec, r *rng) {
	var probes [][2]int
	if v.count > 0 {
		idx := make([]int, 8)
		for k := range idx {
			idx[k] = r.next(v.count)
		}
		for _, i := range idx {
			probes = append(probes, [2]int{i, v.at(i)})
		}
	}
	*ks = append(*ks, kept{name, v, v.total(), probes})
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	r := &rng{2027}
	var ks []kept
	v := emptyVec()
	for i := 0; i < 250000; i++ {
		v = v.push(i*7 + 3)
		if i%25000 == 0 || i == 1055 || i == 32 || i == 31 {
			keep(&ks, fmt.Sprintf("grow %d", v.count), v, r)
		}
	}
	keep(&ks, "grown", v, r)
	w := v
	for round := 0; round < 4; round++ {
		for k := 0; k < 30000; k++ {
			i := r.next(w.count)
			w = w.set(i, r.next(1000000))
		}
		keep(&ks, fmt.Sprintf("set round %d", round), w, r)
	}
	p := w
	for round := 0; round < 3; round++ {
		for k := 0; k < 17000+round*9000; k++ {
			p = p.dropLast()
		}
		keep(&ks, fmt.Sprintf("popped to %d", p.count), p, r)
	}
	for p.count > 40 {
		p = p.dropLast()
	}
	keep(&ks, fmt.Sprintf("small %d", p.count), p, r)
	for k := 0; k < 3; k++ {
		from := r.next(w.count / 2)
		s := w.sliceOf(from, from+5000+k*1000)
		keep(&ks, fmt.Sprintf("slice %d", from), s, r)
	}
	bad := 0
	for _, k := range ks {
		s := k.vec.total()
		ok := s == k.sum
		for _, pr := range k.probes {
			if k.vec.at(pr[0]) != pr[1] {
				ok = false
			}
		}
		if !ok {
			bad++
		}
		st := "ok"
		if !ok {
			st = "CHANGED"
		}
		fmt.Fprintf(out, "%s: %d items, depth %d, sum %d, %s\n", k.name, k.vec.count, k.vec.shift/5, s, st)
	}
	fmt.Fprintf(out, "%d versions, %d changed\n", len(ks), bad)
}

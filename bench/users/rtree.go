package main

import (
	"fmt"
	"sort"
	"strings"
)

type Rect struct{ x0, y0, x1, y1 int }

func (b Rect) area() int { return (b.x1 - b.x0) * (b.y1 - b.y0) }
func (b Rect) overlaps(q Rect) bool {
	return b.x0 <= q.x1 && q.x0 <= b.x1 && b.y0 <= q.y1 && q.y0 <= b.y1
}
func imin(a, b int) int {
	if a < b {
		return a
	}
	return b
}
func imax(a, b int) int {
	if a > b {
		return a
	}
	return b
}
func union(a, b Rect) Rect {
	return Rect{imin(a.x0, b.x0), imin(a.y0, b.y0), imax(a.x1, b.x1), imax(a.y1, b.y1)}
}
func enlargement(a, b Rect) int { return union(a, b).area() - a.area() }
func dist2(r Rect, px, py int) int {
	dx, dy := 0, 0
	if px < r.x0 {
		dx = r.x0 - px
	} else if px > r.x1 {
		dx = px - r.x1
	}
	if py < r.y0 {
		dy = r.y0 - py
	} else if py > r.y1 {
		dy = py - r.y1
	}
	return dx*dx + dy*dy
}

type Node struct {
	box  Rect
	leaf bool
	kids []int
}

type Tree struct {
	nodes          []Node
	rects          []Rect
	root, height   int
	splits         int
}

const MAX_KIDS = 12
const MIN_KIDS = 5

func (t *Tree) kidBox(n *Node, k int) Rect {
	if n.leaf {
		return t.rects[k]
	}
	return t.nodes[k].box
}
func (t *Tree) cover(n *Node) Rect {
	b := t.kidBox(n, n.kids[0])
	for _, k := range n.kids {
		b = union(b, t.kidBox(n, k))
	}
	return b
}
func (t *Tree) addNode(leaf bool, kids []int) int {
	n := Node{leaf: leaf, kids: kids}
	n.box = t.cover(&n)
	t.nodes = append(t.nodes, n)
	return len(t.nodes) - 1
}

func (t *Tree) pack(items []int, leaf bool) []int {
	boxes := make([]Rect, len(items))
	for i, it := range items {
		if leaf {
			boxes[i] = t.rects[it]
		} else {
			boxes[i] = t.nodes[it].box
		}
	}
	order := make([]int, len(items))
	for i := range order {
		order[i] = i
	}
	sort.Slice(order, func(a, b int) bool {
		ca, cb := boxes[order[a]].x0+boxes[order[a]].x1, boxes[order[b]].x0+boxes[order[b]].x1
		if ca != cb {
			return ca < cb
		}
		return items[order[a]] < items[order[b]]
	})
	pages := (len(items) + MAX_KIDS - 1) / MAX_KIDS
	slices := 1
	for slices*slices < pages {
		slices++
	}
	per := slices * MAX_KIDS
	var out []int
	for s := 0; s < len(order); s += per {
		slice := append([]int(nil), order[s:imin(s+per, len(order))]...)
		sort.Slice(slice, func(a, b int) bool {
			ca, cb := boxes[slice[a]].y0+boxes[slice[a]].y1, boxes[slice[b]].y0+boxes[slice[b]].y1
			if ca != cb {
				return ca < cb
			}
			return items[slice[a]] < items[slice[b]]
		})
		for k := 0; k < len(slice); k += MAX_KIDS {
			var kids []int
			for _, i := range slice[k:imin(k+MAX_KIDS, len(slice))] {
				kids = append(kids, items[i])
			}
			out = append(out, t.addNode(leaf, kids))
		}
	}
	return out
}

func (t *Tree) bulk(ids []int) {
	level := t.pack(ids, true)
	t.height = 1
	for len(level) > 1 {
		level = t.pack(level, false)
		t.height++
	}
	t.root = level[0]
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func (t *Tree) split(at int) int {
	n := &t.nodes[at]
	kids := n.kids
	leaf := n.leaf
	boxes := make([]Rect, len(kids))
	for i, k := range kids {
		boxes[i] = t.kidBox(n, k)
	}
	sa, sb, worst := 0, 1, -1
	for i := 0; i < len(boxes); i++ {
		for j := i + 1; j < len(boxes); j++ {
			w := union(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area()
			if w > worst {
				worst, sa, sb = w, i, j
			}
		}
	}
	ga, gb := []int{sa}, []int{sb}
	ba, bb := boxes[sa], boxes[sb]
	var left []int
	for i := range boxes {
		if i != sa && i != sb {
			left = append(left, i)
		}
	}
	for len(left) > 0 {
		if len(ga)+len(left) == MIN_KIDS {
			ga = append(ga, left...)
			break
		}
		if len(gb)+len(left) == MIN_KIDS {
			gb = append(gb, left...)
			break
		}
		pick, best := 0, -1
		for p, i := range left {
			d := abs(enlargement(ba, boxes[i]) - enlargement(bb, boxes[i]))
			if d > best {
				best, pick = d, p
			}
		}
		i := left[pick]
		left = append(left[:pick:pick], left[pick+1:]...)
		ea, eb := enlargement(ba, boxes[i]), enlargement(bb, boxes[i])
		var toA bool
		if ea < eb {
			toA = true
		} else if ea > eb {
			toA = false
		} else {
			toA = len(ga) <= len(gb)
		}
		if toA {
			ga = append(ga, i)
			ba = union(ba, boxes[i])
		} else {
			gb = append(gb, i)
			bb = union(bb, boxes[i])
		}
	}
	t.splits++
	ka := make([]int, len(ga))
	for j, i := range ga {
		ka[j] = kids[i]
	}
	kb := make([]int, len(gb))
	for j, i := range gb {
		kb[j] = kids[i]
	}
	t.nodes[at].kids = ka
	t.nodes[at].box = t.cover(&t.nodes[at])
	return t.addNode(leaf, kb)
}

func (t *Tree) insertAt(at, id int) (int, bool) {
	r := t.rects[id]
	if t.nodes[at].leaf {
		t.nodes[at].kids = append(t.nodes[at].kids, id)
	} else {
		kids := t.nodes[at].kids
		best := kids[0]
		grow := enlargement(t.nodes[best].box, r)
		for _, k := range kids {
			g := enlargement(t.nodes[k].box, r)
			if g < grow || (g == grow && t.nodes[k].box.area() < t.nodes[best].box.area()) {
				best, grow = k, g
			}
		}
		if sib, ok := t.insertAt(best, id); ok {
			t.nodes[at].kids = append(t.nodes[at].kids, sib)
		}
	}
	t.nodes[at].box = union(t.nodes[at].box, r)
	if len(t.nodes[at].kids) > MAX_KIDS {
		return t.split(at), true
	}
	return 0, false
}

func (t *Tree) insert(id int) {
	if sib, ok := t.insertAt(t.root, id); ok {
		t.root = t.addNode(false, []int{t.root, sib})
		t.height++
	}
}

func (t *Tree) search(at int, q Rect, hits *[]int) {
	n := &t.nodes[at]
	for _, k := range n.kids {
		if n.leaf {
			if t.rects[k].overlaps(q) {
				*hits = append(*hits, k)
			}
		} else if t.nodes[k].box.overlaps(q) {
			t.search(k, q, hits)
		}
	}
}

type item struct{ d, kind, i int }

func less(a, b item) bool {
	if a.d != b.d {
		return a.d < b.d
	}
	if a.kind != b.kind {
		return a.kind < b.kind
	}
	return a.i < b.i
}

type Heap struct{ items []item }

func (h *Heap) push(x item) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		p := (i - 1) / 2
		if !less(h.items[i], h.items[p]) {
			break
		}
		h.items[i], h.items[p] = h.items[p], h.items[i]
		i = p
	}
}

func (h *Heap) pop() (item, bool) {
	if len(h.items) == 0 {
		return item{}, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	if len(h.items) > 0 {
		h.items[0] = last
		i := 0
		for {
			l := 2*i + 1
			r := l + 1
			m := i
			if l < len(h.items) && less(h.items[l], h.items[m]) {
				m = l
			}
			if r < len(h.items) && less(h.items[r], h.items[m]) {
				m = r
			}
			if m == i {
				break
			}
			h.items[i], h.items[m] = h.items[m], h.items[i]
			i = m
		}
	}
	return top, true
}

func (t *Tree) nearest(px, py, k int) [][2]int {
	h := &Heap{}
	h.push(item{0, 1, t.root})
	var found [][2]int
	for len(found) < k {
		it, ok := h.pop()
		if !ok {
			break
		}
		if it.kind == 0 {
			found = append(found, [2]int{it.d, it.i})
			continue
		}
		n := &t.nodes[it.i]
		for _, c := range n.kids {
			if n.leaf {
				h.push(item{dist2(t.rects[c], px, py), 0, c})
			} else {
				h.push(item{dist2(t.nodes[c].box, px, py), 1, c})
			}
		}
	}
	return found
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func (t *Tree) check(at, depth int, leaves map[int]int, order *[]int) int {
	n := &t.nodes[at]
	if n.box != t.cover(n) {
		panic("cover")
	}
	if n.leaf {
		if _, ok := leaves[depth]; !ok {
			*order = append(*order, depth)
		}
		leaves[depth]++
		return len(n.kids)
	}
	total := 0
	for _, k := range n.kids {
		total += t.check(k, depth+1, leaves, order)
	}
	return total
}

func main() {
	rng := &Rng{2027}
	count, world := 60000, 200000
	rects := make([]Rect, 0, count)
	for i := 0; i < count; i++ {
		x := rng.next(world)
		y := rng.next(world)
		x1 := x + 1 + rng.next(600)
		y1 := y + 1 + rng.next(600)
		rects = append(rects, Rect{x, y, x1, y1})
	}
	t := &Tree{rects: rects}
	ids := make([]int, count/2)
	for i := range ids {
		ids[i] = i
	}
	t.bulk(ids)
	fmt.Printf("bulk: %d nodes, height %d\n", len(t.nodes), t.height)
	for id := count / 2; id < count; id++ {
		t.insert(id)
	}
	leaves := map[int]int{}
	var order []int
	held := t.check(t.root, 1, leaves, &order)
	var parts []string
	for _, d := range order {
		parts = append(parts, fmt.Sprintf("%d: %d", d, leaves[d]))
	}
	fmt.Printf("after inserts: %d nodes, height %d, %d splits, %d entries, leaves by depth {%s}\n",
		len(t.nodes), t.height, t.splits, held, strings.Join(parts, ", "))
	hitTotal, checksum := 0, 0
	for q := 0; q < 5000; q++ {
		x := rng.next(world)
		y := rng.next(world)
		w := 200 + rng.next(4000)
		box := Rect{x, y, x + w, y + w}
		var hits []int
		t.search(t.root, box, &hits)
		sort.Ints(hits)
		if q%500 == 0 {
			var scan []int
			for i, r := range rects {
				if r.overlaps(box) {
					scan = append(scan, i)
				}
			}
			if fmt.Sprint(scan) != fmt.Sprint(hits) {
				panic("scan")
			}
		}
		hitTotal += len(hits)
		for _, h := range hits {
			checksum = (checksum*31 + h) % 1000000007
		}
	}
	fmt.Printf("range: %d hits, checksum %d\n", hitTotal, checksum)
	nearSum, far := 0, 0
	for q := 0; q < 30000; q++ {
		x := rng.next(world)
		y := rng.next(world)
		found := t.nearest(x, y, 8)
		for _, f := range found {
			nearSum = (nearSum + f[0]%1000003 + f[1]) % 1000000007
		}
		far = imax(far, found[len(found)-1][0])
		if q < 3 {
			var s []string
			for _, f := range found {
				s = append(s, fmt.Sprint(f[1]))
			}
			fmt.Printf("nearest to (%d, %d): [%s]\n", x, y, strings.Join(s, ", "))
		}
	}
	fmt.Printf("nearest: sum %d, farthest eighth %d\n", nearSum, far)
}

package main

import (
	"fmt"
	"math"
)

type Attr struct {
	name   string
	values []string
}

type Row struct {
	values []int
	label  int
}

type Node struct {
	leaf     bool
	label    int
	count    int
	attr     int
	children []*Node
	majority int
}

var LABELS = []string{"stay", "play"}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func schema() []Attr {
	return []Attr{
		{"outlook", []string{"sunny", "overcast", "rain"}},
		{"temp", []string{"hot", "mild", "cool"}},
		{"humidity", []string{"high", "normal"}},
		{"wind", []string{"weak", "strong"}},
		{"season", []string{"spring", "summer", "autumn", "winter"}},
		{"day", []string{"weekday", "weekend"}},
		{"crowd", []string{"low", "mid", "high"}},
		{"colour", []string{"red", "green", "blue", "grey", "gold"}},
	}
}

func truth(v []int) int {
	if v[4] == 3 && v[1] == 2 {
		return 0
	}
	switch v[0] {
	case 1:
		return 1
	case 0:
		if v[2] == 1 {
			return 1
		}
		return 0
	}
	if v[3] == 0 && v[6] != 2 {
		return 1
	}
	return 0
}

func generate(attrs []Attr, n int, rng *Rng) []Row {
	rows := make([]Row, 0, n)
	for k := 0; k < n; k++ {
		values := make([]int, len(attrs))
		for i, a := range attrs {
			values[i] = rng.next(len(a.values))
		}
		label := truth(values)
		if rng.next(100) < 6 {
			label = 1 - label
		}
		rows = append(rows, Row{values, label})
	}
	return rows
}

func entropy(counts []int) float64 {
	total := 0
	for _, c := range counts {
		total += c
	}
	if total == 0 {
		return 0.0
	}
	h := 0.0
	for _, c := range counts {
		if c > 0 {
			p := float64(c) / float64(total)
			h -= p * math.Log(p) / math.Log(2.0)
		}
	}
	return h
}

func labelCounts(rows []Row, idx []int) []int {
	counts := []int{0, 0}
	for _, i := range idx {
		counts[rows[i].label]++
	}
	return counts
}

func majority(c []int) int {
	if c[1] > c[0] {
		return 1
	}
	return 0
}

type Limits struct {
	depth, minRows int
	minGain        float64
}

func gain(rows []Row, idx []int, attr, arity int, base float64) float64 {
	split := make([][]int, arity)
	for k := range split {
		split[k] = []int{0, 0}
	}
	for _, i := range idx {
		r := &rows[i]
		split[r.values[attr]][r.label]++
	}
	rest := 0.0
	n := float64(len(idx))
	for _, counts := range split {
		size := counts[0] + counts[1]
		rest += float64(size) / n * entropy(counts)
	}
	return base - rest
}

func build(rows []Row, idx []int, attrs []Attr, used map[int]bool, depth int, lim Limits) *Node {
	counts := labelCounts(rows, idx)
	top := majority(counts)
	if counts[0] == 0 || counts[1] == 0 || len(idx) < lim.minRows || depth >= lim.depth {
		return &Node{leaf: true, label: top, count: len(idx)}
	}
	base := entropy(counts)
	best, bestGain := -1, lim.minGain
	for a := range attrs {
		if used[a] {
			continue
		}
		if g := gain(rows, idx, a, len(attrs[a].values), base); g > bestGain {
			best, bestGain = a, g
		}
	}
	if best < 0 {
		return &Node{leaf: true, label: top, count: len(idx)}
	}
	parts := make([][]int, len(attrs[best].values))
	for _, i := range idx {
		v := rows[i].values[best]
		parts[v] = append(parts[v], i)
	}
	nowUsed := map[int]bool{}
	for k := range used {
		nowUsed[k] = true
	}
	nowUsed[best] = true
	var children []*Node
	for _, part := range parts {
		if len(part) == 0 {
			children = append(children, &Node{leaf: true, label: top, count: 0})
		} else {
			children = append(children, build(rows, part, attrs, nowUsed, depth+1, lim))
		}
	}
	return &Node{attr: best, children: children, majority: top, count: len(idx)}
}

func classify(n *Node, values []int) int {
	for !n.leaf {
		n = n.children[values[n.attr]]
	}
	return n.label
}

func accuracy(n *Node, rows []Row) float64 {
	right := 0
	for _, r := range rows {
		if classify(n, r.values) == r.label {
			right++
		}
	}
	return float64(right) / float64(len(rows))
}

func size(n *Node) (int, int) {
	if n.leaf {
		return 1, 1
	}
	nodes, leaves := 1, 0
	for _, c := range n.children {
		a, b := size(c)
		nodes += a
		leaves += b
	}
	return nodes, leaves
}

func prune(n *Node, rows []Row, idx []int) *Node {
	if n.leaf {
		return n
	}
	parts := make([][]int, len(n.children))
	for _, i := range idx {
		v := rows[i].values[n.attr]
		parts[v] = append(parts[v], i)
	}
	kept := make([]*Node, len(n.children))
	for k := range n.children {
		kept[k] = prune(n.children[k], rows, parts[k])
	}
	rightSplit, rightLeaf := 0, 0
	for _, i := range idx {
		if rows[i].label == n.majority {
			rightLeaf++
		}
	}
	for k := range kept {
		for _, i := range parts[k] {
			if classify(kept[k], rows[i].values) == rows[i].label {
				rightSplit++
			}
		}
	}
	if rightLeaf >= rightSplit {
		return &Node{leaf: true, label: n.majority, count: n.count}
	}
	return &Node{attr: n.attr, children: kept, majority: n.majority, count: n.count}
}

func show(n *Node, attrs []Attr, indent string, depth int) {
	if n.leaf {
		fmt.Printf("%s-> %s (%d)\n", indent, LABELS[n.label], n.count)
		return
	}
	if depth == 0 {
		fmt.Printf("%s%s? ... (%d rows, mostly %s)\n", indent, attrs[n.attr].name, n.count, LABELS[n.majority])
		return
	}
	fmt.Printf("%s%s? (%d rows)\n", indent, attrs[n.attr].name, n.count)
	for k, c := range n.children {
		fmt.Printf("%s  = %s:\n", indent, attrs[n.attr].values[k])
		show(c, attrs, indent+"    ", depth-1)
	}
}

func main() {
	attrs := schema()
	rng := &Rng{8086}
	rows := generate(attrs, 150000, rng)
	var train, held []int
	for i := 0; i < 100000; i++ {
		train = append(train, i)
	}
	for i := 100000; i < 125000; i++ {
		held = append(held, i)
	}
	testRows := rows[125000:150000]
	for _, lim := range []Limits{{2, 2, 0.0}, {4, 20, 0.001}, {8, 2, 0.0}} {
		tree := build(rows, train, attrs, map[int]bool{}, 0, lim)
		nodes, leaves := size(tree)
		pruned := prune(tree, rows, held)
		pn, pl := size(pruned)
		trainRows := make([]Row, len(train))
		for k, i := range train {
			trainRows[k] = rows[i]
		}
		fmt.Printf("depth %d, min rows %d: %d nodes, %d leaves; train %.2f%%, test %.2f%%; pruned to %d nodes, %d leaves, test %.2f%%\n",
			lim.depth, lim.minRows, nodes, leaves, accuracy(tree, trainRows)*100.0, accuracy(tree, testRows)*100.0, pn, pl, accuracy(pruned, testRows)*100.0)
	}
	tree := prune(build(rows, train, attrs, map[int]bool{}, 0, Limits{8, 2, 0.0}), rows, held)
	show(tree, attrs, "", 3)
	base := entropy(labelCounts(rows, train))
	for a := range attrs {
		fmt.Printf("gain of %s: %.5f\n", attrs[a].name, gain(rows, train, a, len(attrs[a].values), base))
	}
}

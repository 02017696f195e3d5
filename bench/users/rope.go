package main

import (
	"fmt"
	"strings"
)

type Rope interface{}

type Leaf struct{ text string }

type Node struct {
	left, right Rope
	size, depth int
}

const LEAF = 32

func size(r Rope) int {
	switch v := r.(type) {
	case *Leaf:
		return len(v.text)
	case *Node:
		return v.size
	}
	return 0
}

func depth(r Rope) int {
	if v, ok := r.(*Node); ok {
		return v.depth
	}
	return 0
}

func join(a, b Rope) Rope {
	if size(a) == 0 {
		return b
	}
	if size(b) == 0 {
		return a
	}
	x, ok1 := a.(*Leaf)
	y, ok2 := b.(*Leaf)
	if ok1 && ok2 && len(x.text)+len(y.text) <= LEAF {
		return &Leaf{x.text + y.text}
	}
	return &Node{a, b, size(a) + size(b), 1 + max(depth(a), depth(b))}
}

func collect(r Rope, out *[]string) {
	switch v := r.(type) {
	case *Leaf:
		*out = append(*out, v.text)
	case *Node:
		collect(v.left, out)
		collect(v.right, out)
	}
}

func textOf(r Rope) string {
	parts := []string{}
	collect(r, &parts)
	return strings.Join(parts, "")
}

func split(r Rope, at int) (Rope, Rope) {
	switch v := r.(type) {
	case *Leaf:
		return &Leaf{v.text[:at]}, &Leaf{v.text[at:]}
	case *Node:
		n := size(v.left)
		if at <= n {
			a, b := split(v.left, at)
			return a, join(b, v.right)
		}
		a, b := split(v.right, at-n)
		return join(v.left, a), b
	}
	return nil, nil
}

func insert(r Rope, at int, text string) Rope {
	a, b := split(r, at)
	return join(join(a, &Leaf{text}), b)
}

func del(r Rope, from, to int) Rope {
	a, rest := split(r, from)
	_, b := split(rest, to-from)
	return join(a, b)
}

func read(r Rope, from, to int, out *[]string) {
	if from >= to {
		return
	}
	switch v := r.(type) {
	case *Leaf:
		*out = append(*out, v.text[from:to])
	case *Node:
		n := size(v.left)
		if from < n {
			read(v.left, from, min(to, n), out)
		}
		if to > n {
			read(v.right, max(from-n, 0), to-n, out)
		}
	}
}

func build(text string, from, to int) Rope {
	if to-from <= LEAF {
		return &Leaf{text[from:to]}
	}
	mid := from + (to-from)/2
	return join(build(text, from, mid), build(text, mid, to))
}

func rebalance(r Rope) Rope {
	t := textOf(r)
	return build(t, 0, len(t))
}

func leaves(r Rope) int {
	if v, ok := r.(*Node); ok {
		return leaves(v.left) + leaves(v.right)
	}
	return 1
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return r.seed / 65536 % n
}

func main() {
	words := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "rope", "edit", "undo", "tree", "leaf", "node"}
	r := &Rng{7}
	start := []string{}
	for i := 0; i < 400; i++ {
		start = append(start, words[r.next(len(words))])
	}
	doc := rebalance(&Leaf{strings.Join(start, " ")})
	history := []Rope{}
	inserts, deletes, undos, reads, rebuilds, checksum := 0, 0, 0, 0, 0, 0
	for it := 0; it < 400000; it++ {
		k := r.next(100)
		n := size(doc)
		if k < 45 || n < 40 {
			w := words[r.next(len(words))]
			history = append(history, doc)
			doc = insert(doc, r.next(n+1), w+" ")
			inserts++
		} else if k < 75 {
			from := r.next(n - 20)
			history = append(history, doc)
			doc = del(doc, from, from+1+r.next(8))
			deletes++
		} else if k < 85 {
			if len(history) > 0 {
				doc = history[len(history)-1]
				history = history[:len(history)-1]
				undos++
			}
		} else {
			from := r.next(n - 30)
			out := []string{}
			read(doc, from, from+30, &out)
			for _, c := range strings.Join(out, "") {
				checksum = (checksum*131 + int(c)) % 1000000007
			}
			reads++
		}
		if len(history) > 64 {
			history = append([]Rope{}, history[32:]...)
		}
		if depth(doc) > 48 {
			doc = rebalance(doc)
			rebuilds++
		}
	}
	final := textOf(doc)
	fmt.Printf("%d inserts, %d deletes, %d undos, %d reads, %d rebuilds\n", inserts, deletes, undos, reads, rebuilds)
	fmt.Printf("length %d (%d), depth %d, leaves %d\n", size(doc), len(final), depth(doc), leaves(doc))
	fmt.Printf("starts: %s\n", final[:60])
	fmt.Printf("ends: %s\n", final[len(final)-60:])
	h := 0
	for _, c := range final {
		h = (h*31 + int(c)) % 1000000007
	}
	fmt.Printf("checksum %d, text hash %d\n", checksum, h)
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

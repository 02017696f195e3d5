// An ordered map as a generic AVL tree in a slice (twin of avl.zyl).
package main

import (
	"fmt"
	"strings"
)

type ordered interface {
	~int | ~string
}

type Node[K ordered, V any] struct {
	key         K
	value       V
	left, right int
	height      int
}

type Tree[K ordered, V any] struct {
	nodes []Node[K, V]
	free  []int
	root  int
	size  int
}

func newTree[K ordered, V any]() *Tree[K, V] {
	return &Tree[K, V]{root: -1}
}

func (t *Tree[K, V]) heightOf(n int) int {
	if n < 0 {
		return 0
	}
	return t.nodes[n].height
}

func (t *Tree[K, V]) fix(n int) {
	l := t.heightOf(t.nodes[n].left)
	r := t.heightOf(t.nodes[n].right)
	if l > r {
		t.nodes[n].height = 1 + l
	} else {
		t.nodes[n].height = 1 + r
	}
}

func (t *Tree[K, V]) rotateRight(n int) int {
	l := t.nodes[n].left
	t.nodes[n].left = t.nodes[l].right
	t.nodes[l].right = n
	t.fix(n)
	t.fix(l)
	return l
}

func (t *Tree[K, V]) rotateLeft(n int) int {
	r := t.nodes[n].right
	t.nodes[n].right = t.nodes[r].left
	t.nodes[r].left = n
	t.fix(n)
	t.fix(r)
	return r
}

func (t *Tree[K, V]) balance(n int) int {
	t.fix(n)
	b := t.heightOf(t.nodes[n].left) - t.heightOf(t.nodes[n].right)
	if b > 1 {
		l := t.nodes[n].left
		if t.heightOf(t.nodes[l].left) < t.heightOf(t.nodes[l].right) {
			t.nodes[n].left = t.rotateLeft(l)
		}
		return t.rotateRight(n)
	}
	if b < -1 {
		r := t.nodes[n].right
		if t.heightOf(t.nodes[r].right) < t.heightOf(t.nodes[r].left) {
			t.nodes[n].right = t.rotateRight(r)
		}
		return t.rotateLeft(n)
	}
	return n
}

func (t *Tree[K, V]) insertAt(n int, key K, value V) int {
	if n < 0 {
		t.size++
		node := Node[K, V]{key, value, -1, -1, 1}
		if len(t.free) > 0 {
			at := t.free[len(t.free)-1]
			t.free = t.free[:len(t.free)-1]
			t.nodes[at] = node
			return at
		}
		t.nodes = append(t.nodes, node)
		return len(t.nodes) - 1
	}
	k := t.nodes[n].key
	if key < k {
		l := t.insertAt(t.nodes[n].left, key, value)
		t.nodes[n].left = l
	} else if key > k {
		r := t.insertAt(t.nodes[n].right, key, value)
		t.nodes[n].right = r
	} else {
		t.nodes[n].value = value
		return n
	}
	return t.balance(n)
}

func (t *Tree[K, V]) set(key K, value V) {
	t.root = t.insertAt(t.root, key, value)
}

func (t *Tree[K, V]) get(key K) (V, bool) {
	n := t.root
	for n >= 0 {
		k := t.nodes[n].key
		if key < k {
			n = t.nodes[n].left
		} else if key > k {
			n = t.nodes[n].right
		} else {
			return t.nodes[n].value, true
		}
	}
	var zero V
	return zero, false
}

func (t *Tree[K, V]) takeMin(n int) (int, int) {
	l := t.nodes[n].left
	if l < 0 {
		return t.nodes[n].right, n
	}
	sub, m := t.takeMin(l)
	t.nodes[n].left = sub
	return t.balance(n), m
}

func (t *Tree[K, V]) removeAt(n int, key K) int {
	if n < 0 {
		return -1
	}
	k := t.nodes[n].key
	if key < k {
		l := t.removeAt(t.nodes[n].left, key)
		t.nodes[n].left = l
	} else if key > k {
		r := t.removeAt(t.nodes[n].right, key)
		t.nodes[n].right = r
	} else {
		t.size--
		t.free = append(t.free, n)
		l := t.nodes[n].left
		r := t.nodes[n].right
		if r < 0 {
			return l
		}
		sub, m := t.takeMin(r)
		t.nodes[m].left = l
		t.nodes[m].right = sub
		return t.balance(m)
	}
	return t.balance(n)
}

func (t *Tree[K, V]) remove(key K) {
	t.root = t.removeAt(t.root, key)
}

func (t *Tree[K, V]) countBetween(n int, lo, hi K) int {
	if n < 0 {
		return 0
	}
	k := t.nodes[n].key
	if k < lo {
		return t.countBetween(t.nodes[n].right, lo, hi)
	}
	if k > hi {
		return t.countBetween(t.nodes[n].left, lo, hi)
	}
	return 1 + t.countBetween(t.nodes[n].left, lo, hi) + t.countBetween(t.nodes[n].right, lo, hi)
}

func (t *Tree[K, V]) inOrder(f func(K, V)) {
	stack := []int{}
	n := t.root
	for n >= 0 || len(stack) > 0 {
		for n >= 0 {
			stack = append(stack, n)
			n = t.nodes[n].left
		}
		top := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		f(t.nodes[top].key, t.nodes[top].value)
		n = t.nodes[top].right
	}
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	seed := 17
	t := newTree[int, int]()
	for i := 0; i < 2000000; i++ {
		hi := rnd(&seed)
		k := (hi*32768 + rnd(&seed)) % 300000 * 7
		op := rnd(&seed) % 10
		if op < 6 {
			t.set(k, i)
		} else if op < 9 {
			t.remove(k)
		} else {
			v, _ := t.get(k)
			t.set(k, v+1)
		}
	}
	sum, hits := 0, 0
	for k := 0; k < 1000000; k++ {
		if v, ok := t.get(k * 3); ok {
			hits++
			sum = (sum*31 + v) % 1000000007
		}
	}
	fmt.Printf("ints: %d keys, height %d, %d slots, %d hits, checksum %d\n", t.size, t.heightOf(t.root), len(t.nodes), hits, sum)
	for _, lo := range []int{0, 700000, 1400000} {
		fmt.Printf("  keys in %d..%d: %d\n", lo, lo+50000, t.countBetween(t.root, lo, lo+50000))
	}
	prev, ordered, walked := -1, true, 0
	t.inOrder(func(k int, _ int) {
		if k <= prev {
			ordered = false
		}
		prev = k
		walked++
	})
	fmt.Printf("  walked %d in order: %v\n", walked, ordered)
	syllables := []string{"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "qua"}
	words := newTree[string, int]()
	for i := 0; i < 400000; i++ {
		n := 1 + rnd(&seed)%3
		parts := []string{}
		for j := 0; j < n; j++ {
			parts = append(parts, syllables[rnd(&seed)%len(syllables)])
		}
		w := strings.Join(parts, "")
		c, _ := words.get(w)
		words.set(w, c+1)
	}
	first := []string{}
	last := ""
	total := 0
	words.inOrder(func(w string, c int) {
		if len(first) < 5 {
			first = append(first, fmt.Sprintf("%s=%d", w, c))
		}
		last = fmt.Sprintf("%s=%d", w, c)
		total += c
	})
	fmt.Printf("words: %d distinct of %d, height %d\n", words.size, total, words.heightOf(words.root))
	fmt.Printf("  first %s, last %s\n", strings.Join(first, " "), last)
	fmt.Printf("  words from mi to ru: %d\n", words.countBetween(words.root, "mi", "ru"))
}

package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type Key interface {
	comparable
	hash32() int
}

type IntKey int

func (k IntKey) hash32() int {
	x := uint64(k) * 0x9e3779b97f4a7c15
	x = x ^ ((x >> 29) & 0x7ffffffff)
	x = x * 0xbf58476d1ce4e5b9
	return int((x ^ uint64(int64(x)>>32)) & 0xffffffff)
}

type StrKey string

func (k StrKey) hash32() int {
	h := 2166136261
	for i := 0; i < len(k); i++ {
		h = ((h ^ int(k[i])) * 16777619) & 0xffffffff
	}
	return h
}

type Poor struct{ n int }

func (p Poor) hash32() int { return (p.n % 64) * 0x4210843 }

const (
	Empty = iota
	Leaf
	Branch
	Bucket
)

type pair[K Key, V comparable] struct {
	k K
	v V
}

type Node[K Key, V comparable] struct {
	kind   int
	hash   int
	key    K
	value  V
	bitmap int
	kids   []*Node[K, V]
	pairs  []pair[K, V]
}

func popcount(x0 int) int {
	x := x0 - ((x0 >> 1) & 0x55555555)
	x = (x & 0x33333333) + ((x >> 2) & 0x33333333)
	x = (x + (x >> 4)) & 0x0f0f0f0f
	return ((x * 0x01010101) & 0xffffffff) >> 24
}

func slotOf(hash, shift int) int { return (hash >> shift) & 31 }

func two[K Key, V comparable](shift int, a *Node[K, V], ha int, b *Node[K, V], hb int) *Node[K, V] {
	if shift >= 32 {
		return &Node[K, V]{kind: Bucket, hash: ha, pairs: []pair[K, V]{{a.key, a.value}, {b.key, b.value}}}
	}
	sa, sb := slotOf(ha, shift), slotOf(hb, shift)
	if sa == sb {
		return &Node[K, V]{kind: Branch, bitmap: 1 << sa, kids: []*Node[K, V]{two(shift+5, a, ha, b, hb)}}
	}
	if sa < sb {
		return &Node[K, V]{kind: Branch, bitmap: 1<<sa | 1<<sb, kids: []*Node[K, V]{a, b}}
	}
	return &Node[K, V]{kind: Branch, bitmap: 1<<sa | 1<<sb, kids: []*Node[K, V]{b, a}}
}

func newLeaf[K Key, V comparable](hash int, k K, v V) *Node[K, V] {
	return &Node[K, V]{kind: Leaf, hash: hash, key: k, value: v}
}

func insert[K Key, V comparable](n *Node[K, V], shift, hash int, k K, v V) (*Node[K, V], bool) {
	switch n.kind {
	case Empty:
		return newLeaf(hash, k, v), true
	case Leaf:
		if n.hash == hash && n.key == k {
			return newLeaf(hash, k, v), false
		}
		if n.hash == hash {
			return &Node[K, V]{kind: Bucket, hash: hash, pairs: []pair[K, V]{{n.key, n.value}, {k, v}}}, true
		}
		return two(shift, n, n.hash, newLeaf(hash, k, v), hash), true
	case Bucket:
		if n.hash == hash {
			out := append([]pair[K, V](nil), n.pairs...)
			for i, p := range n.pairs {
				if p.k == k {
					out[i] = pair[K, V]{k, v}
					return &Node[K, V]{kind: Bucket, hash: hash, pairs: out}, false
				}
			}
			out = append(out, pair[K, V]{k, v})
			return &Node[K, V]{kind: Bucket, hash: hash, pairs: out}, true
		}
		return two(shift, n, n.hash, newLeaf(hash, k, v), hash), true
	}
	s := slotOf(hash, shift)
	bit := 1 << s
	at := popcount(n.bitmap & (bit - 1))
	if n.bitmap&bit == 0 {
		kids := make([]*Node[K, V], 0, len(n.kids)+1)
		kids = append(kids, n.kids[:at]...)
		kids = append(kids, newLeaf(hash, k, v))
		kids = append(kids, n.kids[at:]...)
		return &Node[K, V]{kind: Branch, bitmap: n.bitmap | bit, kids: kids}, true
	}
	child, added := insert(n.kids[at], shift+5, hash, k, v)
	kids := append([]*Node[K, V](nil), n.kids...)
	kids[at] = child
	return &Node[K, V]{kind: Branch, bitmap: n.bitmap, kids: kids}, added
}

func del[K Key, V comparable](n *Node[K, V], shift, hash int, k K) *Node[K, V] {
	switch n.kind {
	case Empty:
		return nil
	case Leaf:
		if n.hash == hash && n.key == k {
			return &Node[K, V]{kind: Empty}
		}
		return nil
	case Bucket:
		if n.hash != hash {
			return nil
		}
		rest := []pair[K, V]{}
		for _, p := range n.pairs {
			if p.k != k {
				rest = append(rest, p)
			}
		}
		if len(rest) == len(n.pairs) {
			return nil
		}
		if len(rest) == 1 {
			return newLeaf(n.hash, rest[0].k, rest[0].v)
		}
		return &Node[K, V]{kind: Bucket, hash: n.hash, pairs: rest}
	}
	bit := 1 << slotOf(hash, shift)
	if n.bitmap&bit == 0 {
		return nil
	}
	at := popcount(n.bitmap & (bit - 1))
	child := del(n.kids[at], shift+5, hash, k)
	if child == nil {
		return nil
	}
	kids := append([]*Node[K, V](nil), n.kids...)
	if child.kind == Empty {
		kids = append(kids[:at], kids[at+1:]...)
		if len(kids) == 0 {
			return &Node[K, V]{kind: Empty}
		}
		if len(kids) == 1 && (kids[0].kind == Leaf || kids[0].kind == Bucket) {
			return kids[0]
		}
		return &Node[K, V]{kind: Branch, bitmap: n.bitmap ^ bit, kids: kids}
	}
	kids[at] = child
	return &Node[K, V]{kind: Branch, bitmap: n.bitmap, kids: kids}
}

func lookup[K Key, V comparable](n *Node[K, V], shift, hash int, k K) (V, bool) {
	var zero V
	switch n.kind {
	case Empty:
		return zero, false
	case Leaf:
		if n.hash == hash && n.key == k {
			return n.value, true
		}
		return zero, false
	case Bucket:
		if n.hash != hash {
			return zero, false
		}
		for _, p := range n.pairs {
			if p.k == k {
				return p.v, true
			}
		}
		return zero, false
	}
	bit := 1 << slotOf(hash, shift)
	if n.bitmap&bit == 0 {
		return zero, false
	}
	return lookup(n.kids[popcount(n.bitmap&(bit-1))], shift+5, hash, k)
}

type Hamt[K Key, V comparable] struct {
	root *Node[K, V]
	size int
}

func (h Hamt[K, V]) set(k K, v V) Hamt[K, V] {
	root, added := insert(h.root, 0, k.hash32(), k, v)
	if added {
		return Hamt[K, V]{root, h.size + 1}
	}
	return Hamt[K, V]{root, h.size}
}

func (h Hamt[K, V]) without(k K) Hamt[K, V] {
	root := del(h.root, 0, k.hash32(), k)
	if root == nil {
		return h
	}
	return Hamt[K, V]{root, h.size - 1}
}

func (h Hamt[K, V]) get(k K) (V, bool) { return lookup(h.root, 0, k.hash32(), k) }

func shape[K Key, V comparable](n *Node[K, V], depth int, counts map[string]int) int {
	switch n.kind {
	case Leaf:
		counts["leaf"]++
	case Bucket:
		counts["bucket"]++
		counts["in buckets"] += len(n.pairs)
	case Branch:
		counts["branch"]++
		d := depth
		for _, c := range n.kids {
			if x := shape(c, depth+1, counts); x > d {
				d = x
			}
		}
		return d
	}
	return depth
}

func clone[K comparable, V any](m map[K]V) map[K]V {
	out := make(map[K]V, len(m))
	for k, v := range m {
		out[k] = v
	}
	return out
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

type version[K Key, V comparable] struct {
	h Hamt[K, V]
	m map[K]V
}

func exercise[K Key, V comparable](w *bufio.Writer, title string, keys []K, vals []V, ops int, r *Rng) error {
	h := Hamt[K, V]{&Node[K, V]{kind: Empty}, 0}
	m := map[K]V{}
	versions := []version[K, V]{}
	for i := 0; i < ops; i++ {
		k := keys[r.below(len(keys))]
		if r.below(4) == 0 {
			h = h.without(k)
			delete(m, k)
		} else {
			v := vals[r.below(len(vals))]
			h = h.set(k, v)
			m[k] = v
		}
		if i%(ops/8) == 0 {
			versions = append(versions, version[K, V]{h, clone(m)})
		}
		if h.size != len(m) {
			return fmt.Errorf("%s: size %d against %d after %d steps", title, h.size, len(m), i)
		}
	}
	counts := map[string]int{}
	depth := shape(h.root, 0, counts)
	names := []string{}
	for c := range counts {
		names = append(names, c)
	}
	sort.Strings(names)
	parts := []string{}
	for _, c := range names {
		parts = append(parts, fmt.Sprintf("%s %d", c, counts[c]))
	}
	fmt.Fprintf(w, "%s: %d keys, depth %d, %s\n", title, h.size, depth, strings.Join(parts, ", "))
	sizes := []string{}
	for vi, ver := range versions {
		if ver.h.size != len(ver.m) {
			return fmt.Errorf("%s: version %d has %d keys, its map %d", title, vi, ver.h.size, len(ver.m))
		}
		for _, k := range keys {
			a, okA := ver.h.get(k)
			b, okB := ver.m[k]
			if okA != okB || a != b {
				return fmt.Errorf("%s: version %d differs at a key", title, vi)
			}
		}
		sizes = append(sizes, fmt.Sprint(ver.h.size))
	}
	fmt.Fprintf(w, "  %d old versions agree with their maps; sizes %s\n", len(versions), strings.Join(sizes, " "))
	return nil
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &Rng{31}
	ik := make([]IntKey, 20000)
	for i := range ik {
		ik[i] = IntKey(r.below(1000000))
	}
	iv := make([]int, 100)
	for i := range iv {
		iv[i] = i
	}
	if err := exercise(w, "ints", ik, iv, 300000, r); err != nil {
		fmt.Fprintln(w, err)
		return
	}
	sk := make([]StrKey, 8000)
	for i := range sk {
		sk[i] = StrKey(fmt.Sprintf("user-%d", i*7919%100003))
	}
	if err := exercise(w, "texts", sk, []string{"a", "b", "c", "d"}, 60000, r); err != nil {
		fmt.Fprintln(w, err)
		return
	}
	pk := make([]Poor, 3000)
	for i := range pk {
		pk[i] = Poor{i}
	}
	pv := make([]int, 10)
	for i := range pv {
		pv[i] = i * 3
	}
	if err := exercise(w, "poor", pk, pv, 20000, r); err != nil {
		fmt.Fprintln(w, err)
		return
	}
	h := Hamt[StrKey, int]{&Node[StrKey, int]{kind: Empty}, 0}.set("x", 1).set("y", 2)
	h2 := h.set("x", 10).without("y")
	get := func(h Hamt[StrKey, int], k StrKey) int {
		if v, ok := h.get(k); ok {
			return v
		}
		return -1
	}
	fmt.Fprintf(w, "x %d y %d; later x %d y %d\n", get(h, "x"), get(h, "y"), get(h2, "x"), get(h2, "y"))
}

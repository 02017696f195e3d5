package main

import "fmt"

type CuckooKey interface {
	comparable
	h1() int
	h2() int
}

type IntKey int

func (k IntKey) h1() int { return (int(k) * -0x61C8864680B583EB >> 17) & 0x3fffffffffff }
func (k IntKey) h2() int {
	return ((int(k)*-0x3D4D51C2D82B14B1 + 0x165667B19E3779F9) >> 23) & 0x3fffffffffff
}

type StrKey string

func (k StrKey) h1() int {
	h := -0x340d631b7bdddcdb
	for i := 0; i < len(k); i++ {
		h = (h ^ int(k[i])) * 0x100000001b3
	}
	return (h >> 5) & 0x3fffffffffff
}

func (k StrKey) h2() int {
	h := 5381
	for i := 0; i < len(k); i++ {
		h = h*33 ^ int(k[i])
	}
	return h & 0x3fffffffffff
}

type Cell struct{ row, col int }

func (c Cell) h1() int { return IntKey(c.row*1000003 + c.col).h1() }
func (c Cell) h2() int { return IntKey(c.col*998244353 + c.row).h2() }

type Slot[K CuckooKey, V any] struct {
	key   K
	value V
	full  bool
}

type Cuckoo[K CuckooKey, V any] struct {
	slots                   []Slot[K, V]
	count, growths, longest int
}

func newCuckoo[K CuckooKey, V any](cap int) *Cuckoo[K, V] {
	return &Cuckoo[K, V]{slots: make([]Slot[K, V], cap)}
}

func (c *Cuckoo[K, V]) find(key K) int {
	n := len(c.slots)
	a := key.h1() % n
	if c.slots[a].full && c.slots[a].key == key {
		return a
	}
	b := key.h2() % n
	if c.slots[b].full && c.slots[b].key == key {
		return b
	}
	return -1
}

func (c *Cuckoo[K, V]) get(key K) (V, bool) {
	i := c.find(key)
	if i < 0 {
		var zero V
		return zero, false
	}
	return c.slots[i].value, true
}

func (c *Cuckoo[K, V]) remove(key K) bool {
	i := c.find(key)
	if i < 0 {
		return false
	}
	c.slots[i] = Slot[K, V]{}
	c.count--
	return true
}

func (c *Cuckoo[K, V]) set(key K, value V) {
	if i := c.find(key); i >= 0 {
		c.slots[i] = Slot[K, V]{key, value, true}
		return
	}
	if (c.count+1)*2 > len(c.slots) {
		c.grow()
	}
	cur := Slot[K, V]{key, value, true}
	for {
		left, ok := c.place(cur)
		if !ok {
			break
		}
		cur = left
		c.grow()
	}
	c.count++
}

func (c *Cuckoo[K, V]) place(item Slot[K, V]) (Slot[K, V], bool) {
	n := len(c.slots)
	cur := item
	at := cur.key.h1() % n
	for step := 0; step < 64; step++ {
		if step > c.longest {
			c.longest = step
		}
		old := c.slots[at]
		if !old.full {
			c.slots[at] = cur
			return Slot[K, V]{}, false
		}
		c.slots[at] = cur
		cur = old
		a := cur.key.h1() % n
		if a == at {
			at = cur.key.h2() % n
		} else {
			at = a
		}
	}
	return cur, true
}

func (c *Cuckoo[K, V]) grow() {
	old := c.slots
	size := len(old) * 2
	for {
		c.slots = make([]Slot[K, V], size)
		c.growths++
		if c.rehash(old) {
			break
		}
		size *= 2
	}
}

func (c *Cuckoo[K, V]) rehash(old []Slot[K, V]) bool {
	for _, s := range old {
		if s.full {
			if _, left := c.place(s); left {
				return false
			}
		}
	}
	return true
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func workload[K CuckooKey, V comparable](name string, keys []K, r *Rng, ops int, value func(int) V, weigh func(V) int) {
	c := newCuckoo[K, V](16)
	m := map[K]V{}
	hits, sum, disagree := 0, 0, 0
	for op := 0; op < ops; op++ {
		k := keys[r.next(len(keys))]
		kind := r.next(10)
		if kind < 5 {
			v := value(op)
			c.set(k, v)
			m[k] = v
		} else if kind < 7 {
			gone := c.remove(k)
			_, in := m[k]
			if gone != in {
				disagree++
			}
			delete(m, k)
		} else {
			f, ok := c.get(k)
			if ok {
				hits++
				sum = (sum + weigh(f)) % 1000000007
			}
			g, ok2 := m[k]
			if ok != ok2 || (ok && f != g) {
				disagree++
			}
		}
	}
	itemSum, n := 0, 0
	for _, s := range c.slots {
		if s.full {
			n++
			itemSum = (itemSum + weigh(s.value)*(s.key.h1()%1000)) % 1000000007
		}
	}
	mapSum := 0
	for k, v := range m {
		mapSum = (mapSum + weigh(v)*(k.h1()%1000)) % 1000000007
	}
	fmt.Printf("%s: %d keys (%d walked, map %d), %d slots, %d growths, longest chain %d\n", name, c.count, n, len(m), len(c.slots), c.growths, c.longest)
	fmt.Printf("  %d hits, sum %d, items %d vs %d, %d disagreements\n", hits, sum, itemSum, mapSum, disagree)
}

type pair struct{ a, b int }

func main() {
	r := &Rng{99}
	ints := make([]IntKey, 60000)
	for i := range ints {
		ints[i] = IntKey(r.next(2000000000))
	}
	workload("int", ints, r, 2400000, func(op int) int { return op * 3 }, func(v int) int { return v })
	words := make([]StrKey, 40000)
	for i := range words {
		a := r.next(1000000)
		b := r.next(100)
		words[i] = StrKey(fmt.Sprintf("w%d-%d", a, b))
	}
	workload("str", words, r, 1600000, func(op int) string { return fmt.Sprintf("v%d", op) }, func(v string) int { return len(v) })
	cells := make([]Cell, 40000)
	for i := range cells {
		a := r.next(3000)
		b := r.next(3000)
		cells[i] = Cell{a, b}
	}
	workload("cell", cells, r, 1600000, func(op int) pair { return pair{op, op % 7} }, func(v pair) int { return v.a + v.b })
}

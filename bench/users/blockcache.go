package main

import (
	"fmt"
	"sync"
	"sync/atomic"
)

type Store interface {
	read(block int) []int
	name() string
}

type Disk struct{ seed int }

func (d Disk) read(block int) []int {
	x := (block*2654435761 + d.seed) % 4294967296
	out := make([]int, 0, 33)
	for i := 0; i < 32; i++ {
		x = (x*1664525 + 1013904223) % 4294967296
		out = append(out, x/65536)
	}
	return out
}
func (d Disk) name() string { return fmt.Sprintf("disk %d", d.seed) }

type Checked struct {
	inner Store
	reads *int64
}

func (c Checked) read(block int) []int {
	atomic.AddInt64(c.reads, 1)
	data := c.inner.read(block)
	sum := 0
	for _, v := range data {
		sum = (sum*31 + v) % 1000000007
	}
	return append(data, sum)
}
func (c Checked) name() string { return "checked " + c.inner.name() }

type Lru[K comparable, V any] struct {
	cap                     int
	slotOf                  map[K]int
	keys                    []K
	vals                    []V
	prev, next              []int
	head, tail              int
	hits, misses, evictions int
}

func newLru[K comparable, V any](cap int) *Lru[K, V] {
	return &Lru[K, V]{cap: cap, slotOf: map[K]int{}, head: -1, tail: -1}
}

func (c *Lru[K, V]) unlink(s int) {
	p, n := c.prev[s], c.next[s]
	if p >= 0 {
		c.next[p] = n
	} else {
		c.head = n
	}
	if n >= 0 {
		c.prev[n] = p
	} else {
		c.tail = p
	}
}

func (c *Lru[K, V]) pushFront(s int) {
	c.prev[s] = -1
	c.next[s] = c.head
	if c.head >= 0 {
		c.prev[c.head] = s
	}
	c.head = s
	if c.tail < 0 {
		c.tail = s
	}
}

func (c *Lru[K, V]) get(k K) (V, bool) {
	s, ok := c.slotOf[k]
	if !ok {
		var z V
		return z, false
	}
	c.hits++
	c.unlink(s)
	c.pushFront(s)
	return c.vals[s], true
}

func (c *Lru[K, V]) put(k K, v V) {
	if len(c.keys) < c.cap {
		s := len(c.keys)
		c.keys = append(c.keys, k)
		c.vals = append(c.vals, v)
		c.prev = append(c.prev, -1)
		c.next = append(c.next, -1)
		c.slotOf[k] = s
		c.pushFront(s)
		return
	}
	s := c.tail
	c.unlink(s)
	delete(c.slotOf, c.keys[s])
	c.evictions++
	c.keys[s] = k
	c.vals[s] = v
	c.slotOf[k] = s
	c.pushFront(s)
}

func readThrough(c *Lru[int, []int], store Store, block int) []int {
	if v, ok := c.get(block); ok {
		return v
	}
	c.misses++
	v := store.read(block)
	c.put(block, v)
	return v
}

func nextBlock(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	r := *seed / 65536
	if r%10 < 8 {
		return r / 10 % 200
	}
	return r / 10 % 5000
}

func digest(data []int, acc int) int {
	return (acc*131 + data[len(data)-1] + data[3]) % 1000000007
}

func worker(mu *sync.Mutex, c *Lru[int, []int], store Store, id, n int) int {
	seed := 500 + id
	acc := 0
	for i := 0; i < n; i++ {
		b := nextBlock(&seed)
		mu.Lock()
		cached, found := c.get(b)
		mu.Unlock()
		if !found {
			cached = store.read(b)
			mu.Lock()
			c.misses++
			if _, ok := c.slotOf[b]; !ok {
				c.put(b, cached)
			}
			mu.Unlock()
		}
		acc = digest(cached, acc)
	}
	return acc
}

func main() {
	var reads int64
	var store Store = Checked{Disk{7}, &reads}
	fmt.Printf("store: %s\n", store.name())
	c := newLru[int, []int](256)
	seed := 1
	acc := 0
	for i := 0; i < 400000; i++ {
		b := nextBlock(&seed)
		acc = digest(readThrough(c, store, b), acc)
	}
	fmt.Printf("alone: hits %d, misses %d, evictions %d, size %d, digest %d, reads %d\n", c.hits, c.misses, c.evictions, len(c.slotOf), acc, atomic.LoadInt64(&reads))
	shared := newLru[int, []int](256)
	var mu sync.Mutex
	digests := make([]int, 4)
	var wg sync.WaitGroup
	for id := 0; id < 4; id++ {
		wg.Add(1)
		go func(id int) { defer wg.Done(); digests[id] = worker(&mu, shared, store, id, 25000) }(id)
	}
	wg.Wait()
	fmt.Printf("shared digests [%d, %d, %d, %d]\n", digests[0], digests[1], digests[2], digests[3])
	fmt.Printf("shared: lookups %d, size within bound %v, list and map agree %v\n", shared.hits+shared.misses, len(shared.slotOf) <= 256, len(shared.keys) == len(shared.slotOf))
}

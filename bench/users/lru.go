// Go twin of lru.zyl.
package main

import "fmt"

type Node struct{ key, val, prev, next int }

type Lru struct {
	cap        int
	nodes      []Node
	index      map[int]int
	head, tail int
}

func (c *Lru) unlink(i int) {
	p, n := c.nodes[i].prev, c.nodes[i].next
	if p >= 0 {
		c.nodes[p].next = n
	} else {
		c.head = n
	}
	if n >= 0 {
		c.nodes[n].prev = p
	} else {
		c.tail = p
	}
}

func (c *Lru) pushFront(i int) {
	c.nodes[i].prev = -1
	c.nodes[i].next = c.head
	if c.head >= 0 {
		c.nodes[c.head].prev = i
	}
	c.head = i
	if c.tail < 0 {
		c.tail = i
	}
}

func (c *Lru) get(key int) (int, bool) {
	i, ok := c.index[key]
	if !ok {
		return 0, false
	}
	if i != c.head {
		c.unlink(i)
		c.pushFront(i)
	}
	return c.nodes[i].val, true
}

func (c *Lru) put(key, val int) int {
	if i, ok := c.index[key]; ok {
		c.nodes[i].val = val
		if i != c.head {
			c.unlink(i)
			c.pushFront(i)
		}
		return 0
	}
	if len(c.nodes) < c.cap {
		c.nodes = append(c.nodes, Node{key, val, -1, -1})
		i := len(c.nodes) - 1
		c.index[key] = i
		c.pushFront(i)
		return 0
	}
	i := c.tail
	c.unlink(i)
	delete(c.index, c.nodes[i].key)
	c.nodes[i].key = key
	c.nodes[i].val = val
	c.index[key] = i
	c.pushFront(i)
	return 1
}

func main() {
	cache := &Lru{cap: 50000, index: map[int]int{}, head: -1, tail: -1}
	seed := 99
	hits, misses, evicted, check := 0, 0, 0, 0
	for step := 0; step < 3000000; step++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		seed = (seed*1103515245 + 12345) % 2147483648
		r2 := seed / 65536
		key := r2 % 60000
		if r%4 == 0 {
			key = r2 * 7 % 400000
		}
		if v, ok := cache.get(key); ok {
			hits++
			check = (check + v) % 1000000007
		} else {
			misses++
			evicted += cache.put(key, key*3+step%7)
		}
	}
	fmt.Printf("hits %d, misses %d, evicted %d, size %d, check %d\n", hits, misses, evicted, len(cache.index), check)
}

package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
	"unicode/utf8"
)

type Ranked interface{ rank() int }

type Heap[T Ranked] struct{ items []T }

func (h *Heap[T]) Len() int { return len(h.items) }

func (h *Heap[T]) Push(x T) {
	h.items = append(h.items, x)
	i := len(h.items) - 1
	for i > 0 {
		up := (i - 1) / 2
		if h.items[up].rank() <= h.items[i].rank() {
			break
		}
		h.items[up], h.items[i] = h.items[i], h.items[up]
		i = up
	}
}

func (h *Heap[T]) Peek() (T, bool) {
	var zero T
	if len(h.items) == 0 {
		return zero, false
	}
	return h.items[0], true
}

func (h *Heap[T]) Pop() (T, bool) {
	var zero T
	if len(h.items) == 0 {
		return zero, false
	}
	top := h.items[0]
	last := h.items[len(h.items)-1]
	h.items = h.items[:len(h.items)-1]
	if len(h.items) == 0 {
		return top, true
	}
	h.items[0] = last
	i, n := 0, len(h.items)
	for {
		l := 2*i + 1
		r := l + 1
		m := i
		if l < n && h.items[l].rank() < h.items[m].rank() {
			m = l
		}
		if r < n && h.items[r].rank() < h.items[m].rank() {
			m = r
		}
		if m == i {
			break
		}
		h.items[m], h.items[i] = h.items[i], h.items[m]
		i = m
	}
	return top, true
}

type Stamp struct {
	at, seq int
	key     string
}

func (s Stamp) rank() int { return s.at*4000000 + s.seq }

type Entry struct {
	value         string
	expires, used int
}

type Stats struct{ hits, misses, expired, evicted, purged, stale int }

type Cache struct {
	cap      int
	entries  map[string]*Entry
	byExpiry Heap[Stamp]
	byUse    Heap[Stamp]
	seq      int
	stats    Stats
}

func (c *Cache) stamp(at int, key string) Stamp {
	c.seq++
	return Stamp{at, c.seq, key}
}

func (c *Cache) get(key string, now int) (string, bool) {
	e, ok := c.entries[key]
	if !ok {
		c.stats.misses++
		return "", false
	}
	if e.expires <= now {
		delete(c.entries, key)
		c.stats.expired++
		c.stats.misses++
		return "", false
	}
	c.stats.hits++
	e.used = now
	c.byUse.Push(c.stamp(now, key))
	return e.value, true
}

func (c *Cache) put(key, value string, ttl, now int) {
	c.entries[key] = &Entry{value, now + ttl, now}
	c.byExpiry.Push(c.stamp(now+ttl, key))
	c.byUse.Push(c.stamp(now, key))
	for len(c.entries) > c.cap {
		s, ok := c.byUse.Pop()
		if !ok {
			break
		}
		e, ok := c.entries[s.key]
		if !ok || e.used != s.at {
			c.stats.stale++
			continue
		}
		delete(c.entries, s.key)
		c.stats.evicted++
	}
}

func (c *Cache) purge(now int) {
	for {
		top, ok := c.byExpiry.Peek()
		if !ok || top.at > now {
			break
		}
		c.byExpiry.Pop()
		if e, ok := c.entries[top.key]; ok && e.expires == top.at {
			delete(c.entries, top.key)
			c.stats.purged++
		}
	}
}

var seed = 2027

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	c := &Cache{cap: 1500, entries: map[string]*Entry{}}
	now, sum, deletes := 0, 0, 0
	for op := 0; op < 1200000; op++ {
		now += next() % 2
		spread := next()%6000 + 1
		key := fmt.Sprintf("user:%d", next()%spread)
		k := next() % 10
		if k < 6 {
			if v, ok := c.get(key, now); ok {
				sum = (sum*31 + utf8.RuneCountInString(v)) % 1000000007
			}
		} else if k < 9 {
			ttl := 500 + next()%8000
			c.put(key, fmt.Sprintf("v%d-%s", op, key), ttl, now)
		} else {
			if _, ok := c.entries[key]; ok {
				delete(c.entries, key)
				deletes++
			}
		}
		if op%1000 == 999 {
			c.purge(now)
		}
	}
	st := c.stats
	fmt.Fprintf(w, "clock %d, %d entries, heaps %d and %d\n", now, len(c.entries), c.byExpiry.Len(), c.byUse.Len())
	fmt.Fprintf(w, "hits %d, misses %d (%d expired), evicted %d, purged %d, stale %d, deleted %d\n", st.hits, st.misses, st.expired, st.evicted, st.purged, st.stale, deletes)
	var keys []string
	for k := range c.entries {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	q := make([]string, 5)
	for i := 0; i < 5; i++ {
		q[i] = "\"" + keys[i] + "\""
	}
	fmt.Fprintf(w, "[%s]\n", strings.Join(q, ", "))
	fmt.Fprintf(w, "checksum %d\n", sum)
}

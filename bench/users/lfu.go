package main

import (
	"container/list"
	"fmt"
	"sort"
)

type Stats struct{ hits, misses, evictions int }

type Cache interface {
	name() string
	lookup(key string) (int, bool)
	store(key string, value int) bool
	stats() *Stats
}

func fetch(c Cache, key string, load func(string) int) int {
	if v, ok := c.lookup(key); ok {
		c.stats().hits++
		return v
	}
	c.stats().misses++
	v := load(key)
	if c.store(key, v) {
		c.stats().evictions++
	}
	return v
}

func report(c Cache) string {
	s := c.stats()
	total := s.hits + s.misses
	rate := 0.0
	if total > 0 {
		rate = 100.0 * float64(s.hits) / float64(total)
	}
	return fmt.Sprintf("%-4s hits %7d  misses %7d  evictions %7d  hit rate %.2f%%", c.name(), s.hits, s.misses, s.evictions, rate)
}

type lfuEntry struct {
	key   string
	value int
	uses  int
}

type Lfu struct {
	cap     int
	entries map[string]*list.Element
	byUses  map[int]*list.List
	least   int
	counts  Stats
}

func newLfu(cap int) *Lfu {
	return &Lfu{cap: cap, entries: map[string]*list.Element{}, byUses: map[int]*list.List{}}
}

func (l *Lfu) name() string  { return "lfu" }
func (l *Lfu) stats() *Stats { return &l.counts }

func (l *Lfu) bucket(uses int) *list.List {
	b, ok := l.byUses[uses]
	if !ok {
		b = list.New()
		l.byUses[uses] = b
	}
	return b
}

func (l *Lfu) lookup(key string) (int, bool) {
	el, ok := l.entries[key]
	if !ok {
		return 0, false
	}
	e := el.Value.(*lfuEntry)
	b := l.byUses[e.uses]
	b.Remove(el)
	if b.Len() == 0 {
		delete(l.byUses, e.uses)
		if l.least == e.uses {
			l.least = e.uses + 1
		}
	}
	e.uses++
	l.entries[key] = l.bucket(e.uses).PushBack(e)
	return e.value, true
}

func (l *Lfu) store(key string, value int) bool {
	evicted := false
	if len(l.entries) >= l.cap {
		b := l.byUses[l.least]
		victim := b.Front()
		b.Remove(victim)
		if b.Len() == 0 {
			delete(l.byUses, l.least)
		}
		delete(l.entries, victim.Value.(*lfuEntry).key)
		evicted = true
	}
	l.entries[key] = l.bucket(1).PushBack(&lfuEntry{key, value, 1})
	l.least = 1
	return evicted
}

type lruEntry struct {
	key   string
	value int
}

type Lru struct {
	cap     int
	entries map[string]*list.Element
	order   *list.List
	counts  Stats
}

func (l *Lru) name() string  { return "lru" }
func (l *Lru) stats() *Stats { return &l.counts }

func (l *Lru) lookup(key string) (int, bool) {
	el, ok := l.entries[key]
	if !ok {
		return 0, false
	}
	l.order.MoveToBack(el)
	return el.Value.(*lruEntry).value, true
}

func (l *Lru) store(key string, value int) bool {
	evicted := false
	if len(l.entries) >= l.cap {
		f := l.order.Front()
		l.order.Remove(f)
		delete(l.entries, f.Value.(*lruEntry).key)
		evicted = true
	}
	l.entries[key] = l.order.PushBack(&lruEntry{key, value})
	return evicted
}

type Naive struct {
	cap                  int
	keys                 []string
	values, uses, stamps []int
	clock                int
}

func removeAt[T any](xs []T, i int) []T { return append(xs[:i], xs[i+1:]...) }

func (n *Naive) fetch(key string, load func(string) int) int {
	n.clock++
	for i, k := range n.keys {
		if k == key {
			n.uses[i]++
			n.stamps[i] = n.clock
			return n.values[i]
		}
	}
	if len(n.keys) >= n.cap {
		worst := 0
		for i := 1; i < len(n.keys); i++ {
			if n.uses[i] < n.uses[worst] || (n.uses[i] == n.uses[worst] && n.stamps[i] < n.stamps[worst]) {
				worst = i
			}
		}
		n.keys = removeAt(n.keys, worst)
		n.values = removeAt(n.values, worst)
		n.uses = removeAt(n.uses, worst)
		n.stamps = removeAt(n.stamps, worst)
	}
	v := load(key)
	n.keys = append(n.keys, key)
	n.values = append(n.values, v)
	n.uses = append(n.uses, 1)
	n.stamps = append(n.stamps, n.clock)
	return v
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func keyAt(rng *Rng, step int) string {
	hot := step / 50000 * 37
	r := rng.next(100)
	var n int
	if r < 60 {
		n = hot + rng.next(200)
	} else if r < 90 {
		n = rng.next(5000)
	} else {
		n = rng.next(200000)
	}
	return fmt.Sprintf("key%d", n)
}

func load(key string) int {
	h := 0
	for _, c := range key {
		h = (h*31 + int(c)) % 1000003
	}
	return h
}

func run(c Cache, steps int) int {
	rng := &Rng{5}
	sum := 0
	for step := 0; step < steps; step++ {
		sum = (sum + fetch(c, keyAt(rng, step), load)) % 1000000007
	}
	return sum
}

func main() {
	check := newLfu(50)
	naive := &Naive{cap: 50}
	rng := &Rng{11}
	differ := 0
	for i := 0; i < 20000; i++ {
		k := fmt.Sprintf("k%d", rng.next(120))
		if fetch(check, k, load) != naive.fetch(k, load) {
			differ++
		}
	}
	kept := []string{}
	for k := range check.entries {
		kept = append(kept, k)
	}
	sort.Strings(kept)
	nk := append([]string{}, naive.keys...)
	sort.Strings(nk)
	same := fmt.Sprint(kept) == fmt.Sprint(nk)
	fmt.Printf("check against the scanning LFU: %d answers differ, same keys kept: %v\n", differ, same)
	caches := []Cache{newLfu(2000), &Lru{cap: 2000, entries: map[string]*list.Element{}, order: list.New()}}
	for _, c := range caches {
		sum := run(c, 600000)
		fmt.Printf("%s  checksum %d\n", report(c), sum)
	}
}

package main

import (
	"fmt"
	"strings"
)

type Access struct {
	write bool
	addr  int
}

type Policy interface {
	name() string
	victim(set, ways int) int
	touched(set, way int)
	filled(set, way int)
}

type Lru struct {
	stamp       []int
	clock, ways int
}

func (p *Lru) name() string { return "lru" }
func (p *Lru) victim(set, ways int) int {
	base := set * ways
	best := 0
	for w := 1; w < ways; w++ {
		if p.stamp[base+w] < p.stamp[base+best] {
			best = w
		}
	}
	return best
}
func (p *Lru) touched(set, way int) {
	p.clock++
	p.stamp[set*p.ways+way] = p.clock
}
func (p *Lru) filled(set, way int) { p.touched(set, way) }

type Fifo struct{ next []int }

func (p *Fifo) name() string { return "fifo" }
func (p *Fifo) victim(set, ways int) int {
	v := p.next[set]
	p.next[set] = (v + 1) % ways
	return v
}
func (p *Fifo) touched(set, way int) {}
func (p *Fifo) filled(set, way int)  { p.touched(set, way) }

type Random struct{ state int }

func (p *Random) name() string { return "random" }
func (p *Random) victim(set, ways int) int {
	x := p.state
	x = x ^ ((x << 13) & 0xffffffff)
	x = x ^ (x >> 17)
	x = x ^ ((x << 5) & 0xffffffff)
	p.state = x
	return x % ways
}
func (p *Random) touched(set, way int) {}
func (p *Random) filled(set, way int)  { p.touched(set, way) }

type Plru struct {
	bits []bool
	ways int
}

func (p *Plru) name() string { return "plru" }
func (p *Plru) victim(set, ways int) int {
	base := set * ways
	node := 1
	for node < ways {
		b := 0
		if p.bits[base+node] {
			b = 1
		}
		node = node*2 + b
	}
	return node - ways
}
func (p *Plru) touched(set, way int) {
	base := set * p.ways
	node := way + p.ways
	for node > 1 {
		parent := node / 2
		p.bits[base+parent] = node%2 == 0
		node = parent
	}
}
func (p *Plru) filled(set, way int) { p.touched(set, way) }

type Stats struct{ hits, misses, writebacks int }

type Cache struct {
	sets, ways, lineBits int
	tags                 []int
	dirty                []bool
	policy               Policy
	stats                Stats
}

func makePolicy(name string, sets, ways int) Policy {
	switch name {
	case "lru":
		return &Lru{stamp: make([]int, sets*ways), ways: ways}
	case "fifo":
		return &Fifo{next: make([]int, sets)}
	case "plru":
		return &Plru{bits: make([]bool, sets*ways), ways: ways}
	}
	return &Random{state: 2463534242}
}

func newCache(size, ways, line int, pname string) *Cache {
	lineBits := 0
	for (1 << lineBits) < line {
		lineBits++
	}
	sets := size / (ways * line)
	tags := make([]int, sets*ways)
	for i := range tags {
		tags[i] = -1
	}
	return &Cache{sets: sets, ways: ways, lineBits: lineBits, tags: tags, dirty: make([]bool, sets*ways), policy: makePolicy(pname, sets, ways)}
}

func (c *Cache) access(a Access, evicted *[]int) bool {
	line := a.addr >> c.lineBits
	set := line % c.sets
	base := set * c.ways
	for w := 0; w < c.ways; w++ {
		if c.tags[base+w] == line {
			c.stats.hits++
			c.policy.touched(set, w)
			if a.write {
				c.dirty[base+w] = true
			}
			return true
		}
	}
	c.stats.misses++
	way := -1
	for w := 0; w < c.ways; w++ {
		if c.tags[base+w] == -1 {
			way = w
			break
		}
	}
	if way < 0 {
		way = c.policy.victim(set, c.ways)
		if c.dirty[base+way] {
			c.stats.writebacks++
			*evicted = append(*evicted, c.tags[base+way]<<c.lineBits)
		}
	}
	c.tags[base+way] = line
	c.dirty[base+way] = a.write
	c.policy.filled(set, way)
	return false
}

func rows(n, elem int, yield func(Access)) {
	for i := 0; i < n; i++ {
		for j := 0; j < n; j++ {
			yield(Access{false, (i*n + j) * elem})
		}
	}
}

func columns(n, elem int, yield func(Access)) {
	for j := 0; j < n; j++ {
		for i := 0; i < n; i++ {
			yield(Access{false, (i*n + j) * elem})
		}
	}
}

func strided(count, stride int, yield func(Access)) {
	for k := 0; k < count; k++ {
		a := (k * stride) % (1 << 16)
		yield(Access{k%3 == 0, a})
	}
}

func heapMix(count int, yield func(Access)) {
	x := 88172645463325252
	for i := 0; i < count; i++ {
		x = (x*6364136223846793005 + 1442695040888963407) & 0x7fffffffffffffff
		a := (x >> 20) % (1 << 13)
		yield(Access{(x>>7)%4 == 0, a * 8})
	}
}

func chase(nodes, rounds int, yield func(Access)) {
	order := make([]int, nodes)
	for i := range order {
		order[i] = i
	}
	s := 12345
	for i := 0; i < nodes; i++ {
		s = (s*1103515245 + 12345) % 2147483648
		j := i + s%(nodes-i)
		order[i], order[j] = order[j], order[i]
	}
	for r := 0; r < rounds; r++ {
		for _, n := range order {
			yield(Access{false, n * 64})
			yield(Access{true, n*64 + 8})
		}
	}
}

func stream(name string, yield func(Access)) {
	switch name {
	case "rows":
		rows(300, 4, yield)
	case "columns":
		columns(300, 4, yield)
	case "strided":
		strided(300000, 4160, yield)
	case "heap":
		heapMix(300000, yield)
	default:
		chase(700, 200, yield)
	}
}

func rate(s Stats) string {
	total := s.hits + s.misses
	pm := 0
	if total != 0 {
		pm = s.misses * 1000 / total
	}
	return fmt.Sprintf("%d.%d%%", pm/10, pm%10)
}

func main() {
	streams := []string{"rows", "columns", "strided", "heap", "chase"}
	shapes := [][3]int{{32768, 8, 64}, {32768, 2, 64}, {8192, 4, 32}}
	policies := []string{"lru", "fifo", "plru", "random"}
	for _, st := range streams {
		fmt.Printf("%s:\n", st)
		for _, sh := range shapes {
			size, ways, line := sh[0], sh[1], sh[2]
			var cells []string
			for _, pname := range policies {
				c := newCache(size, ways, line, pname)
				var wb []int
				stream(st, func(a Access) { c.access(a, &wb) })
				cells = append(cells, fmt.Sprintf("%s %d (%s) wb %d", c.policy.name(), c.stats.misses, rate(c.stats), c.stats.writebacks))
			}
			fmt.Printf("  %dK %d-way %dB: %s\n", size/1024, ways, line, strings.Join(cells, ", "))
		}
	}
	fmt.Println("hierarchy:")
	for _, st := range streams {
		l1 := newCache(32768, 8, 64, "plru")
		l2 := newCache(262144, 16, 64, "lru")
		var wb, wb2 []int
		stream(st, func(a Access) {
			if !l1.access(a, &wb) {
				l2.access(Access{false, a.addr}, &wb2)
			}
			for _, addr := range wb {
				l2.access(Access{true, addr}, &wb2)
			}
			wb = wb[:0]
		})
		fmt.Printf("  %s: l1 %s l2 %d/%d (%s) memory writes %d\n", st, rate(l1.stats), l2.stats.hits, l2.stats.misses, rate(l2.stats), len(wb2))
	}
}

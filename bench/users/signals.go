package main

import "fmt"

type OpKind int

const (
	Input OpKind = iota
	Add
	Mul
	Max
	Clamp
	Pick
	Mod
)

type Op struct {
	kind   OpKind
	lo, hi int
	m      int
}

type Cell struct {
	op     Op
	deps   []int
	subs   []int
	value  int
	height int
}

type Watcher struct {
	cell     int
	describe func(int, int) string
}

type Graph struct {
	cells      []Cell
	queued     []bool
	buckets    [][]int
	recomputed int
	changed    int
}

const M = 1000000007

func eval(op Op, xs []int) int {
	switch op.kind {
	case Input:
		return xs[0]
	case Add:
		s := 0
		for _, x := range xs {
			s += x
		}
		return s % M
	case Mul:
		a := 1
		for _, x := range xs {
			a = a * x % M
		}
		return a
	case Max:
		b := xs[0]
		for _, x := range xs {
			if x > b {
				b = x
			}
		}
		return b
	case Clamp:
		v := xs[0]
		if v < op.lo {
			v = op.lo
		}
		if v > op.hi {
			v = op.hi
		}
		return v
	case Pick:
		if len(xs) >= 3 {
			if xs[0]%2 == 0 {
				return xs[1]
			}
			return xs[2]
		}
		return xs[0]
	default:
		s := 0
		for _, x := range xs {
			s += x
		}
		return s % op.m
	}
}

func (g *Graph) input(v int) int {
	g.cells = append(g.cells, Cell{op: Op{kind: Input}, value: v})
	g.queued = append(g.queued, false)
	return len(g.cells) - 1
}

func (g *Graph) inputsOf(id int) []int {
	deps := g.cells[id].deps
	out := make([]int, len(deps))
	for i, d := range deps {
		out[i] = g.cells[d].value
	}
	return out
}

func (g *Graph) derive(op Op, deps []int) int {
	id := len(g.cells)
	h := 0
	for _, d := range deps {
		if g.cells[d].height+1 > h {
			h = g.cells[d].height + 1
		}
		g.cells[d].subs = append(g.cells[d].subs, id)
	}
	g.cells = append(g.cells, Cell{op: op, deps: deps, height: h})
	g.queued = append(g.queued, false)
	g.cells[id].value = eval(op, g.inputsOf(id))
	for len(g.buckets) <= h {
		g.buckets = append(g.buckets, nil)
	}
	return id
}

func (g *Graph) enqueueSubs(id int) {
	for _, s := range g.cells[id].subs {
		if !g.queued[s] {
			g.queued[s] = true
			h := g.cells[s].height
			g.buckets[h] = append(g.buckets[h], s)
		}
	}
}

func (g *Graph) set(id, v int) []int {
	var out []int
	if g.cells[id].value == v {
		return out
	}
	g.cells[id].value = v
	out = append(out, id)
	g.enqueueSubs(id)
	for h := 1; h < len(g.buckets); h++ {
		for i := 0; i < len(g.buckets[h]); i++ {
			c := g.buckets[h][i]
			g.queued[c] = false
			g.recomputed++
			nv := eval(g.cells[c].op, g.inputsOf(c))
			if nv != g.cells[c].value {
				g.cells[c].value = nv
				g.changed++
				out = append(out, c)
				g.enqueueSubs(c)
			}
		}
		g.buckets[h] = g.buckets[h][:0]
	}
	return out
}

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func main() {
	rng := &Rng{4242}
	g := &Graph{buckets: [][]int{nil}}
	inputs := []int{}
	for i := 0; i < 3000; i++ {
		inputs = append(inputs, g.input(rng.next(1000)))
	}
	for i := 0; i < 12000; i++ {
		n := len(g.cells)
		k := 2 + rng.next(3)
		deps := make([]int, 0, k)
		for j := 0; j < k; j++ {
			if rng.next(4) == 0 {
				deps = append(deps, rng.next(n))
			} else {
				w := n
				if w > 200 {
					w = 200
				}
				deps = append(deps, n-1-rng.next(w))
			}
		}
		var op Op
		switch r := rng.next(12); {
		case r <= 2:
			op = Op{kind: Add}
		case r == 3:
			op = Op{kind: Mul}
		case r <= 5:
			op = Op{kind: Max}
		case r <= 7:
			lo := rng.next(100)
			hi := 100 + rng.next(900)
			op = Op{kind: Clamp, lo: lo, hi: hi}
		case r <= 9:
			op = Op{kind: Pick}
		default:
			op = Op{kind: Mod, m: 2 + rng.next(50)}
		}
		g.derive(op, deps)
	}
	last := len(g.cells) - 1
	watchers := []Watcher{
		{last, func(old, new int) string { return fmt.Sprintf("last cell %d -> %d", old, new) }},
		{last / 2, func(old, new int) string {
			w := "fell"
			if new > old {
				w = "rose"
			}
			return fmt.Sprintf("middle cell %s by %d", w, abs(new-old))
		}},
		{len(inputs) + 7, func(old, new int) string { return fmt.Sprintf("early cell now %d", new) }},
	}
	at := map[int][]int{}
	for i, w := range watchers {
		at[w.cell] = append(at[w.cell], i)
	}
	fired := make([]int, len(watchers))
	olds := make([]int, len(watchers))
	for i, w := range watchers {
		olds[i] = g.cells[w.cell].value
	}
	shown := 0
	for step := 0; step < 3000; step++ {
		id := inputs[rng.next(len(inputs))]
		var v int
		if rng.next(5) == 0 {
			v = g.cells[id].value
		} else {
			v = rng.next(1000)
		}
		for _, c := range g.set(id, v) {
			ws, ok := at[c]
			if !ok {
				continue
			}
			for _, i := range ws {
				new := g.cells[c].value
				fired[i]++
				if shown < 8 {
					fmt.Printf("step %d: %s\n", step, watchers[i].describe(olds[i], new))
					shown++
				}
				olds[i] = new
			}
		}
	}
	fmt.Printf("cells %d, height %d: %d recomputed, %d changed over 3000 sets\n", len(g.cells), len(g.buckets)-1, g.recomputed, g.changed)
	fmt.Printf("watchers fired [%d, %d, %d]\n", fired[0], fired[1], fired[2])
	differ, sum := 0, 0
	for id := len(inputs); id < len(g.cells); id++ {
		if eval(g.cells[id].op, g.inputsOf(id)) != g.cells[id].value {
			differ++
		}
		sum = (sum*31 + g.cells[id].value) % M
	}
	fmt.Printf("full recomputation: %d cells differ, checksum %d\n", differ, sum)
}

package main

import (
	"bufio"
	"fmt"
	"math/bits"
	"os"
)

type inst struct {
	def  int
	uses []int
}

type block struct {
	insts []inst
	succs []int
}

type cfg struct {
	name         string
	blocks       []block
	preds        [][]int
	nvars, ndefs int
	defIDs       [][]int
}

const word = 60

type bset []int

func newBits(n int) bset      { return make(bset, (n+word-1)/word) }
func (s bset) has(i int) bool { return s[i/word]&(1<<(i%word)) != 0 }
func (s bset) add(i int)      { s[i/word] |= 1 << (i % word) }
func (s bset) drop(i int)     { s[i/word] &^= 1 << (i % word) }
func (s bset) clone() bset    { return append(bset(nil), s...) }
func (s bset) union(o bset) bset {
	r := make(bset, len(s))
	for k := range s {
		r[k] = s[k] | o[k]
	}
	return r
}
func (s bset) minus(o bset) bset {
	r := make(bset, len(s))
	for k := range s {
		r[k] = s[k] &^ o[k]
	}
	return r
}
func (s bset) count() int {
	n := 0
	for _, w := range s {
		n += bits.OnesCount64(uint64(w))
	}
	return n
}
func (s bset) eq(o bset) bool {
	for k := range s {
		if s[k] != o[k] {
			return false
		}
	}
	return true
}

type analysis interface {
	backward() bool
	size(c *cfg) int
	local(c *cfg, b int) (bset, bset)
}

func name(a analysis) string {
	if a.backward() {
		return "backward"
	}
	return "forward"
}

type liveness struct{}

func (liveness) backward() bool  { return true }
func (liveness) size(c *cfg) int { return c.nvars }
func (liveness) local(c *cfg, b int) (bset, bset) {
	used, defined := newBits(c.nvars), newBits(c.nvars)
	for _, in := range c.blocks[b].insts {
		for _, u := range in.uses {
			if !defined.has(u) {
				used.add(u)
			}
		}
		defined.add(in.def)
	}
	return used, defined
}

type reaching struct{ defsOf [][]int }

func (reaching) backward() bool  { return false }
func (reaching) size(c *cfg) int { return c.ndefs }
func (r reaching) local(c *cfg, b int) (bset, bset) {
	gen, kill := newBits(c.ndefs), newBits(c.ndefs)
	for k, in := range c.blocks[b].insts {
		for _, d := range r.defsOf[in.def] {
			gen.drop(d)
			kill.add(d)
		}
		gen.add(c.defIDs[b][k])
	}
	return gen, kill
}

type solution struct {
	before, after []bset
	visits        int
}

func solve(a analysis, c *cfg) solution {
	n := len(c.blocks)
	size := a.size(c)
	gens := make([]bset, n)
	kills := make([]bset, n)
	for b := 0; b < n; b++ {
		gens[b], kills[b] = a.local(c, b)
	}
	inp := make([]bset, n)
	outp := make([]bset, n)
	for b := range inp {
		inp[b], outp[b] = newBits(size), newBits(size)
	}
	back := a.backward()
	var queue []int
	queued := make([]bool, n)
	for b := 0; b < n; b++ {
		queued[b] = true
		if back {
			queue = append(queue, n-1-b)
		} else {
			queue = append(queue, b)
		}
	}
	visits := 0
	for head := 0; head < len(queue); head++ {
		b := queue[head]
		queued[b] = false
		visits++
		sources, targets := c.preds[b], c.blocks[b].succs
		if back {
			sources, targets = targets, sources
		}
		meet := newBits(size)
		for _, s := range sources {
			meet = meet.union(outp[s])
		}
		inp[b] = meet
		next := gens[b].union(meet.minus(kills[b]))
		if !next.eq(outp[b]) {
			outp[b] = next
			for _, t := range targets {
				if !queued[t] {
					queued[t] = true
					queue = append(queue, t)
				}
			}
		}
	}
	if back {
		return solution{outp, inp, visits}
	}
	return solution{inp, outp, visits}
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func generate(r *rng, id int) *cfg {
	n := 80 + r.next(220)
	nvars := 20 + r.next(100)
	var blocks []block
	var defIDs [][]int
	ndefs := 0
	for b := 0; b < n; b++ {
		var insts []inst
		var ids []int
		cnt := 1 + r.next(7)
		for k := 0; k < cnt; k++ {
			nu := r.next(3)
			uses := make([]int, nu)
			for u := range uses {
				uses[u] = r.next(nvars)
			}
			insts = append(insts, inst{r.next(nvars), uses})
			ids = append(ids, ndefs)
			ndefs++
		}
		var succs []int
		if b+1 < n {
			succs = append(succs, b+1)
			x := r.next(10)
			if x < 2 {
				succs = append(succs, r.next(b+1))
			} else if x < 4 {
				t := b + 2 + r.next(20)
				if t < n {
					succs = append(succs, t)
				}
			}
		}
		blocks = append(blocks, block{insts, succs})
		defIDs = append(defIDs, ids)
	}
	preds := make([][]int, n)
	for b, blk := range blocks {
		for _, s := range blk.succs {
			dup := false
			for _, p := range preds[s] {
				if p == b {
					dup = true
				}
			}
			if !dup {
				preds[s] = append(preds[s], b)
			}
		}
	}
	return &cfg{fmt.Sprintf("f%d", id), blocks, preds, nvars, ndefs, defIDs}
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &rng{99}
	var t0, t1, t2, t3 int
	live := liveness{}
	for id := 0; id < 120; id++ {
		c := generate(r, id)
		defsOf := make([][]int, c.nvars)
		for b, blk := range c.blocks {
			for k, in := range blk.insts {
				defsOf[in.def] = append(defsOf[in.def], c.defIDs[b][k])
			}
		}
		lv := solve(live, c)
		reach := reaching{defsOf}
		rd := solve(reach, c)
		dead, single, uninit := 0, 0, 0
		for b, blk := range c.blocks {
			alive := lv.after[b].clone()
			for k := len(blk.insts) - 1; k >= 0; k-- {
				in := blk.insts[k]
				if !alive.has(in.def) {
					dead++
				}
				alive.drop(in.def)
				for _, u := range in.uses {
					alive.add(u)
				}
			}
			reach := rd.before[b].clone()
			for k, in := range blk.insts {
				for _, u := range in.uses {
					n := 0
					for _, d := range defsOf[u] {
						if reach.has(d) {
							n++
						}
					}
					switch n {
					case 0:
						uninit++
					case 1:
						single++
					}
				}
				for _, d := range defsOf[in.def] {
					reach.drop(d)
				}
				reach.add(c.defIDs[b][k])
			}
		}
		liveSum, maxLive := 0, 0
		for _, s := range lv.before {
			n := s.count()
			liveSum += n
			if n > maxLive {
				maxLive = n
			}
		}
		reachSum := 0
		for _, s := range rd.before {
			reachSum += s.count()
		}
		if id%12 == 0 {
			fmt.Fprintf(w, "%s: %d blocks, %d vars, %d defs; %s %d visits, live-in sum %d max %d; %s %d visits, reaching sum %d; %d dead defs, %d single-def reads, %d reads of nothing\n",
				c.name, len(c.blocks), c.nvars, c.ndefs, name(live), lv.visits, liveSum, maxLive, name(reach), rd.visits, reachSum, dead, single, uninit)
		}
		t0 += lv.visits + rd.visits
		t1 += dead
		t2 += single
		t3 += uninit
	}
	fmt.Fprintf(w, "all: %d visits, %d dead defs, %d single-def reads, %d reads of nothing\n", t0, t1, t2, t3)
}

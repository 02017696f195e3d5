package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	opAdd = iota
	opSub
	opMul
	opXor
	opAnd
)

const (
	iConst = iota
	iBin
	iDec
	iEmit
)

type Inst struct{ kind, op, dst, a, b, v int }

func (in Inst) uses() []int {
	switch in.kind {
	case iBin:
		return []int{in.a, in.b}
	case iDec:
		return []int{in.dst}
	case iEmit:
		return []int{in.a}
	}
	return nil
}

func (in Inst) def() (int, bool) {
	if in.kind == iEmit {
		return 0, false
	}
	return in.dst, true
}

const (
	tNext = iota
	tLoop
	tRet
)

type Term struct{ kind, reg, back int }

func (t Term) uses() []int {
	if t.kind == tNext {
		return nil
	}
	return []int{t.reg}
}

type Block struct {
	insts []Inst
	term  Term
}

type Func struct {
	blocks []Block
	vregs  int
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state >> 8) % n
}

func generate(rng *Rng, nblocks int) Func {
	vregs := 0
	var blocks []Block
	var live, counters []int
	var entry []Inst
	for i := 0; i < nblocks/3; i++ {
		entry = append(entry, Inst{kind: iConst, dst: vregs, v: 2 + rng.next(3)})
		counters = append(counters, vregs)
		vregs++
	}
	for i := 0; i < 3; i++ {
		entry = append(entry, Inst{kind: iConst, dst: vregs, v: rng.next(1000)})
		live = append(live, vregs)
		vregs++
	}
	blocks = append(blocks, Block{entry, Term{kind: tNext}})
	loops := 0
	pick := func(r int) int {
		if r%5 == 0 {
			return live[r%len(live)]
		}
		m := len(live)
		if m > 6 {
			m = 6
		}
		return live[len(live)-1-r%m]
	}
	for b := 1; b < nblocks; b++ {
		var insts []Inst
		cnt := 3 + rng.next(8)
		for i := 0; i < cnt; i++ {
			a := pick(rng.next(1000))
			c := pick(rng.next(1000))
			if rng.next(10) == 0 {
				insts = append(insts, Inst{kind: iEmit, a: a})
			} else {
				insts = append(insts, Inst{kind: iBin, op: rng.next(5), dst: vregs, a: a, b: c})
				live = append(live, vregs)
				vregs++
			}
		}
		term := Term{kind: tNext}
		if b == nblocks-1 {
			term = Term{kind: tRet, reg: live[len(live)-1]}
		} else if loops < len(counters) && rng.next(3) == 0 {
			m := b
			if m > 4 {
				m = 4
			}
			back := b - rng.next(m)
			if back >= 1 {
				insts = append(insts, Inst{kind: iDec, dst: counters[loops]})
				term = Term{kind: tLoop, reg: counters[loops], back: back}
				loops++
			}
		}
		blocks = append(blocks, Block{insts, term})
	}
	return Func{blocks, vregs}
}

func successors(f Func, b int) []int {
	switch f.blocks[b].term.kind {
	case tNext:
		return []int{b + 1}
	case tLoop:
		return []int{b + 1, f.blocks[b].term.back}
	}
	return nil
}

// an ordered set of small ints
type Set struct {
	has  map[int]bool
	list []int
}

func newSet() *Set { return &Set{has: map[int]bool{}} }
func (s *Set) add(r int) {
	if !s.has[r] {
		s.has[r] = true
		s.list = append(s.list, r)
	}
}
func (s *Set) clone() *Set {
	c := &Set{has: make(map[int]bool, len(s.has)), list: append([]int(nil), s.list...)}
	for k := range s.has {
		c.has[k] = true
	}
	return c
}

type Liveness struct {
	in, out []*Set
	rounds  int
}

func liveness(f Func) Liveness {
	n := len(f.blocks)
	var uses, defs []*Set
	for _, blk := range f.blocks {
		u, d := newSet(), newSet()
		for _, inst := range blk.insts {
			for _, r := range inst.uses() {
				if !d.has[r] {
					u.add(r)
				}
			}
			if r, ok := inst.def(); ok {
				d.add(r)
			}
		}
		for _, r := range blk.term.uses() {
			if !d.has[r] {
				u.add(r)
			}
		}
		uses = append(uses, u)
		defs = append(defs, d)
	}
	lin := make([]*Set, n)
	lout := make([]*Set, n)
	for i := range lin {
		lin[i], lout[i] = newSet(), newSet()
	}
	changed, rounds := true, 0
	for changed {
		changed = false
		rounds++
		for b := n - 1; b >= 0; b-- {
			out := newSet()
			for _, s := range successors(f, b) {
				for _, r := range lin[s].list {
					out.add(r)
				}
			}
			inn := uses[b].clone()
			for _, r := range out.list {
				if !defs[b].has[r] {
					inn.add(r)
				}
			}
			if len(inn.list) != len(lin[b].list) || len(out.list) != len(lout[b].list) {
				changed = true
			}
			lin[b], lout[b] = inn, out
		}
	}
	return Liveness{lin, lout, rounds}
}

type Interval struct{ reg, start, end int }

func touch(s, e []int, r, p int) {
	if s[r] < 0 || p < s[r] {
		s[r] = p
	}
	if p > e[r] {
		e[r] = p
	}
}

func intervals(f Func, lv Liveness) []Interval {
	start := make([]int, f.vregs)
	end := make([]int, f.vregs)
	for i := range start {
		start[i], end[i] = -1, -1
	}
	pos := 0
	for b, blk := range f.blocks {
		first := pos
		for _, r := range lv.in[b].list {
			touch(start, end, r, first)
		}
		for _, inst := range blk.insts {
			for _, r := range inst.uses() {
				touch(start, end, r, pos)
			}
			if r, ok := inst.def(); ok {
				touch(start, end, r, pos)
			}
			pos++
		}
		for _, r := range blk.term.uses() {
			touch(start, end, r, pos)
		}
		for _, r := range lv.out[b].list {
			touch(start, end, r, pos)
		}
		pos++
	}
	var out []Interval
	for r := 0; r < f.vregs; r++ {
		if start[r] >= 0 {
			out = append(out, Interval{r, start[r], end[r]})
		}
	}
	return out
}

// a location: a register (slot false) or a stack slot
type Loc struct {
	slot bool
	n    int
}

type Allocation struct {
	locs                    map[int]Loc
	spills, slots, pressure int
}

func linearScan(ivs []Interval, k int) Allocation {
	sorted := append([]Interval(nil), ivs...)
	sort.SliceStable(sorted, func(i, j int) bool {
		if sorted[i].start != sorted[j].start {
			return sorted[i].start < sorted[j].start
		}
		return sorted[i].reg < sorted[j].reg
	})
	locs := map[int]Loc{}
	var active []Interval
	free := make([]int, k)
	for i := range free {
		free[i] = k - 1 - i
	}
	spills, pressure := 0, 0
	for _, iv := range sorted {
		var keep []Interval
		for _, a := range active {
			if a.end < iv.start {
				if l, ok := locs[a.reg]; ok && !l.slot {
					free = append(free, l.n)
				}
			} else {
				keep = append(keep, a)
			}
		}
		active = keep
		if len(active)+1 > pressure {
			pressure = len(active) + 1
		}
		if len(free) > 0 {
			reg := free[len(free)-1]
			free = free[:len(free)-1]
			locs[iv.reg] = Loc{false, reg}
			active = append(active, iv)
		} else {
			far := 0
			for i, a := range active {
				if a.end > active[far].end || (a.end == active[far].end && a.reg > active[far].reg) {
					far = i
				}
			}
			victim := active[far]
			spills++
			if victim.end > iv.end {
				locs[iv.reg] = locs[victim.reg]
				locs[victim.reg] = Loc{true, spills - 1}
				active[far] = iv
			} else {
				locs[iv.reg] = Loc{true, spills - 1}
			}
		}
	}
	return Allocation{locs, spills, spills, pressure}
}

func applyOp(op, a, b int) int {
	switch op {
	case opAdd:
		return a + b
	case opSub:
		return a - b
	case opMul:
		return a * b
	case opXor:
		return a ^ b
	}
	return a & b
}

type Machine interface {
	read(r int) int
	write(r, v int)
}

func run(m Machine, f Func) int {
	emitted, b, steps := 0, 0, 0
	for {
		blk := f.blocks[b]
		for _, inst := range blk.insts {
			steps++
			switch inst.kind {
			case iConst:
				m.write(inst.dst, inst.v)
			case iBin:
				m.write(inst.dst, applyOp(inst.op, m.read(inst.a), m.read(inst.b)))
			case iDec:
				m.write(inst.dst, m.read(inst.dst)-1)
			case iEmit:
				emitted = emitted*1000003 + m.read(inst.a)
			}
		}
		switch blk.term.kind {
		case tNext:
			b++
		case tLoop:
			if m.read(blk.term.reg) > 0 {
				b = blk.term.back
			} else {
				b++
			}
		case tRet:
			return (emitted*31 + m.read(blk.term.reg)) ^ steps
		}
	}
}

type Virtual struct{ regs []int }

func (v *Virtual) read(r int) int  { return v.regs[r] }
func (v *Virtual) write(r, x int) { v.regs[r] = x }

type Physical struct {
	regs, stack []int
	locs        []Loc
}

func (p *Physical) read(r int) int {
	l := p.locs[r]
	if l.slot {
		return p.stack[l.n]
	}
	return p.regs[l.n]
}
func (p *Physical) write(r, x int) {
	l := p.locs[r]
	if l.slot {
		p.stack[l.n] = x
	} else {
		p.regs[l.n] = x
	}
}

func main() {
	rng := &Rng{31337}
	totalSpills := []int{0, 0, 0}
	disagree, check, mostRounds := 0, 0, 0
	ks := []int{4, 8, 16}
	for fi := 0; fi < 400; fi++ {
		f := generate(rng, 30+rng.next(40))
		lv := liveness(f)
		if lv.rounds > mostRounds {
			mostRounds = lv.rounds
		}
		ivs := intervals(f, lv)
		want := run(&Virtual{make([]int, f.vregs)}, f)
		var row []string
		for ki, k := range ks {
			alloc := linearScan(ivs, k)
			totalSpills[ki] += alloc.spills
			locs := make([]Loc, f.vregs)
			for r := range locs {
				locs[r] = alloc.locs[r]
			}
			got := run(&Physical{make([]int, k), make([]int, alloc.slots), locs}, f)
			if got != want {
				disagree++
			}
			row = append(row, fmt.Sprintf("k=%d spills %d pressure %d", k, alloc.spills, alloc.pressure))
		}
		check ^= want
		if fi%50 == 0 {
			fmt.Printf("function %d: %d blocks, %d values, %d intervals; %s\n", fi, len(f.blocks), f.vregs, len(ivs), strings.Join(row, ", "))
		}
	}
	fmt.Printf("spills by k: [%d, %d, %d]\n", totalSpills[0], totalSpills[1], totalSpills[2])
	fmt.Printf("liveness rounds at most %d, runs that disagree %d, check %d\n", mostRounds, disagree, check)
}

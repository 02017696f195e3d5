// SSA construction over generated control-flow graphs: dominators by the
// iterative method over reverse postorder, dominance frontiers, phi nodes
// placed at the iterated frontiers of each variable's definitions (pruned
// by liveness at the block's entry, variables kept as bits of one int),
// then renaming by a walk of the dominator tree with a stack of versions
// per variable, and every use checked to be dominated by its definition.
package main

import (
	"fmt"
	"os"
	"strconv"
)

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

// An instruction reads two variables and writes one (-1 for none).
type inst struct{ def, a, b int }

type phi struct {
	v, version int
	args       []int // the version arriving from each predecessor
}

type fun struct {
	succ, pred [][]int
	code       [][]inst
	phis       [][]phi
	idom       []int
	kids       [][]int
	pre, post  []int
	version    [][]int // per instruction: the versions of a, b, def
}

func generate(r *rng, nblocks, nvars int) *fun {
	f := &fun{succ: make([][]int, nblocks), pred: make([][]int, nblocks), code: make([][]inst, nblocks)}
	for b := 0; b < nblocks; b++ {
		k := 1 + r.next(5)
		for i := 0; i < k; i++ {
			d := -1
			if r.next(3) > 0 {
				d = r.next(nvars)
			}
			f.code[b] = append(f.code[b], inst{d, r.next(nvars), r.next(nvars)})
		}
		if b == nblocks-1 {
			continue
		}
		// a fall-through, some forward branches and some back edges for loops
		f.succ[b] = append(f.succ[b], b+1)
		switch r.next(4) {
		case 0:
			if t := b + 2 + r.next(6); t < nblocks {
				f.succ[b] = append(f.succ[b], t)
			}
		case 1:
			if b > 0 {
				f.succ[b] = append(f.succ[b], b-1-r.next(min(b, 8)))
			}
		}
	}
	for b, ss := range f.succ {
		for _, s := range ss {
			f.pred[s] = append(f.pred[s], b)
		}
	}
	return f
}

func (f *fun) dominators() []int {
	n := len(f.succ)
	order := make([]int, 0, n) // postorder
	seen := make([]bool, n)
	type frame struct{ b, i int }
	stack := []frame{{0, 0}}
	seen[0] = true
	for len(stack) > 0 {
		top := &stack[len(stack)-1]
		if top.i < len(f.succ[top.b]) {
			s := f.succ[top.b][top.i]
			top.i++
			if !seen[s] {
				seen[s] = true
				stack = append(stack, frame{s, 0})
			}
		} else {
			order = append(order, top.b)
			stack = stack[:len(stack)-1]
		}
	}
	num := make([]int, n)
	for i, b := range order {
		num[b] = i
	}
	idom := make([]int, n)
	for i := range idom {
		idom[i] = -1
	}
	idom[0] = 0
	for changed := true; changed; {
		changed = false
		for i := len(order) - 2; i >= 0; i-- {
			b := order[i]
			nd := -1
			for _, p := range f.pred[b] {
				if idom[p] < 0 {
					continue
				}
				if nd < 0 {
					nd = p
					continue
				}
				x, y := p, nd
				for x != y {
					for num[x] < num[y] {
						x = idom[x]
					}
					for num[y] < num[x] {
						y = idom[y]
					}
				}
				nd = x
			}
			if idom[b] != nd {
				idom[b] = nd
				changed = true
			}
		}
	}
	f.idom = idom
	f.kids = make([][]int, n)
	for b := 1; b < n; b++ {
		f.kids[idom[b]] = append(f.kids[idom[b]], b)
	}
	return order
}

func (f *fun) frontiers() [][]int {
	df := make([][]int, len(f.succ))
	for b, ps := range f.pred {
		if len(ps) < 2 {
			continue
		}
		for _, p := range ps {
			for r := p; r != f.idom[b]; r = f.idom[r] {
				if l := len(df[r]); l == 0 || df[r][l-1] != b {
					df[r] = append(df[r], b)
				}
			}
		}
	}
	return df
}

func (f *fun) liveIn(order []int) []int {
	n := len(f.succ)
	use, kill := make([]int, n), make([]int, n)
	for b, code := range f.code {
		for _, in := range code {
			use[b] |= (1<<in.a | 1<<in.b) &^ kill[b]
			if in.def >= 0 {
				kill[b] |= 1 << in.def
			}
		}
	}
	live := make([]int, n)
	for changed := true; changed; {
		changed = false
		for _, b := range order {
			out := 0
			for _, s := range f.succ[b] {
				out |= live[s]
			}
			if in := use[b] | out&^kill[b]; in != live[b] {
				live[b] = in
				changed = true
			}
		}
	}
	return live
}

func (f *fun) placePhis(nvars int, df [][]int, live []int) int {
	n := len(f.succ)
	f.phis = make([][]phi, n)
	placed := make([]int, n) // the last variable + 1 given a phi at each block
	inWork := make([]int, n)
	count := 0
	for v := 0; v < nvars; v++ {
		var work []int
		for b, code := range f.code {
			for _, in := range code {
				if in.def == v {
					work = append(work, b)
					inWork[b] = v + 1
					break
				}
			}
		}
		for len(work) > 0 {
			b := work[len(work)-1]
			work = work[:len(work)-1]
			for _, d := range df[b] {
				if placed[d] == v+1 || live[d]&(1<<v) == 0 {
					continue
				}
				placed[d] = v + 1
				f.phis[d] = append(f.phis[d], phi{v: v, args: make([]int, len(f.pred[d]))})
				count++
				if inWork[d] != v+1 {
					inWork[d] = v + 1
					work = append(work, d)
				}
			}
		}
	}
	return count
}

type renamer struct {
	f       *fun
	stacks  [][]int
	counter []int
	undef   int
	clock   int
}

func (r *renamer) top(v int) int {
	s := r.stacks[v]
	if len(s) == 0 {
		r.undef++
		return 0
	}
	return s[len(s)-1]
}

func (r *renamer) fresh(v int) int {
	r.counter[v]++
	r.stacks[v] = append(r.stacks[v], r.counter[v])
	return r.counter[v]
}

func (r *renamer) walk(b int) {
	f := r.f
	r.clock++
	f.pre[b] = r.clock
	pushed := []int{}
	for i := range f.phis[b] {
		f.phis[b][i].version = r.fresh(f.phis[b][i].v)
		pushed = append(pushed, f.phis[b][i].v)
	}
	for i, in := range f.code[b] {
		va, vb := r.top(in.a), r.top(in.b)
		vd := 0
		if in.def >= 0 {
			vd = r.fresh(in.def)
			pushed = append(pushed, in.def)
		}
		f.version[b][i*3], f.version[b][i*3+1], f.version[b][i*3+2] = va, vb, vd
	}
	for _, s := range f.succ[b] {
		j := 0
		for f.pred[s][j] != b {
			j++
		}
		for i := range f.phis[s] {
			f.phis[s][i].args[j] = r.top(f.phis[s][i].v)
		}
	}
	for _, k := range f.kids[b] {
		r.walk(k)
	}
	for _, v := range pushed {
		r.stacks[v] = r.stacks[v][:len(r.stacks[v])-1]
	}
	r.clock++
	f.post[b] = r.clock
}

// check finds each version's defining block and counts the uses it does not dominate.
func (f *fun) check(nvars int) (bad, sum int) {
	where := map[int]int{} // v*1000000+version -> block
	for b := range f.code {
		for _, p := range f.phis[b] {
			where[p.v*1000000+p.version] = b
		}
		for i, in := range f.code[b] {
			if in.def >= 0 {
				where[in.def*1000000+f.version[b][i*3+2]] = b
			}
		}
	}
	dominates := func(v, version, b int) bool {
		if version == 0 {
			return true
		}
		d := where[v*1000000+version]
		return f.pre[d] <= f.pre[b] && f.post[b] <= f.post[d]
	}
	for b := range f.code {
		for _, p := range f.phis[b] {
			for j, a := range p.args {
				if !dominates(p.v, a, f.pred[b][j]) {
					bad++
				}
				sum = (sum*31 + a) % 1000000007
			}
		}
		for i, in := range f.code[b] {
			va, vb := f.version[b][i*3], f.version[b][i*3+1]
			if !dominates(in.a, va, b) || !dominates(in.b, vb, b) {
				bad++
			}
			sum = (sum*31 + va*7 + vb) % 1000000007
		}
	}
	return
}

func main() {
	nfun := 400
	if len(os.Args) > 1 {
		if v, err := strconv.Atoi(os.Args[1]); err == nil {
			nfun = v
		}
	}
	r := &rng{s: 7}
	const nvars = 48
	blocks, edges, frontier, phis, versions, undef, bad, sum := 0, 0, 0, 0, 0, 0, 0, 0
	for fi := 0; fi < nfun; fi++ {
		nb := 50 + r.next(400)
		f := generate(r, nb, nvars)
		order := f.dominators()
		df := f.frontiers()
		live := f.liveIn(order)
		np := f.placePhis(nvars, df, live)
		f.version = make([][]int, nb)
		for b := range f.code {
			f.version[b] = make([]int, 3*len(f.code[b]))
		}
		f.pre, f.post = make([]int, nb), make([]int, nb)
		rn := &renamer{f: f, stacks: make([][]int, nvars), counter: make([]int, nvars)}
		rn.walk(0)
		fb, fs := f.check(nvars)
		ne, nf, depth := 0, 0, 0
		for b := 0; b < nb; b++ {
			ne += len(f.succ[b])
			nf += len(df[b])
			d := 0
			for x := b; x != 0; x = f.idom[x] {
				d++
			}
			depth = max(depth, d)
		}
		nv := 0
		for _, c := range rn.counter {
			nv += c
		}
		if fi < 4 {
			fmt.Printf("fn %d: %d blocks, %d edges, dom depth %d, %d frontier entries, %d phis, %d versions, %d undefined uses\n",
				fi, nb, ne, depth, nf, np, nv, rn.undef)
		}
		blocks += nb
		edges += ne
		frontier += nf
		phis += np
		versions += nv
		undef += rn.undef
		bad += fb
		sum = (sum*1000003 + fs) % 1000000007
	}
	fmt.Printf("%d functions: %d blocks, %d edges, %d frontier entries, %d phis, %d versions, %d undefined uses\n",
		nfun, blocks, edges, frontier, phis, versions, undef)
	fmt.Printf("uses not dominated by their definition: %d, checksum %d\n", bad, sum)
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

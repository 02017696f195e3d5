package main

import "fmt"

type cfg struct{ succ, pred [][]int }

func (g *cfg) size() int { return len(g.succ) }

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func generate(r *rng, n int) *cfg {
	succ := make([][]int, n)
	dead := n / 50
	for b := 0; b < n-1; b++ {
		if b == n-dead-1 {
			continue
		}
		succ[b] = append(succ[b], b+1)
		x := r.next(10)
		if x < 3 {
			succ[b] = append(succ[b], min(b+2+r.next(40), n-dead-1))
		} else if x == 3 && b > 0 {
			succ[b] = append(succ[b], b-r.next(min(b, 60))-1)
		} else if x == 4 {
			succ[b] = append(succ[b], r.next(n-dead))
		}
	}
	pred := make([][]int, n)
	for b := 0; b < n; b++ {
		for _, s := range succ[b] {
			pred[s] = append(pred[s], b)
		}
	}
	return &cfg{succ, pred}
}

func preorder(g *cfg) ([]int, []int) {
	var order []int
	parent := make([]int, g.size())
	for i := range parent {
		parent[i] = -1
	}
	seen := make([]bool, g.size())
	stack := [][2]int{{0, -1}}
	for len(stack) > 0 {
		top := stack[len(stack)-1]
		stack = stack[:len(stack)-1]
		b, from := top[0], top[1]
		if seen[b] {
			continue
		}
		seen[b] = true
		parent[b] = from
		order = append(order, b)
		ss := g.succ[b]
		for k := len(ss) - 1; k >= 0; k-- {
			if !seen[ss[k]] {
				stack = append(stack, [2]int{ss[k], b})
			}
		}
	}
	return order, parent
}

func postorder(g *cfg) []int {
	var order []int
	seen := make([]bool, g.size())
	stack := [][2]int{{0, 0}}
	seen[0] = true
	for len(stack) > 0 {
		b, k := stack[len(stack)-1][0], stack[len(stack)-1][1]
		if k < len(g.succ[b]) {
			stack[len(stack)-1] = [2]int{b, k + 1}
			s := g.succ[b][k]
			if !seen[s] {
				seen[s] = true
				stack = append(stack, [2]int{s, 0})
			}
		} else {
			order = append(order, b)
			stack = stack[:len(stack)-1]
		}
	}
	return order
}

type solver interface {
	name() string
	idoms(g *cfg) []int
}

func depths(s solver, g *cfg) []int {
	idom := s.idoms(g)
	depth := make([]int, g.size())
	for i := range depth {
		depth[i] = -1
	}
	depth[0] = 0
	order, _ := preorder(g)
	for _, b := range order {
		if b != 0 {
			depth[b] = depth[idom[b]] + 1
		}
	}
	return depth
}

type iterative struct{}

func (iterative) name() string { return "iterative" }

func (iterative) idoms(g *cfg) []int {
	post := postorder(g)
	num := make([]int, g.size())
	for i := range num {
		num[i] = -1
	}
	for i, b := range post {
		num[b] = i
	}
	idom := make([]int, g.size())
	for i := range idom {
		idom[i] = -1
	}
	idom[0] = 0
	changed := true
	for changed {
		changed = false
		for j := len(post) - 1; j >= 0; j-- {
			b := post[j]
			if b == 0 {
				continue
			}
			best := -1
			for _, p := range g.pred[b] {
				if idom[p] < 0 {
					continue
				}
				if best < 0 {
					best = p
					continue
				}
				x, y := p, best
				for x != y {
					for num[x] < num[y] {
						x = idom[x]
					}
					for num[y] < num[x] {
						y = idom[y]
					}
				}
				best = x
			}
			if idom[b] != best {
				idom[b] = best
				changed = true
			}
		}
	}
	return idom
}

type lengauerTarjan struct{}

func (lengauerTarjan) name() string { return "lengauer-tarjan" }

func (lengauerTarjan) idoms(g *cfg) []int {
	n := g.size()
	order, parent := preorder(g)
	semi := make([]int, n)
	idom := make([]int, n)
	ancestor := make([]int, n)
	label := make([]int, n)
	for i := 0; i < n; i++ {
		semi[i], idom[i], ancestor[i], label[i] = -1, -1, -1, i
	}
	for i, b := range order {
		semi[b] = i
	}
	bucket := make([][]int, n)
	var path []int
	eval := func(v int) int {
		if ancestor[v] < 0 {
			return v
		}
		path = path[:0]
		x := v
		for ancestor[ancestor[x]] >= 0 {
			path = append(path, x)
			x = ancestor[x]
		}
		for len(path) > 0 {
			y := path[len(path)-1]
			path = path[:len(path)-1]
			a := ancestor[y]
			if semi[label[a]] < semi[label[y]] {
				label[y] = label[a]
			}
			ancestor[y] = ancestor[a]
		}
		return label[v]
	}
	for i := len(order) - 1; i > 0; i-- {
		w := order[i]
		for _, v := range g.pred[w] {
			if semi[v] < 0 {
				continue
			}
			u := eval(v)
			if semi[u] < semi[w] {
				semi[w] = semi[u]
			}
		}
		bucket[order[semi[w]]] = append(bucket[order[semi[w]]], w)
		p := parent[w]
		ancestor[w] = p
		for _, v := range bucket[p] {
			u := eval(v)
			if semi[u] < semi[v] {
				idom[v] = u
			} else {
				idom[v] = p
			}
		}
		bucket[p] = bucket[p][:0]
	}
	for _, w := range order[1:] {
		if idom[w] != order[semi[w]] {
			idom[w] = idom[idom[w]]
		}
	}
	idom[0] = 0
	return idom
}

func frontiers(g *cfg, idom []int) []map[int]bool {
	df := make([]map[int]bool, g.size())
	for i := range df {
		df[i] = map[int]bool{}
	}
	for b := 0; b < g.size(); b++ {
		if idom[b] < 0 || len(g.pred[b]) < 2 {
			continue
		}
		for _, p := range g.pred[b] {
			r := p
			for idom[p] >= 0 && r != idom[b] {
				df[r][b] = true
				r = idom[r]
			}
		}
	}
	return df
}

func main() {
	solvers := []solver{iterative{}, lengauerTarjan{}}
	r := &rng{7}
	for _, n := range []int{2000, 30000, 60000, 12000, 45000} {
		g := generate(r, n)
		trees := [][]int{solvers[0].idoms(g), solvers[1].idoms(g)}
		agree := len(trees[0]) == len(trees[1])
		for i := range trees[0] {
			if trees[0][i] != trees[1][i] {
				agree = false
			}
		}
		idom := trees[1]
		reached := 0
		for _, d := range idom {
			if d >= 0 {
				reached++
			}
		}
		depth := depths(solvers[0], g)
		deepest := 0
		for _, d := range depth {
			if d > deepest {
				deepest = d
			}
		}
		loops := 0
		for b := 0; b < n; b++ {
			for _, s := range g.succ[b] {
				x := b
				for idom[b] >= 0 && x != s && x != 0 {
					x = idom[x]
				}
				if idom[b] >= 0 && x == s {
					loops++
				}
			}
		}
		df := frontiers(g, idom)
		total, widest := 0, 0
		for _, s := range df {
			total += len(s)
			if len(s) > widest {
				widest = len(s)
			}
		}
		digest := 0
		for _, d := range idom {
			digest = (digest*31 + d + 1) % 1000000007
		}
		edges := 0
		for _, s := range g.succ {
			edges += len(s)
		}
		fmt.Printf("%d blocks, %d edges, %d reached: %s and %s agree %v\n", n, edges, reached, solvers[0].name(), solvers[1].name(), agree)
		fmt.Printf("  digest %d, depth %d, loops %d, frontier total %d, widest %d\n", digest, deepest, loops, total, widest)
	}
}

package main

import "fmt"

var seed = 7

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	n := 400000
	cluster := 40
	adj := [][]int{}
	for v := 0; v < n; v++ {
		out := []int{}
		deg := next() % 6
		for k := 0; k < deg; k++ {
			r := next() * 32768
			r += next()
			if r%5 == 0 && v+1 < n {
				out = append(out, v+1+r/5%(n-v-1))
			} else {
				base := v - v%cluster
				w := base + r%cluster
				if w > n-1 {
					w = n - 1
				}
				out = append(out, w)
			}
		}
		adj = append(adj, out)
	}
	index := make([]int, n)
	for i := range index {
		index[i] = -1
	}
	low := make([]int, n)
	onStack := make([]bool, n)
	comp := make([]int, n)
	edgeAt := make([]int, n)
	stack := []int{}
	walk := []int{}
	sizes := []int{}
	counter := 0
	for s := 0; s < n; s++ {
		if index[s] >= 0 {
			continue
		}
		index[s] = counter
		low[s] = counter
		counter++
		stack = append(stack, s)
		onStack[s] = true
		walk = append(walk, s)
		for len(walk) > 0 {
			v := walk[len(walk)-1]
			if edgeAt[v] < len(adj[v]) {
				w := adj[v][edgeAt[v]]
				edgeAt[v]++
				if index[w] < 0 {
					index[w] = counter
					low[w] = counter
					counter++
					stack = append(stack, w)
					onStack[w] = true
					walk = append(walk, w)
				} else if onStack[w] && index[w] < low[v] {
					low[v] = index[w]
				}
				continue
			}
			walk = walk[:len(walk)-1]
			if low[v] == index[v] {
				id := len(sizes)
				size := 0
				for len(stack) > 0 {
					w := stack[len(stack)-1]
					stack = stack[:len(stack)-1]
					onStack[w] = false
					comp[w] = id
					size++
					if w == v {
						break
					}
				}
				sizes = append(sizes, size)
			}
			if len(walk) > 0 {
				u := walk[len(walk)-1]
				if low[v] < low[u] {
					low[u] = low[v]
				}
			}
		}
	}
	ncomp := len(sizes)
	largest, singles := 0, 0
	for _, s := range sizes {
		if s > largest {
			largest = s
		}
		if s == 1 {
			singles++
		}
	}
	fmt.Printf("components: %d\n", ncomp)
	fmt.Printf("largest: %d\n", largest)
	fmt.Printf("singletons: %d\n", singles)
	start := make([]int, ncomp+1)
	for v := 0; v < n; v++ {
		start[comp[v]+1]++
	}
	for c := 0; c < ncomp; c++ {
		start[c+1] += start[c]
	}
	fill := append([]int{}, start[:ncomp]...)
	members := make([]int, n)
	for v := 0; v < n; v++ {
		members[fill[comp[v]]] = v
		fill[comp[v]]++
	}
	dagEdges := map[int]bool{}
	depth := make([]int, ncomp)
	longest := 0
	for c := 0; c < ncomp; c++ {
		d := 1
		for i := start[c]; i < start[c+1]; i++ {
			for _, w := range adj[members[i]] {
				cw := comp[w]
				if cw != c {
					dagEdges[c*ncomp+cw] = true
					if depth[cw]+1 > d {
						d = depth[cw] + 1
					}
				}
			}
		}
		depth[c] = d
		if d > longest {
			longest = d
		}
	}
	fmt.Printf("condensation edges: %d\n", len(dagEdges))
	fmt.Printf("longest path: %d\n", longest)
	check := 0
	for v := 0; v < n; v++ {
		check += comp[v] * (v%7 + 1)
	}
	fmt.Printf("checksum: %d\n", check)
}

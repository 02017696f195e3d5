package main

import (
	"fmt"
	"sort"
	"strings"
)

type Graph struct {
	out, back map[string][]string
}

func (g *Graph) link(a, b string) {
	g.out[a] = append(g.out[a], b)
	g.back[b] = append(g.back[b], a)
}

func bfs(g *Graph, from string) map[string]string {
	parent := map[string]string{from: ""}
	queue := []string{from}
	for head := 0; head < len(queue); head++ {
		n := queue[head]
		for _, m := range g.out[n] {
			if _, ok := parent[m]; !ok {
				parent[m] = n
				queue = append(queue, m)
			}
		}
	}
	return parent
}

func path(parent map[string]string, to string) []string {
	if _, ok := parent[to]; !ok {
		return nil
	}
	var out []string
	for at := to; at != ""; at = parent[at] {
		out = append(out, at)
	}
	for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
		out[i], out[j] = out[j], out[i]
	}
	return out
}

func components(g *Graph, names []string) []int {
	seen := map[string]bool{}
	var sizes []int
	for _, start := range names {
		if seen[start] {
			continue
		}
		seen[start] = true
		stack := []string{start}
		size := 0
		for len(stack) > 0 {
			n := stack[len(stack)-1]
			stack = stack[:len(stack)-1]
			size++
			for _, m := range g.out[n] {
				if !seen[m] {
					seen[m] = true
					stack = append(stack, m)
				}
			}
			for _, m := range g.back[n] {
				if !seen[m] {
					seen[m] = true
					stack = append(stack, m)
				}
			}
		}
		sizes = append(sizes, size)
	}
	return sizes
}

type frame struct {
	n string
	i int
}

func onCycles(g *Graph, root string) map[string]bool {
	colour := map[string]int{root: 1}
	marked := map[string]bool{}
	stack := []frame{{root, 0}}
	trail := []string{root}
	for len(stack) > 0 {
		top := len(stack) - 1
		n, i := stack[top].n, stack[top].i
		nexts := g.out[n]
		if i >= len(nexts) {
			colour[n] = 2
			stack = stack[:top]
			trail = trail[:len(trail)-1]
			continue
		}
		stack[top].i = i + 1
		m := nexts[i]
		c := colour[m]
		if c == 0 {
			colour[m] = 1
			stack = append(stack, frame{m, 0})
			trail = append(trail, m)
		} else if c == 1 {
			for k := len(trail) - 1; k >= 0; k-- {
				marked[trail[k]] = true
				if trail[k] == m {
					break
				}
			}
		}
	}
	return marked
}

func main() {
	words := []string{"oak", "elm", "ash", "fir", "yew", "birch", "pine", "alder"}
	n := 30000
	names := make([]string, n)
	for i := range names {
		names[i] = fmt.Sprintf("%s-%d", words[i%len(words)], i)
	}
	g := &Graph{map[string][]string{}, map[string][]string{}}
	s := 99
	for i := 0; i < n; i++ {
		links := 1 + i%3
		if i%10 == 0 {
			links = 0
		}
		for k := 0; k < links; k++ {
			s = (s*1103515245 + 12345) % 2147483648
			j := (s / 65536) % n
			t := (i + 1 + j%40) % n
			if j%9 == 0 {
				t = j
			}
			if t != i && i < n-40 {
				g.link(names[i], names[t])
			}
		}
	}
	var o strings.Builder
	parent := bfs(g, names[1])
	depth := map[int]int{}
	for name := range parent {
		depth[len(path(parent, name))-1]++
	}
	fmt.Fprintf(&o, "reached %d of %d from %s\n", len(parent), n, names[1])
	var dk []int
	for d := range depth {
		dk = append(dk, d)
	}
	sort.Ints(dk)
	for _, d := range dk {
		if d <= 12 || d%10 == 0 {
			fmt.Fprintf(&o, "  depth %3d: %d\n", d, depth[d])
		}
	}
	for _, target := range []string{names[500], names[29999], names[17], names[12345]} {
		p := path(parent, target)
		if p == nil {
			fmt.Fprintf(&o, "no path to %s\n", target)
			continue
		}
		shown := strings.Join(p, " -> ")
		if len(p) > 6 {
			shown = strings.Join(p[0:3], " -> ") + " -> ... -> " + strings.Join(p[len(p)-2:], " -> ")
		}
		fmt.Fprintf(&o, "%s: %d steps: %s\n", target, len(p)-1, shown)
	}
	sizes := components(g, names)
	sort.Ints(sizes)
	single := 0
	for _, x := range sizes {
		if x == 1 {
			single++
		}
	}
	fmt.Fprintf(&o, "%d components, largest %d, singletons %d\n", len(sizes), sizes[len(sizes)-1], single)
	cyc := onCycles(g, names[1])
	byWord := map[string]int{}
	for c := range cyc {
		byWord[strings.Split(c, "-")[0]]++
	}
	fmt.Fprintf(&o, "%d nodes on cycles\n", len(cyc))
	var wk []string
	for w := range byWord {
		wk = append(wk, w)
	}
	sort.Strings(wk)
	for _, w := range wk {
		fmt.Fprintf(&o, "  %s: %d\n", w, byWord[w])
	}
	fmt.Print(o.String())
}

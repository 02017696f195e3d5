package main

import (
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"sort"
	"strings"
	"sync"
)

type Target struct {
	name   string
	deps   []int
	rounds int
}

type Job struct {
	id     int
	recipe string
}

type Done struct {
	id     int
	digest string
}

func sha(s string) string {
	sum := sha256.Sum256([]byte(s))
	return hex.EncodeToString(sum[:])
}

func work(jobs chan Job, done chan Done, rounds []int, wg *sync.WaitGroup) {
	defer wg.Done()
	for j := range jobs {
		d := sha(j.recipe)
		for k := 1; k < rounds[j.id]; k++ {
			d = sha(d + j.recipe)
		}
		done <- Done{j.id, d}
	}
}

func recipe(t Target, digests []string, sources map[int]string, id int) string {
	parts := []string{t.name}
	if src, ok := sources[id]; ok {
		parts = append(parts, src)
	}
	for _, d := range t.deps {
		parts = append(parts, digests[d])
	}
	return strings.Join(parts, "|")
}

func build(targets []Target, pending map[int]bool, digests []string, sources map[int]string) int {
	n := len(targets)
	waiting := make([]int, n)
	users := make([][]int, n)
	for id := range pending {
		for _, d := range targets[id].deps {
			if pending[d] {
				waiting[id]++
				users[d] = append(users[d], id)
			}
		}
	}
	jobs := make(chan Job, n)
	done := make(chan Done, n)
	rounds := make([]int, n)
	for i, t := range targets {
		rounds[i] = t.rounds
	}
	var wg sync.WaitGroup
	for w := 0; w < 6; w++ {
		wg.Add(1)
		go work(jobs, done, rounds, &wg)
	}
	ids := []int{}
	for id := range pending {
		ids = append(ids, id)
	}
	sort.Ints(ids)
	wave := []int{}
	for _, id := range ids {
		if waiting[id] == 0 {
			wave = append(wave, id)
		}
	}
	waves, left := 0, len(pending)
	for len(wave) > 0 {
		waves++
		for _, id := range wave {
			jobs <- Job{id, recipe(targets[id], digests, sources, id)}
		}
		next := []int{}
		for k := 0; k < len(wave); k++ {
			d := <-done
			digests[d.id] = d.digest
			left--
			for _, u := range users[d.id] {
				waiting[u]--
				if waiting[u] == 0 {
					next = append(next, u)
				}
			}
		}
		sort.Ints(next)
		wave = next
	}
	close(jobs)
	wg.Wait()
	if left != 0 {
		fmt.Printf("%d targets never became ready\n", left)
	}
	return waves
}

func checkCycles(targets []Target) []string {
	state := make([]int, len(targets))
	type frame struct{ id, k int }
	for start := range targets {
		if state[start] != 0 {
			continue
		}
		stack := []frame{{start, 0}}
		path := []int{start}
		state[start] = 1
		for len(stack) > 0 {
			top := stack[len(stack)-1]
			deps := targets[top.id].deps
			if top.k == len(deps) {
				state[top.id] = 2
				stack = stack[:len(stack)-1]
				path = path[:len(path)-1]
				continue
			}
			stack[len(stack)-1].k++
			d := deps[top.k]
			if state[d] == 1 {
				names := []string{}
				on := false
				for _, p := range path {
					on = on || p == d
					if on {
						names = append(names, targets[p].name)
					}
				}
				return append(names, targets[d].name)
			}
			if state[d] == 0 {
				state[d] = 1
				stack = append(stack, frame{d, 0})
				path = append(path, d)
			}
		}
	}
	return nil
}

func combined(digests []string) string { return sha(strings.Join(digests, "")) }

func list(xs []int) string {
	parts := []string{}
	for _, x := range xs {
		parts = append(parts, fmt.Sprint(x))
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	n := 4000
	seed := 4242
	targets := []Target{}
	sources := map[int]string{}
	for id := 0; id < n; id++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		deps := []int{}
		if id >= 40 {
			count := 1 + seed/65536%4
			for k := 0; k < count; k++ {
				seed = (seed*1103515245 + 12345) % 2147483648
				reach := 400
				if id < 400 {
					reach = id
				}
				d := id - 1 - seed/65536%reach
				dup := false
				for _, x := range deps {
					dup = dup || x == d
				}
				if !dup {
					deps = append(deps, d)
				}
			}
		} else {
			sources[id] = fmt.Sprintf("source text %d v1", id)
		}
		kind := []string{"obj", "lib", "bin", "test"}[id%4]
		targets = append(targets, Target{fmt.Sprintf("%s/%d", kind, id), deps, 20 + id%7*10})
	}
	if c := checkCycles(targets); c != nil {
		fmt.Printf("cycle: %s\n", strings.Join(c, " -> "))
		return
	}
	digests := make([]string, n)
	all := map[int]bool{}
	for id := 0; id < n; id++ {
		all[id] = true
	}
	waves := build(targets, all, digests, sources)
	fmt.Printf("full build: %d targets in %d waves, root %s\n", n, waves, combined(digests)[:24])
	for _, id := range []int{0, 39, 40, n / 2, n - 1} {
		fmt.Printf("  %s <- %d inputs: %s\n", targets[id].name, len(targets[id].deps), digests[id][:16])
	}
	users := make([][]int, n)
	for id, t := range targets {
		for _, d := range t.deps {
			users[d] = append(users[d], id)
		}
	}
	for _, change := range [][]int{{7}, {3, 30}, {39}, {0, 1, 2}} {
		dirty := map[int]bool{}
		queue := []int{}
		for _, s := range change {
			sources[s] = fmt.Sprintf("source text %d v%d", s, len(change)+1)
			dirty[s] = true
			queue = append(queue, s)
		}
		for len(queue) > 0 {
			u := queue[len(queue)-1]
			queue = queue[:len(queue)-1]
			for _, v := range users[u] {
				if !dirty[v] {
					dirty[v] = true
					queue = append(queue, v)
				}
			}
		}
		before := append([]string{}, digests...)
		w := build(targets, dirty, digests, sources)
		changed := 0
		for id := 0; id < n; id++ {
			if before[id] != digests[id] {
				changed++
			}
		}
		fmt.Printf("changed %s: %d rebuilt in %d waves, %d digests differ, root %s\n", list(change), len(dirty), w, changed, combined(digests)[:24])
	}
	looped := append([]Target{}, targets[:50]...)
	looped[5] = Target{"lib/5", []int{45}, 1}
	looped[45] = Target{"lib/45", []int{44, 5}, 1}
	if c := checkCycles(looped); c != nil {
		fmt.Printf("cycle: %s\n", strings.Join(c, " -> "))
		return
	}
	fmt.Println("no cycle found")
}

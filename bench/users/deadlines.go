package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type job struct{ id, release, work, deadline, priority int }

type progress struct{ left, state, finished, worker int }

type policy interface {
	key(j job, now int) [3]int
	title() string
}

func describe(p policy) string { return p.title() + " (ties by release, then id)" }

type edf struct{}
type fixedPriority struct{}
type fifo struct{}

func (edf) key(j job, now int) [3]int           { return [3]int{j.deadline, j.release, j.id} }
func (edf) title() string                       { return "earliest deadline" }
func (fixedPriority) key(j job, now int) [3]int { return [3]int{-j.priority, j.release, j.id} }
func (fixedPriority) title() string             { return "fixed priority" }
func (fifo) key(j job, now int) [3]int          { return [3]int{j.release, 0, j.id} }
func (fifo) title() string                      { return "first come" }

type cmd struct {
	stop              bool
	job, state, steps int
}

type done struct{ worker, job, state int }

func mix(state, steps int) int {
	x := uint64(state)
	for k := 0; k < steps; k++ {
		x = ((x ^ (x >> 13)) * 2654435761) & 0xffffffff
		x = (x + 0x9e3779b9) % 4294967296
	}
	return int(x)
}

func worker(id int, inbox chan cmd, results chan done, fin chan bool) {
	for c := range inbox {
		if c.stop {
			break
		}
		results <- done{id, c.job, mix(c.state, c.steps)}
	}
	fin <- true
}

type report struct {
	makespan, missed, lateSum, worst, preemptions, migrations, checksum int
	missedByPriority                                                    [4]int
}

const slice = 150

func less(a, b [3]int) bool {
	for k := 0; k < 3; k++ {
		if a[k] != b[k] {
			return a[k] < b[k]
		}
	}
	return false
}

func simulate(p policy, jobs []job, workers int) report {
	inboxes := make([]chan cmd, workers)
	results := make(chan done, workers)
	fin := make(chan bool, workers)
	for w := range inboxes {
		inboxes[w] = make(chan cmd, 1)
		go worker(w, inboxes[w], results, fin)
	}
	prog := make([]progress, len(jobs))
	for i, j := range jobs {
		prog[i] = progress{j.work, j.id*7919 + 1, -1, -1}
	}
	running := make([]int, workers)
	for w := range running {
		running[w] = -1
	}
	var rep report
	next, doneCount, now := 0, 0, 0
	var ready []int
	for doneCount < len(jobs) {
		for next < len(jobs) && jobs[next].release <= now {
			ready = append(ready, next)
			next++
		}
		sort.Slice(ready, func(a, b int) bool { return less(p.key(jobs[ready[a]], now), p.key(jobs[ready[b]], now)) })
		n := len(ready)
		if n > workers {
			n = workers
		}
		chosen := append([]int(nil), ready[:n]...)
		chosenSet := map[int]bool{}
		for _, c := range chosen {
			chosenSet[c] = true
		}
		assign := make([]int, workers)
		for w := range assign {
			assign[w] = -1
			r := running[w]
			if r >= 0 && chosenSet[r] {
				assign[w] = r
			} else if r >= 0 && prog[r].left > 0 {
				rep.preemptions++
			}
		}
		placed := map[int]bool{}
		for _, a := range assign {
			if a >= 0 {
				placed[a] = true
			}
		}
		free := 0
		for _, j := range chosen {
			if placed[j] {
				continue
			}
			for assign[free] >= 0 {
				free++
			}
			assign[free] = j
			if prog[j].worker >= 0 && prog[j].worker != free {
				rep.migrations++
			}
		}
		sent := 0
		for w := 0; w < workers; w++ {
			if j := assign[w]; j >= 0 {
				inboxes[w] <- cmd{job: j, state: prog[j].state, steps: slice + jobs[j].id%7}
				sent++
			}
		}
		for k := 0; k < sent; k++ {
			d := <-results
			prog[d.job].state = d.state
			prog[d.job].worker = d.worker
			prog[d.job].left--
		}
		now++
		for _, j := range chosen {
			if prog[j].left == 0 {
				prog[j].finished = now
				doneCount++
				late := now - jobs[j].deadline
				if late > 0 {
					rep.missed++
					rep.lateSum += late
					rep.missedByPriority[jobs[j].priority]++
					if late > rep.worst {
						rep.worst = late
					}
				}
			}
		}
		kept := ready[:0]
		for _, i := range ready {
			if prog[i].left > 0 {
				kept = append(kept, i)
			}
		}
		ready = kept
		running = assign
	}
	for w := 0; w < workers; w++ {
		inboxes[w] <- cmd{stop: true}
	}
	for w := 0; w < workers; w++ {
		<-fin
	}
	rep.makespan = now
	for _, pr := range prog {
		rep.checksum = (rep.checksum*31 + pr.state) % 1000000007
	}
	return rep
}

type rng struct{ state int }

func (r *rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func printReport(w *bufio.Writer, name string, r report) {
	var mp []string
	for _, m := range r.missedByPriority {
		mp = append(mp, fmt.Sprint(m))
	}
	fmt.Fprintf(w, "%s: makespan %d, %d missed (by priority [%s]), lateness %d worst %d, %d preemptions, %d migrations, results %d\n",
		name, r.makespan, r.missed, strings.Join(mp, ", "), r.lateSum, r.worst, r.preemptions, r.migrations, r.checksum)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	r := &rng{5150}
	var jobs []job
	t := 0
	total := 0
	for id := 0; id < 2400; id++ {
		t += r.next(4)
		work := 1 + r.next(12)
		slack := r.next(30)
		jobs = append(jobs, job{id, t, work, t + work + slack, r.next(4)})
		total += work
	}
	fmt.Fprintf(w, "%d jobs, %d units of work, last release %d\n", len(jobs), total, t)
	printReport(w, describe(edf{}), simulate(edf{}, jobs, 4))
	printReport(w, describe(fixedPriority{}), simulate(fixedPriority{}, jobs, 4))
	printReport(w, describe(fifo{}), simulate(fifo{}, jobs, 4))
	printReport(w, "earliest deadline on 5", simulate(edf{}, jobs, 5))
}

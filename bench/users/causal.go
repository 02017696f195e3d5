package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const PROCS = 6
const QUOTA = 1500

type ID struct{ from, seq int }

type Msg struct {
	from, seq int
	clock     []int
	deps      []ID
	body      int
}

func (m *Msg) id() ID { return ID{m.from, m.seq} }

type ToProc struct {
	stop  bool
	round int
	msgs  []*Msg
}

type ToNet struct {
	done             bool
	m                *Msg
	from, held, left int
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s >> 8) % n
}

type Report struct {
	id, delivered, heldMax   int
	clock                    []int
	digest                   int
	naiveBreaks, checkBreaks int
	sent                     int
}

type Causal struct{ clock []int }

func (c *Causal) ready(m *Msg) bool {
	for k := 0; k < PROCS; k++ {
		if k == m.from {
			if m.clock[k] != c.clock[k]+1 {
				return false
			}
		} else if m.clock[k] > c.clock[k] {
			return false
		}
	}
	return true
}

func (c *Causal) drain(held *[]*Msg) []*Msg {
	out := []*Msg{}
	again := true
	for again {
		again = false
		i := 0
		for i < len(*held) {
			h := *held
			if c.ready(h[i]) {
				m := h[i]
				*held = append(h[:i], h[i+1:]...)
				c.clock[m.from] = m.clock[m.from]
				out = append(out, m)
				again = true
			} else {
				i++
			}
		}
	}
	return out
}

type Seen struct {
	ids, arrived        map[ID]bool
	breaks, naiveBreaks int
}

func process(id int, inbox chan ToProc, net chan ToNet, res chan Report) {
	c := &Causal{make([]int, PROCS)}
	seen := &Seen{map[ID]bool{}, map[ID]bool{}, 0, 0}
	held := []*Msg{}
	rng := &Rng{1000 + id}
	r := Report{id: id}
	last := make([]ID, PROCS)
	for i := range last {
		last[i] = ID{-1, -1}
	}
	for cmd := range inbox {
		if cmd.stop {
			break
		}
		for _, m := range cmd.msgs {
			for _, d := range m.deps {
				if !seen.arrived[d] {
					seen.naiveBreaks++
				}
			}
			seen.arrived[m.id()] = true
			held = append(held, m)
		}
		if len(held) > r.heldMax {
			r.heldMax = len(held)
		}
		got := c.drain(&held)
		replies := 0
		for _, m := range got {
			for _, d := range m.deps {
				if !seen.ids[d] {
					seen.breaks++
				}
			}
			seen.ids[m.id()] = true
			last[m.from] = m.id()
			r.delivered++
			r.digest = (r.digest + m.body*(m.from+1)*7919 + m.seq) % 1000000007
			if m.body%PROCS == id && m.body%5 != 0 {
				replies++
			}
		}
		want := replies
		if cmd.round%2 == id%2 {
			want += 1 + rng.next(2)
		}
		for want > 0 && r.sent < QUOTA {
			want--
			c.clock[id]++
			deps := []ID{}
			for _, d := range last {
				if d.from >= 0 {
					deps = append(deps, d)
				}
			}
			m := &Msg{id, r.sent, append([]int{}, c.clock...), deps, rng.next(1000)}
			last[id] = m.id()
			seen.ids[m.id()] = true
			seen.arrived[m.id()] = true
			r.sent++
			net <- ToNet{m: m}
		}
		net <- ToNet{done: true, from: id, held: len(held), left: QUOTA - r.sent}
	}
	r.clock = c.clock
	r.checkBreaks = seen.breaks
	r.naiveBreaks = seen.naiveBreaks
	res <- r
}

func network(inboxes []chan ToProc, net chan ToNet) (int, int) {
	flight := make([][]*Msg, PROCS)
	rng := &Rng{42}
	round, carried := 0, 0
	for {
		for p := 0; p < PROCS; p++ {
			give := []*Msg{}
			keep := []*Msg{}
			for _, m := range flight[p] {
				if rng.next(3) != 0 {
					give = append(give, m)
				} else {
					keep = append(keep, m)
				}
			}
			for i := range give {
				j := i + rng.next(len(give)-i)
				give[i], give[j] = give[j], give[i]
			}
			flight[p] = keep
			carried += len(give)
			inboxes[p] <- ToProc{round: round, msgs: give}
		}
		fresh := []*Msg{}
		done := 0
		busy := false
		for done < PROCS {
			ev := <-net
			if ev.done {
				done++
				if ev.held > 0 || ev.left > 0 {
					busy = true
				}
			} else {
				fresh = append(fresh, ev.m)
			}
		}
		sort.SliceStable(fresh, func(a, b int) bool {
			return fresh[a].from*1000000+fresh[a].seq < fresh[b].from*1000000+fresh[b].seq
		})
		for _, m := range fresh {
			for p := 0; p < PROCS; p++ {
				if p != m.from {
					flight[p] = append(flight[p], m)
				}
			}
		}
		round++
		empty := true
		for _, f := range flight {
			if len(f) > 0 {
				empty = false
			}
		}
		if !busy && empty {
			break
		}
	}
	for p := 0; p < PROCS; p++ {
		inboxes[p] <- ToProc{stop: true}
	}
	return round, carried
}

func clockText(c []int) string {
	parts := make([]string, len(c))
	for i, x := range c {
		parts[i] = fmt.Sprint(x)
	}
	return "[" + strings.Join(parts, ", ") + "]"
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	net := make(chan ToNet, 64)
	inboxes := make([]chan ToProc, PROCS)
	res := make(chan Report, PROCS)
	for p := range inboxes {
		inboxes[p] = make(chan ToProc, 2)
		go process(p, inboxes[p], net, res)
	}
	rounds, carried := network(inboxes, net)
	reports := make([]Report, PROCS)
	for i := 0; i < PROCS; i++ {
		r := <-res
		reports[r.id] = r
	}
	total := 0
	for _, r := range reports {
		total += r.sent
	}
	fmt.Fprintf(w, "%d rounds, %d messages broadcast, %d carried\n", rounds, total, carried)
	clocks := map[string]bool{}
	digests := map[int]bool{}
	all := true
	for _, r := range reports {
		fmt.Fprintf(w, "p%d: sent %d, delivered %d, clock %s, digest %d\n", r.id, r.sent, r.delivered, clockText(r.clock), r.digest)
		fmt.Fprintf(w, "    breaks: causal %d, in arrival order %d, held back at most %d\n", r.checkBreaks, r.naiveBreaks, r.heldMax)
		clocks[clockText(r.clock)] = true
		digests[r.digest] = true
		if r.delivered != total-r.sent {
			all = false
		}
	}
	fmt.Fprintf(w, "all clocks equal %v, every message delivered everywhere %v, digests differ %v\n", len(clocks) == 1, all, len(digests) > 1)
}

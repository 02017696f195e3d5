package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type health int

const (
	alive health = iota
	suspect
	dead
)

const (
	suspectAfter = 8
	deadAfter    = 20
)

type member struct {
	beat, heard int
	health      health
}

type gossip struct {
	join  bool
	from  int
	beat  int
	beats [][2]int
}

type cmd struct {
	stop  bool
	tick  int
	inbox []gossip
}

type send struct {
	to  int
	msg gossip
}

type reply struct {
	from                 int
	sends                []send
	alive, suspect, dead []int
}

type stats struct{ id, received, merged, revived int }

type rng struct{ seed int }

func (r *rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed >> 4) % n
}

func heardOf(table map[int]member, id, beat, tick int) bool {
	if m, ok := table[id]; ok && beat <= m.beat {
		return false
	}
	table[id] = member{beat, tick, alive}
	return true
}

func sortedKeys(table map[int]member) []int {
	ks := make([]int, 0, len(table))
	for k := range table {
		ks = append(ks, k)
	}
	sort.Ints(ks)
	return ks
}

func beatsOf(table map[int]member) [][2]int {
	var out [][2]int
	for _, k := range sortedKeys(table) {
		if table[k].health != dead {
			out = append(out, [2]int{k, table[k].beat})
		}
	}
	return out
}

func run(id, seed int, commands chan cmd, replies chan reply, out *stats, wg *sync.WaitGroup) {
	defer wg.Done()
	r := &rng{id*7919 + 1}
	table := map[int]member{id: {0, 0, alive}}
	st := stats{id: id}
	joined := id == seed
	for c := range commands {
		if c.stop {
			break
		}
		tick := c.tick
		var sends []send
		for _, g := range c.inbox {
			st.received++
			if g.join {
				was, had := table[g.from]
				if heardOf(table, g.from, g.beat, tick) {
					st.merged++
					if had && was.health == dead {
						st.revived++
					}
				}
				sends = append(sends, send{g.from, gossip{from: id, beats: beatsOf(table)}})
			} else {
				joined = true
				for _, kb := range g.beats {
					was, had := table[kb[0]]
					if heardOf(table, kb[0], kb[1], tick) {
						st.merged++
						if had && was.health == dead {
							st.revived++
						}
					}
				}
			}
		}
		me := table[id]
		me.beat++
		me.heard = tick
		table[id] = me
		for k, m := range table {
			if k == id {
				continue
			}
			quiet := tick - m.heard
			h := alive
			if quiet >= deadAfter {
				h = dead
			} else if quiet >= suspectAfter {
				h = suspect
			}
			if h != m.health {
				table[k] = member{m.beat, m.heard, h}
			}
		}
		var peers []int
		for _, k := range sortedKeys(table) {
			if k != id && table[k].health != dead {
				peers = append(peers, k)
			}
		}
		if !joined || (len(peers) == 0 && id != seed) {
			sends = append(sends, send{seed, gossip{join: true, from: id, beat: me.beat}})
		} else {
			beats := beatsOf(table)
			n := 3
			if len(peers) < n {
				n = len(peers)
			}
			for j := 0; j < n; j++ {
				sends = append(sends, send{peers[r.next(len(peers))], gossip{from: id, beats: beats}})
			}
		}
		rp := reply{from: id, sends: sends}
		for _, k := range sortedKeys(table) {
			switch table[k].health {
			case alive:
				rp.alive = append(rp.alive, k)
			case suspect:
				rp.suspect = append(rp.suspect, k)
			default:
				rp.dead = append(rp.dead, k)
			}
		}
		replies <- rp
	}
	*out = st
}

type watch struct {
	what        string
	node, since int
	done        bool
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func equal(a, b []int) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

func main() {
	replies := make(chan reply, 64)
	boxes := make([]chan cmd, 48)
	for i := range boxes {
		boxes[i] = make(chan cmd, 2)
	}
	members := map[int]bool{}
	var wg sync.WaitGroup
	results := make([]*stats, 0, 48)
	pending := map[int][]gossip{}
	net := &rng{2027}
	var watches []*watch
	cut, cutUntil := -1, -1
	lost, carried := 0, 0
	for tick := 0; tick < 320; tick++ {
		var joins []int
		if tick == 0 {
			for n := 0; n < 40; n++ {
				joins = append(joins, n)
			}
		} else if tick == 90 {
			for n := 40; n < 48; n++ {
				joins = append(joins, n)
			}
		}
		for _, n := range joins {
			members[n] = true
			s := &stats{}
			results = append(results, s)
			wg.Add(1)
			go run(n, 0, boxes[n], replies, s, &wg)
			if tick > 0 {
				watches = append(watches, &watch{"joined", n, tick, false})
			}
		}
		var crashes []int
		switch tick {
		case 60:
			crashes = []int{5, 17, 23}
		case 180:
			crashes = []int{3, 9, 12, 33, 41, 44, 46, 38}
		}
		for _, n := range crashes {
			boxes[n] <- cmd{stop: true}
			delete(members, n)
			watches = append(watches, &watch{"crashed", n, tick, false})
		}
		if tick == 120 {
			cut, cutUntil = 30, 145
			watches = append(watches, &watch{"cut off", 30, tick, false})
		}
		if tick == cutUntil {
			watches = append(watches, &watch{"back", 30, tick, false})
			cut = -1
		}
		var live []int
		for n := range members {
			live = append(live, n)
		}
		sort.Ints(live)
		for _, n := range live {
			boxes[n] <- cmd{tick: tick, inbox: pending[n]}
		}
		pending = map[int][]gossip{}
		got := make([]reply, 0, len(live))
		for range live {
			got = append(got, <-replies)
		}
		sort.Slice(got, func(i, j int) bool { return got[i].from < got[j].from })
		for _, r := range got {
			for _, s := range r.sends {
				if s.to == cut || r.from == cut || !members[s.to] || net.next(100) < 10 {
					lost++
					continue
				}
				carried++
				pending[s.to] = append(pending[s.to], s.msg)
			}
		}
		var views []reply
		for _, r := range got {
			if r.from != cut {
				views = append(views, r)
			}
		}
		for _, w := range watches {
			if w.done {
				continue
			}
			settled := true
			for _, r := range views {
				if r.from == w.node {
					continue
				}
				var ok bool
				switch w.what {
				case "crashed":
					ok = !contains(r.alive, w.node) && !contains(r.suspect, w.node)
				case "cut off":
					ok = contains(r.dead, w.node)
				default:
					ok = contains(r.alive, w.node) && len(r.alive) == len(views)
				}
				if !ok {
					settled = false
					break
				}
			}
			if settled {
				w.done = true
				fmt.Printf("tick %3d: node %d %s at %d, settled in %d ticks\n", tick, w.node, w.what, w.since, tick-w.since)
			}
		}
		if tick%40 == 0 {
			suspects, deaths, agree := 0, 0, 0
			for _, r := range views {
				suspects += len(r.suspect)
				deaths += len(r.dead)
				if equal(r.alive, views[0].alive) {
					agree++
				}
			}
			fmt.Printf("tick %3d: %d members, %d agree on who is alive, %d suspicions, %d deaths seen\n", tick, len(live), agree, suspects, deaths)
		}
	}
	for n := range members {
		boxes[n] <- cmd{stop: true}
	}
	var open []string
	for _, w := range watches {
		if !w.done {
			open = append(open, fmt.Sprintf("%q", fmt.Sprintf("%d %s", w.node, w.what)))
		}
	}
	fmt.Printf("unsettled: [%s]\n", strings.Join(open, ", "))
	wg.Wait()
	received, merged, revived := 0, 0, 0
	for _, s := range results {
		received += s.received
		merged += s.merged
		revived += s.revived
	}
	fmt.Printf("messages carried %d, lost %d; received %d, merged %d, revived %d\n", carried, lost, received, merged, revived)
}

package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type Lesson struct {
	class   int
	subject string
	teacher int
	lab     bool
}

type Teacher struct {
	name string
	off  map[int]bool
}

type Room struct {
	name string
	lab  bool
}

type Instance struct {
	name     string
	classes  []string
	teachers []Teacher
	rooms    []Room
	lessons  []Lesson
}

const DAYS = 5
const PERIODS = 6

type dayKey struct {
	class   int
	subject string
	day     int
}

type Search struct {
	inst        *Instance
	teacherBusy [][]bool
	classBusy   [][]bool
	roomBusy    [][]bool
	perDay      map[dayKey]int
	placed      []int
	nodes       int
	limit       int
}

func grid(n int) [][]bool {
	out := make([][]bool, n)
	for i := range out {
		out[i] = make([]bool, DAYS*PERIODS)
	}
	return out
}

func newSearch(inst *Instance, limit int) *Search {
	placed := make([]int, len(inst.lessons))
	for i := range placed {
		placed[i] = -1
	}
	return &Search{inst, grid(len(inst.teachers)), grid(len(inst.classes)), grid(len(inst.rooms)), map[dayKey]int{}, placed, 0, limit}
}

func (s *Search) fits(l Lesson, slot, room int) bool {
	if s.inst.rooms[room].lab != l.lab {
		return false
	}
	if s.teacherBusy[l.teacher][slot] || s.classBusy[l.class][slot] || s.roomBusy[room][slot] {
		return false
	}
	if s.inst.teachers[l.teacher].off[slot/PERIODS] {
		return false
	}
	return s.perDay[dayKey{l.class, l.subject, slot / PERIODS}] < 2
}

func (s *Search) places(i int) []int {
	l := s.inst.lessons[i]
	var out []int
	for slot := 0; slot < DAYS*PERIODS; slot++ {
		for room := range s.inst.rooms {
			if s.fits(l, slot, room) {
				out = append(out, slot*100+room)
			}
		}
	}
	return out
}

func (s *Search) set(i, place int, on bool) {
	l := s.inst.lessons[i]
	slot := place / 100
	room := place % 100
	s.teacherBusy[l.teacher][slot] = on
	s.classBusy[l.class][slot] = on
	s.roomBusy[room][slot] = on
	key := dayKey{l.class, l.subject, slot / PERIODS}
	if on {
		s.perDay[key]++
		s.placed[i] = place
	} else {
		s.perDay[key]--
		s.placed[i] = -1
	}
}

type GaveUp struct{ nodes int }

func (s *Search) solve(load []int) (bool, *GaveUp) {
	s.nodes++
	if s.nodes > s.limit {
		return false, &GaveUp{s.nodes - 1}
	}
	best := -1
	var bestPlaces []int
	for i := range s.inst.lessons {
		if s.placed[i] >= 0 {
			continue
		}
		ps := s.places(i)
		if best < 0 || len(ps) < len(bestPlaces) || (len(ps) == len(bestPlaces) && load[s.inst.lessons[i].teacher] > load[s.inst.lessons[best].teacher]) {
			best = i
			bestPlaces = ps
			if len(ps) == 0 {
				return false, nil
			}
		}
	}
	if best < 0 {
		return true, nil
	}
	l := s.inst.lessons[best]
	type keyed struct{ a, b, p int }
	ks := make([]keyed, len(bestPlaces))
	for k, p := range bestPlaces {
		ks[k] = keyed{s.perDay[dayKey{l.class, l.subject, p / 100 / PERIODS}], p / 100 % PERIODS, p}
	}
	sort.Slice(ks, func(i, j int) bool {
		if ks[i].a != ks[j].a {
			return ks[i].a < ks[j].a
		}
		if ks[i].b != ks[j].b {
			return ks[i].b < ks[j].b
		}
		return ks[i].p < ks[j].p
	})
	for _, k := range ks {
		s.set(best, k.p, true)
		ok, e := s.solve(load)
		if e != nil {
			return false, e
		}
		if ok {
			return true, nil
		}
		s.set(best, k.p, false)
	}
	return false, nil
}

type Rng struct{ state int64 }

func (r *Rng) below(n int) int {
	x := r.state
	x ^= x << 13
	x ^= x >> 7
	x ^= x << 17
	r.state = x
	return int(x&0x7fffffffffff) % n
}

type subj struct {
	name  string
	hours int
	lab   bool
}

func makeInstance(name string, nclasses, hours int, rng *Rng) *Instance {
	subjects := []subj{{"maths", 5, false}, {"english", 4, false}, {"science", 3, true}, {"history", 2, false}, {"art", 2, false}, {"music", 1, false}, {"computing", 2, true}, {"languages", 3, false}}
	var classes []string
	for k := 0; k < nclasses; k++ {
		classes = append(classes, fmt.Sprintf("%d%s", 7+k/3, "abc"[k%3:k%3+1]))
	}
	var teachers []Teacher
	var lessons []Lesson
	bySubject := map[string][]int{}
	for _, s := range subjects {
		n := (nclasses*s.hours + hours - 1) / hours
		var ids []int
		for k := 0; k < n; k++ {
			off := map[int]bool{}
			if rng.below(3) == 0 {
				off[rng.below(DAYS)] = true
			}
			ids = append(ids, len(teachers))
			teachers = append(teachers, Teacher{fmt.Sprintf("%s-%d", s.name, k+1), off})
		}
		bySubject[s.name] = ids
	}
	taught := make([]int, len(teachers))
	for c := 0; c < nclasses; c++ {
		for _, s := range subjects {
			ids := bySubject[s.name]
			t := ids[0]
			for _, x := range ids {
				if taught[x] < taught[t] || (taught[x] == taught[t] && x < t) {
					t = x
				}
			}
			for h := 0; h < s.hours; h++ {
				lessons = append(lessons, Lesson{c, s.name, t, s.lab})
				taught[t]++
			}
		}
	}
	nrooms := (nclasses*19+DAYS*PERIODS-1)/(DAYS*PERIODS) + 1
	var rooms []Room
	for k := 0; k < nrooms; k++ {
		rooms = append(rooms, Room{fmt.Sprintf("R%d", k+1), false})
	}
	for k := 0; k < (nclasses*5+DAYS*PERIODS-1)/(DAYS*PERIODS)+1; k++ {
		rooms = append(rooms, Room{fmt.Sprintf("Lab%d", k+1), true})
	}
	return &Instance{name, classes, teachers, rooms, lessons}
}

func show(w *bufio.Writer, inst *Instance, s *Search, class int) {
	fmt.Fprintf(w, "  timetable of %s:\n", inst.classes[class])
	g := make([][]string, DAYS)
	for d := range g {
		g[d] = make([]string, PERIODS)
		for p := range g[d] {
			g[d][p] = "-"
		}
	}
	for i, l := range inst.lessons {
		if l.class == class {
			p := s.placed[i]
			slot := p / 100
			short := l.subject
			if len(short) > 4 {
				short = short[:4]
			}
			g[slot/PERIODS][slot%PERIODS] = short + "/" + inst.rooms[p%100].name
		}
	}
	for d, day := range []string{"Mon", "Tue", "Wed", "Thu", "Fri"} {
		var b strings.Builder
		for _, c := range g[d] {
			b.WriteString(fmt.Sprintf("%-10s", c))
		}
		fmt.Fprintf(w, "    %s %s\n", day, strings.TrimRight(b.String(), " "))
	}
}

type clashKey struct {
	kind    string
	who, at int
}

func check(inst *Instance, s *Search) bool {
	seen := map[clashKey]bool{}
	for i, l := range inst.lessons {
		p := s.placed[i]
		if p < 0 {
			return false
		}
		for _, k := range []clashKey{{"t", l.teacher, p / 100}, {"c", l.class, p / 100}, {"r", p % 100, p / 100}} {
			if seen[k] {
				return false
			}
			seen[k] = true
		}
	}
	return true
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	rng := &Rng{20240901}
	type pair struct {
		inst  *Instance
		limit int
	}
	var insts []pair
	insts = append(insts, pair{makeInstance("small school", 6, 20, rng), 100000})
	insts = append(insts, pair{makeInstance("middle school", 12, 22, rng), 100000})
	insts = append(insts, pair{makeInstance("large school", 16, 24, rng), 20000})
	tight := makeInstance("over-full school", 9, 30, rng)
	for k := range tight.lessons {
		if tight.lessons[k].subject == "maths" {
			tight.lessons[k].teacher = 0
		}
	}
	insts = append(insts, pair{tight, 400})
	for _, pr := range insts {
		inst := pr.inst
		fmt.Fprintf(w, "%s: %d classes, %d teachers, %d rooms, %d lessons\n", inst.name, len(inst.classes), len(inst.teachers), len(inst.rooms), len(inst.lessons))
		load := make([]int, len(inst.teachers))
		for _, l := range inst.lessons {
			load[l.teacher]++
		}
		s := newSearch(inst, pr.limit)
		ok, e := s.solve(load)
		if e != nil {
			fmt.Fprintf(w, "  gave up after %d nodes\n", e.nodes)
			continue
		}
		if !ok {
			fmt.Fprintf(w, "  no timetable (%d nodes)\n", s.nodes)
			continue
		}
		fmt.Fprintf(w, "  placed in %d nodes, clash-free: %v\n", s.nodes, check(inst, s))
		show(w, inst, s, len(inst.classes)-1)
		type busy struct {
			n    int
			name string
		}
		var bs []busy
		for t := range inst.teachers {
			bs = append(bs, busy{load[t], inst.teachers[t].name})
		}
		sort.Slice(bs, func(i, j int) bool {
			if bs[i].n != bs[j].n {
				return bs[i].n > bs[j].n
			}
			return bs[i].name < bs[j].name
		})
		var parts []string
		for _, b := range bs[:3] {
			parts = append(parts, fmt.Sprintf("%s %d", b.name, b.n))
		}
		fmt.Fprintf(w, "  busiest: %s\n", strings.Join(parts, ", "))
	}
}

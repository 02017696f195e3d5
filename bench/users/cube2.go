package main

import (
	"fmt"
	"sort"
	"strings"
)

type Cubie struct{ cp, co [8]int }

func (a Cubie) times(b Cubie) Cubie {
	var c Cubie
	for i := 0; i < 8; i++ {
		c.cp[i] = a.cp[b.cp[i]]
		c.co[i] = (a.co[b.cp[i]] + b.co[i]) % 3
	}
	return c
}

func (a Cubie) solved() bool {
	s := 0
	for i := 0; i < 8; i++ {
		if a.cp[i] != i {
			return false
		}
		s += a.co[i]
	}
	return s == 0
}

type Move struct{ face, turns int }

func (m Move) String() string {
	f := []string{"U", "R", "F"}[m.face]
	switch m.turns {
	case 1:
		return f
	case 2:
		return f + "2"
	}
	return f + "'"
}

var bases = []Cubie{
	{[8]int{3, 0, 1, 2, 4, 5, 6, 7}, [8]int{}},
	{[8]int{4, 1, 2, 0, 7, 5, 6, 3}, [8]int{2, 0, 0, 1, 1, 0, 0, 2}},
	{[8]int{1, 5, 2, 3, 0, 4, 6, 7}, [8]int{1, 2, 0, 0, 2, 1, 0, 0}},
}

type MC struct {
	m Move
	c Cubie
}

func allMoves() []MC {
	var out []MC
	for f, b := range bases {
		c := b
		for t := 1; t <= 3; t++ {
			out = append(out, MC{Move{f, t}, c})
			c = c.times(b)
		}
	}
	return out
}

var slots = []int{0, 1, 2, 3, 4, 5, 7}

func permRank(cp [8]int) int {
	var vals [7]int
	for i, s := range slots {
		vals[i] = cp[s]
		if vals[i] == 7 {
			vals[i] = 6
		}
	}
	r := 0
	for i := 0; i < 7; i++ {
		smaller := 0
		for j := i + 1; j < 7; j++ {
			if vals[j] < vals[i] {
				smaller++
			}
		}
		r = r*(7-i) + smaller
	}
	return r
}

func permUnrank(r int) [8]int {
	var digits [7]int
	for i := 0; i < 7; i++ {
		k := i + 1
		digits[6-i] = r % k
		r /= k
	}
	left := []int{0, 1, 2, 3, 4, 5, 6}
	cp := [8]int{0, 1, 2, 3, 4, 5, 6, 7}
	for i, s := range slots {
		v := left[digits[i]]
		left = append(left[:digits[i]], left[digits[i]+1:]...)
		if v == 6 {
			v = 7
		}
		cp[s] = v
	}
	return cp
}

func twistRank(co [8]int) int {
	r := 0
	for i := 0; i < 6; i++ {
		r = r*3 + co[i]
	}
	return r
}

func twistUnrank(r int) [8]int {
	var co [8]int
	sum := 0
	for i := 0; i < 6; i++ {
		co[5-i] = r % 3
		sum += r % 3
		r /= 3
	}
	co[7] = (3 - sum%3) % 3
	return co
}

const twists = 729

func pack(c Cubie) int { return permRank(c.cp)*twists + twistRank(c.co) }

func main() {
	moves := allMoves()
	ident := Cubie{cp: [8]int{0, 1, 2, 3, 4, 5, 6, 7}}
	var pmove, tmove []int
	for p := 0; p < 5040; p++ {
		c := Cubie{cp: permUnrank(p)}
		for _, m := range moves {
			pmove = append(pmove, permRank(c.times(m.c).cp))
		}
	}
	for t := 0; t < twists; t++ {
		c := Cubie{cp: ident.cp, co: twistUnrank(t)}
		for _, m := range moves {
			tmove = append(tmove, twistRank(c.times(m.c).co))
		}
	}
	var a, b []string
	for _, p := range []int{0, 1, 77, 5039} {
		a = append(a, fmt.Sprint(permRank(permUnrank(p)) == p))
	}
	for _, t := range []int{0, 5, 728} {
		b = append(b, fmt.Sprint(twistRank(twistUnrank(t)) == t))
	}
	fmt.Printf("ranks round trip: [%s], [%s]\n", strings.Join(a, ", "), strings.Join(b, ", "))
	total := 5040 * twists
	dist := make([]uint8, total)
	for i := range dist {
		dist[i] = 255
	}
	start := pack(ident)
	dist[start] = 0
	frontier := []int{start}
	depth := 0
	counts := []int{1}
	for len(frontier) > 0 {
		var next []int
		d := uint8(depth + 1)
		for _, s := range frontier {
			p, t := s/twists, s%twists
			for m := 0; m < 9; m++ {
				n := pmove[p*9+m]*twists + tmove[t*9+m]
				if dist[n] == 255 {
					dist[n] = d
					next = append(next, n)
				}
			}
		}
		if len(next) > 0 {
			counts = append(counts, len(next))
		}
		frontier = next
		depth++
	}
	cs := make([]string, len(counts))
	sum := 0
	for i, c := range counts {
		cs[i] = fmt.Sprint(c)
		sum += c
	}
	fmt.Printf("states by depth: [%s]\n", strings.Join(cs, ", "))
	fmt.Printf("reached %d of %d, deepest %d\n", sum, total, len(counts)-1)
	seed := 2027
	lengths := map[int]int{}
	for k := 0; k < 12; k++ {
		c := ident
		var scramble []string
		for i := 0; i < 25; i++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			mc := moves[seed/65536%9]
			c = c.times(mc.c)
			scramble = append(scramble, mc.m.String())
		}
		s := pack(c)
		var path []string
		check := c
		for dist[s] != 0 {
			p, t := s/twists, s%twists
			for m := 0; m < 9; m++ {
				n := pmove[p*9+m]*twists + tmove[t*9+m]
				if int(dist[n]) == int(dist[s])-1 {
					path = append(path, moves[m].m.String())
					check = check.times(moves[m].c)
					s = n
					break
				}
			}
		}
		lengths[len(path)]++
		if k < 6 {
			fmt.Printf("%s: %s (%d)\n", strings.Join(scramble, " "), strings.Join(path, " "), len(path))
		}
		if !check.solved() {
			fmt.Printf("scramble %d: the answer does not solve it\n", k)
		}
	}
	var ks []int
	for n := range lengths {
		ks = append(ks, n)
	}
	sort.Ints(ks)
	var ls []string
	for _, n := range ks {
		ls = append(ls, fmt.Sprintf("(%d, %d)", n, lengths[n]))
	}
	fmt.Printf("answer lengths: [%s]\n", strings.Join(ls, ", "))
}

package main

import (
	"fmt"
	"sort"
	"strings"
)

type Stone int

const (
	Empty Stone = iota
	Black
	White
)

func (s Stone) other() Stone {
	switch s {
	case Black:
		return White
	case White:
		return Black
	}
	return Empty
}

func (s Stone) glyph() string {
	switch s {
	case Black:
		return "X"
	case White:
		return "O"
	}
	return "."
}

const N = 19

type Board struct {
	cells    []Stone
	adj      [][]int
	ko       int
	captured map[Stone]int
	mark     []int
	stamp    int
}

func newBoard() *Board {
	adj := make([][]int, N*N)
	for p := 0; p < N*N; p++ {
		x, y := p%N, p/N
		var a []int
		if x > 0 {
			a = append(a, p-1)
		}
		if x < N-1 {
			a = append(a, p+1)
		}
		if y > 0 {
			a = append(a, p-N)
		}
		if y < N-1 {
			a = append(a, p+N)
		}
		adj[p] = a
	}
	return &Board{cells: make([]Stone, N*N), adj: adj, ko: -1, captured: map[Stone]int{Black: 0, White: 0}, mark: make([]int, N*N)}
}

func (b *Board) group(p int) ([]int, int) {
	colour := b.cells[p]
	b.stamp++
	stones := []int{p}
	b.mark[p] = b.stamp
	libs := 0
	for i := 0; i < len(stones); i++ {
		for _, q := range b.adj[stones[i]] {
			if b.mark[q] == b.stamp {
				continue
			}
			c := b.cells[q]
			if c == colour {
				b.mark[q] = b.stamp
				stones = append(stones, q)
			} else if c == Empty {
				b.mark[q] = b.stamp
				libs++
			}
		}
	}
	return stones, libs
}

func (b *Board) play(p int, colour Stone) (int, string) {
	if b.cells[p] != Empty {
		return 0, "occupied"
	}
	if p == b.ko {
		return 0, "ko"
	}
	b.cells[p] = colour
	taken, last := 0, -1
	for _, q := range b.adj[p] {
		if b.cells[q] == colour.other() {
			stones, libs := b.group(q)
			if libs == 0 {
				for _, s := range stones {
					b.cells[s] = Empty
				}
				taken += len(stones)
				last = q
			}
		}
	}
	stones, libs := b.group(p)
	if libs == 0 {
		b.cells[p] = Empty
		return 0, "suicide"
	}
	if taken == 1 && len(stones) == 1 && libs == 1 {
		b.ko = last
	} else {
		b.ko = -1
	}
	b.captured[colour] += taken
	return taken, ""
}

func (b *Board) isEye(p int, colour Stone) bool {
	for _, q := range b.adj[p] {
		if b.cells[q] != colour {
			return false
		}
	}
	return true
}

type Score struct{ blackArea, whiteArea, blackTerritory, whiteTerritory, neutral int }

func (b *Board) score() Score {
	var s Score
	seen := map[int]bool{}
	for p := 0; p < N*N; p++ {
		switch b.cells[p] {
		case Black:
			s.blackArea++
		case White:
			s.whiteArea++
		default:
			if seen[p] {
				continue
			}
			region := []int{p}
			seen[p] = true
			borders := map[Stone]bool{}
			for i := 0; i < len(region); i++ {
				for _, q := range b.adj[region[i]] {
					c := b.cells[q]
					if c != Empty {
						borders[c] = true
					} else if !seen[q] {
						seen[q] = true
						region = append(region, q)
					}
				}
			}
			n := len(region)
			if len(borders) == 1 && borders[Black] {
				s.blackTerritory += n
			} else if len(borders) == 1 && borders[White] {
				s.whiteTerritory += n
			} else {
				s.neutral += n
			}
		}
	}
	s.blackArea += s.blackTerritory
	s.whiteArea += s.whiteTerritory
	return s
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func playGame(r *Rng, refused map[string]int) (*Board, int, int) {
	b := newBoard()
	colour := Black
	passes, moves, kos := 0, 0, 0
	for passes < 2 && moves < 600 {
		played := false
		for t := 0; t < 40; t++ {
			p := r.below(N * N)
			if b.cells[p] == Empty && b.isEye(p, colour) {
				continue
			}
			if _, why := b.play(p, colour); why != "" {
				refused[why]++
				continue
			}
			if b.ko >= 0 {
				kos++
			}
			played = true
			break
		}
		if played {
			passes = 0
		} else {
			passes++
		}
		moves++
		colour = colour.other()
	}
	return b, moves, kos
}

func main() {
	r := &Rng{state: 19}
	refused := map[string]int{}
	last := newBoard()
	for batch := 0; batch < 5; batch++ {
		wins := map[string]int{}
		a0, a1, j0, j1, moves, kos, neutral := 0, 0, 0, 0, 0, 0, 0
		for g := 0; g < 120; g++ {
			game, m, k := playGame(r, refused)
			s := game.score()
			a0 += s.blackArea
			a1 += s.whiteArea
			j0 += s.blackTerritory + game.captured[Black]
			j1 += s.whiteTerritory + game.captured[White]
			winner := "white"
			if 2*s.blackArea > 2*s.whiteArea+15 {
				winner = "black"
			}
			wins[winner]++
			moves += m
			kos += k
			neutral += s.neutral
			last = game
		}
		fmt.Printf("batch %d: %d moves, %d kos, area %d-%d, territory and captures %d-%d, neutral %d, black wins %d, white wins %d\n",
			batch, moves, kos, a0, a1, j0, j1, neutral, wins["black"], wins["white"])
	}
	var keys []string
	for k := range refused {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	var parts []string
	for _, k := range keys {
		parts = append(parts, fmt.Sprintf("%s %d", k, refused[k]))
	}
	fmt.Println("refused: " + strings.Join(parts, ", "))
	for y := 0; y < N; y++ {
		var sb strings.Builder
		for x := 0; x < N; x++ {
			sb.WriteString(last.cells[y*N+x].glyph())
		}
		fmt.Println(sb.String())
	}
	fmt.Printf("captured by black %d, by white %d\n", last.captured[Black], last.captured[White])
}

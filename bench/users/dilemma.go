package main

import (
	"fmt"
	"sort"
	"strings"
)

const (
	Cooperate = 0
	Defect    = 1
	None      = -1
)

type Player interface {
	name() string
	reset()
	play(mine, theirs int) int
}

type Always struct{ move int }

func (p *Always) name() string {
	if p.move == Cooperate {
		return "always cooperate"
	}
	return "always defect"
}
func (p *Always) reset()                    {}
func (p *Always) play(mine, theirs int) int { return p.move }

type TitForTat struct{ forgive, turn int }

func (p *TitForTat) name() string {
	if p.forgive > 0 {
		return "generous tit for tat"
	}
	return "tit for tat"
}
func (p *TitForTat) reset() { p.turn = 0 }
func (p *TitForTat) play(mine, theirs int) int {
	p.turn++
	if theirs == Defect {
		if p.forgive > 0 && p.turn%p.forgive == 0 {
			return Cooperate
		}
		return Defect
	}
	return Cooperate
}

type Grim struct{ crossed bool }

func (p *Grim) name() string { return "grim trigger" }
func (p *Grim) reset()       { p.crossed = false }
func (p *Grim) play(mine, theirs int) int {
	if theirs == Defect {
		p.crossed = true
	}
	if p.crossed {
		return Defect
	}
	return Cooperate
}

type Pavlov struct{}

func (p *Pavlov) name() string { return "win-stay lose-shift" }
func (p *Pavlov) reset()       {}
func (p *Pavlov) play(mine, theirs int) int {
	if mine == None || theirs == None {
		return Cooperate
	}
	if mine == theirs {
		return Cooperate
	}
	return Defect
}

type TwoTats struct{ last int }

func (p *TwoTats) name() string { return "tit for two tats" }
func (p *TwoTats) reset()       { p.last = None }
func (p *TwoTats) play(mine, theirs int) int {
	twice := theirs == Defect && p.last == Defect
	p.last = theirs
	if twice {
		return Defect
	}
	return Cooperate
}

type Detective struct {
	turn    int
	hitBack bool
}

func (p *Detective) name() string { return "detective" }
func (p *Detective) reset()       { p.turn = 0; p.hitBack = false }
func (p *Detective) play(mine, theirs int) int {
	p.turn++
	if p.turn > 1 && p.turn <= 4 && theirs == Defect {
		p.hitBack = true
	}
	opening := []int{Cooperate, Defect, Cooperate, Cooperate}
	if p.turn <= 4 {
		return opening[p.turn-1]
	}
	if !p.hitBack {
		return Defect
	}
	if theirs == None {
		return Cooperate
	}
	return theirs
}

type Coin struct{ seed int }

func (p *Coin) name() string { return "coin flip" }
func (p *Coin) reset()       {}
func (p *Coin) play(mine, theirs int) int {
	p.seed = (p.seed*1103515245 + 12345) % 2147483648
	if p.seed/65536%2 == 0 {
		return Cooperate
	}
	return Defect
}

func payoff(a, b int) int {
	switch {
	case a == Cooperate && b == Cooperate:
		return 3
	case a == Cooperate:
		return 0
	case b == Cooperate:
		return 5
	}
	return 1
}

func players() []Player {
	return []Player{&Always{Cooperate}, &Always{Defect}, &TitForTat{0, 0}, &TitForTat{3, 0}, &Grim{}, &Pavlov{}, &TwoTats{None}, &Detective{}, &Coin{5}}
}

func duel(a, b Player, rounds, noise int, seed *int) (int, int) {
	a.reset()
	b.reset()
	la, lb := None, None
	sa, sb := 0, 0
	for r := 0; r < rounds; r++ {
		ma := a.play(la, lb)
		mb := b.play(lb, la)
		*seed = (*seed*1103515245 + 12345) % 2147483648
		if *seed/65536%1000 < noise {
			ma = 1 - ma
		}
		*seed = (*seed*1103515245 + 12345) % 2147483648
		if *seed/65536%1000 < noise {
			mb = 1 - mb
		}
		sa += payoff(ma, mb)
		sb += payoff(mb, ma)
		la, lb = ma, mb
	}
	return sa, sb
}

func main() {
	ps := players()
	n := len(ps)
	table := make([][]int, n)
	for i := range table {
		table[i] = make([]int, n)
	}
	seed := 77
	for _, noise := range []int{0, 10, 50} {
		for i := 0; i < n; i++ {
			for j := i; j < n; j++ {
				a := ps[i]
				b := ps[j]
				if i == j {
					b = players()[j]
				}
				for k := 0; k < 300; k++ {
					sa, sb := duel(a, b, 300, noise, &seed)
					table[i][j] += sa
					if i != j {
						table[j][i] += sb
					}
				}
			}
		}
	}
	totals := make([]int, n)
	for i := range totals {
		for _, v := range table[i] {
			totals[i] += v
		}
	}
	order := make([]int, n)
	for i := range order {
		order[i] = i
	}
	sort.SliceStable(order, func(a, b int) bool { return -totals[order[a]] < -totals[order[b]] })
	for rank, i := range order {
		fmt.Printf("%d. %-22s %9d\n", rank+1, ps[i].name(), totals[i])
	}
	share := make([]float64, n)
	for i := range share {
		share[i] = 1.0 / float64(n)
	}
	for gen := 1; gen <= 400; gen++ {
		fit := make([]float64, n)
		for i := 0; i < n; i++ {
			s := 0.0
			for j := 0; j < n; j++ {
				s += share[j] * float64(table[i][j])
			}
			fit[i] = s
		}
		mean := 0.0
		for i := 0; i < n; i++ {
			mean += share[i] * fit[i]
		}
		next := make([]float64, n)
		for i := 0; i < n; i++ {
			next[i] = share[i] * fit[i] / mean
		}
		share = next
		if gen%100 == 0 {
			var alive []string
			for _, i := range order {
				if share[i] > 0.001 {
					alive = append(alive, ps[i].name())
				}
			}
			fmt.Printf("generation %d: %s\n", gen, strings.Join(alive, ", "))
		}
	}
	for _, i := range order {
		fmt.Printf("  %-22s %.4f\n", ps[i].name(), share[i])
	}
}

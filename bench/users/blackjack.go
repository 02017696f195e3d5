// Blackjack played by basic strategy from a six-deck shoe, reshuffled at
// three quarters by Fisher-Yates: the dealer stands on soft 17 and peeks
// for blackjack, a blackjack pays 3:2, any two cards may be doubled, pairs
// split once (aces take one card each) and doubling after a split is
// allowed. The same hands are bet two ways: flat, and by the Hi-Lo true
// count (one to eight units). Money is kept in half units, so everything is
// an integer. Prints the tallies of outcomes and each way's result.
package main

import (
	"fmt"
	"os"
	"sort"
	"strconv"
)

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

type rng struct{ s int }

func (r *rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

type shoe struct {
	cards                 []int
	at, running, shuffles int
}

func newShoe() *shoe {
	cards := []int{}
	for d := 0; d < 6*4; d++ {
		for rank := 1; rank <= 13; rank++ {
			cards = append(cards, min(rank, 10))
		}
	}
	return &shoe{cards: cards, at: len(cards)}
}

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func max(a, b int) int {
	if a > b {
		return a
	}
	return b
}

func (s *shoe) shuffle(r *rng) {
	for i := len(s.cards) - 1; i > 0; i-- {
		j := r.next(i + 1)
		s.cards[i], s.cards[j] = s.cards[j], s.cards[i]
	}
	s.at, s.running = 0, 0
	s.shuffles++
}

func (s *shoe) deal() int {
	c := s.cards[s.at]
	s.at++
	if c >= 2 && c <= 6 {
		s.running++
	} else if c == 1 || c == 10 {
		s.running--
	}
	return c
}

func (s *shoe) trueCount() int {
	return s.running * 52 / (len(s.cards) - s.at)
}

func value(hand []int) (int, bool) {
	sum, ace := 0, false
	for _, c := range hand {
		sum += c
		if c == 1 {
			ace = true
		}
	}
	if ace && sum+10 <= 21 {
		return sum + 10, true
	}
	return sum, false
}

const (
	hit = iota
	stand
	double
	split
)

func between(up, lo, hi int) bool { return up >= lo && up <= hi }

func pick(c bool, a, b int) int {
	if c {
		return a
	}
	return b
}

func strategy(hand []int, up int, canSplit bool) int {
	total, soft := value(hand)
	two := len(hand) == 2
	if two && canSplit && hand[0] == hand[1] {
		p := hand[0]
		sp := false
		switch {
		case p == 1 || p == 8:
			sp = true
		case p == 9:
			sp = between(up, 2, 6) || up == 8 || up == 9
		case p == 7 || p == 2 || p == 3:
			sp = between(up, 2, 7)
		case p == 6:
			sp = between(up, 2, 6)
		case p == 4:
			sp = between(up, 5, 6)
		}
		if sp {
			return split
		}
	}
	act := hit
	if soft {
		switch {
		case total >= 19:
			act = pick(total == 19 && up == 6, double, stand)
		case total == 18:
			if between(up, 2, 6) {
				act = double
			} else if up <= 8 {
				act = stand
			} else {
				act = hit
			}
		case total == 17:
			act = pick(between(up, 3, 6), double, hit)
		case total >= 15:
			act = pick(between(up, 4, 6), double, hit)
		default:
			act = pick(between(up, 5, 6), double, hit)
		}
	} else {
		switch {
		case total >= 17:
			act = stand
		case total >= 13:
			act = pick(up <= 6, stand, hit)
		case total == 12:
			act = pick(between(up, 4, 6), stand, hit)
		case total == 11:
			act = double
		case total == 10:
			act = pick(up <= 9, double, hit)
		case total == 9:
			act = pick(between(up, 3, 6), double, hit)
		}
	}
	if act == double && !two {
		act = pick(soft && total == 18, stand, hit)
	}
	return act
}

type tally struct {
	hands, wins, losses, pushes, blackjacks, doubles, splits, busts int
}

type played struct {
	cards []int
	stake int
}

func play(s *shoe, first []int, up int, splitDone bool, t *tally) []played {
	hand := first
	if len(hand) == 1 {
		hand = append(hand, s.deal())
		if hand[0] == 1 && splitDone {
			return []played{{hand, 1}}
		}
	}
	for {
		switch strategy(hand, up, !splitDone) {
		case stand:
			return []played{{hand, 1}}
		case hit:
			hand = append(hand, s.deal())
			if v, _ := value(hand); v > 21 {
				return []played{{hand, 1}}
			}
		case double:
			t.doubles++
			hand = append(hand, s.deal())
			return []played{{hand, 2}}
		case split:
			t.splits++
			out := play(s, []int{hand[0]}, up, true, t)
			return append(out, play(s, []int{hand[1]}, up, true, t)...)
		}
	}
}

func round(s *shoe, t *tally) int {
	mine := []int{s.deal(), s.deal()}
	dealer := []int{s.deal(), s.deal()}
	up := dealer[0]
	if up == 1 {
		up = 11
	}
	t.hands++
	mv, _ := value(mine)
	dv, _ := value(dealer)
	mineBJ, dealerBJ := mv == 21, dv == 21
	if mineBJ || dealerBJ {
		if mineBJ && dealerBJ {
			t.pushes++
			return 0
		}
		if mineBJ {
			t.blackjacks++
			return 3
		}
		t.losses++
		return -2
	}
	hands := play(s, mine, up, false, t)
	live := false
	for _, h := range hands {
		if v, _ := value(h.cards); v <= 21 {
			live = true
		}
	}
	if live {
		for {
			if v, _ := value(dealer); v >= 17 {
				break
			}
			dealer = append(dealer, s.deal())
		}
	}
	d, _ := value(dealer)
	net := 0
	for _, h := range hands {
		v, _ := value(h.cards)
		switch {
		case v > 21:
			t.busts++
			t.losses++
			net -= 2 * h.stake
		case d > 21 || v > d:
			t.wins++
			net += 2 * h.stake
		case v < d:
			t.losses++
			net -= 2 * h.stake
		default:
			t.pushes++
		}
	}
	return net
}

func main() {
	rounds := sizeArg(3000000)
	r := &rng{s: 21}
	s := newShoe()
	s.shuffle(r)
	t := &tally{}
	flat, counted, wagered := 0, 0, 0
	byCount := map[int][2]int{}
	for i := 0; i < rounds; i++ {
		if s.at*4 >= len(s.cards)*3 {
			s.shuffle(r)
		}
		tc := s.trueCount()
		bet := min(max(tc-1, 1), 8)
		res := round(s, t)
		flat += res
		counted += res * bet
		wagered += bet
		key := min(max(tc, -4), 6)
		e := byCount[key]
		byCount[key] = [2]int{e[0] + 1, e[1] + res}
	}
	fmt.Printf("%d rounds over %d shoes: %d hands dealt\n", rounds, s.shuffles, t.hands)
	fmt.Printf("wins %d, losses %d (%d busts), pushes %d, blackjacks %d, doubles %d, splits %d\n", t.wins, t.losses, t.busts, t.pushes, t.blackjacks, t.doubles, t.splits)
	fmt.Printf("flat: %d units (%d per 10000 bet)\n", flat/2, flat*10000/(2*rounds))
	fmt.Printf("counted: %d units on %d wagered (%d per 10000 bet)\n", counted/2, wagered, counted*10000/(2*wagered))
	keys := []int{}
	for k := range byCount {
		keys = append(keys, k)
	}
	sort.Ints(keys)
	for _, k := range keys {
		e := byCount[k]
		fmt.Printf("  true count %2d: %7d rounds, %5d per 10000\n", k, e[0], e[1]*10000/(2*e[0]))
	}
}

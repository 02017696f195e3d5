package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Rejected struct {
	kind string
	msg  string
}

type Offer struct{ bidder, amount int }

const (
	Live = iota
	Sold
	Unsold
)

type Lot struct {
	state         int
	reserve, ends int
	offers        []Offer
	winner, price int
	count, best   int
}

type House struct {
	lots       []Lot
	now        int
	extensions int
}

func (h *House) live(lot int) (*Lot, *Rejected) {
	if lot < 0 || lot >= len(h.lots) {
		return nil, &Rejected{"unknown lot", fmt.Sprintf("no lot %d", lot)}
	}
	l := &h.lots[lot]
	if l.state != Live {
		return nil, &Rejected{"closed", fmt.Sprintf("lot %d has closed", lot)}
	}
	return l, nil
}

func (h *House) bid(lot, bidder, amount int) *Rejected {
	l, err := h.live(lot)
	if err != nil {
		return err
	}
	if len(l.offers) > 0 {
		top := l.offers[len(l.offers)-1]
		if top.bidder == bidder {
			return &Rejected{"own bid", fmt.Sprintf("bidder %d already leads lot %d", bidder, lot)}
		}
		need := top.amount + top.amount/20 + 1
		if amount < need {
			return &Rejected{"too low", fmt.Sprintf("lot %d needs a bid of at least %d", lot, need)}
		}
	} else if amount < l.reserve/2 {
		return &Rejected{"too low", fmt.Sprintf("lot %d needs a bid of at least %d", lot, l.reserve/2)}
	}
	if l.ends-h.now < 3 {
		l.ends += 3
		h.extensions++
	}
	l.offers = append(l.offers, Offer{bidder, amount})
	return nil
}

func (h *House) retract(lot, bidder int) *Rejected {
	l, err := h.live(lot)
	if err != nil {
		return err
	}
	var kept []Offer
	for _, o := range l.offers {
		if o.bidder != bidder {
			kept = append(kept, o)
		}
	}
	if len(kept) == len(l.offers) {
		return &Rejected{"no bid", fmt.Sprintf("bidder %d has no bid on lot %d", bidder, lot)}
	}
	l.offers = kept
	return nil
}

func (h *House) tick() {
	h.now++
	for i := range h.lots {
		l := &h.lots[i]
		if l.state == Live && l.ends <= h.now {
			top := Offer{-1, 0}
			if len(l.offers) > 0 {
				top = l.offers[len(l.offers)-1]
			}
			if top.amount >= l.reserve {
				*l = Lot{state: Sold, winner: top.bidder, price: top.amount, count: len(l.offers)}
			} else {
				*l = Lot{state: Unsold, reserve: l.reserve, best: top.amount}
			}
		}
	}
}

const (
	EvOpen = iota
	EvBid
	EvRetract
	EvTick
)

type Event struct{ kind, a, b, c int }

func (h *House) apply(e Event) *Rejected {
	switch e.kind {
	case EvOpen:
		h.lots = append(h.lots, Lot{state: Live, reserve: e.b, ends: e.c})
	case EvBid:
		return h.bid(e.a, e.b, e.c)
	case EvRetract:
		return h.retract(e.a, e.b)
	case EvTick:
		h.tick()
	}
	return nil
}

func events(n int, yield func(Event)) {
	seed := 31337
	opened := 0
	now := 0
	guess := map[int]int{}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		if i%25 == 0 {
			now++
			yield(Event{EvTick, 0, 0, 0})
		} else if r%40 == 0 {
			reserve := (r/40%50 + 1) * 100
			guess[opened] = reserve / 2
			yield(Event{EvOpen, opened, reserve, now + 20 + r%30})
			opened++
		} else if opened > 0 {
			span := opened
			if span > 20 {
				span = 20
			}
			lot := opened - r/7%(span+1)
			bidder := r / 3 % 97
			if r%13 == 0 {
				yield(Event{EvRetract, lot, bidder, 0})
			} else {
				g, ok := guess[lot]
				if !ok {
					g = 100
				}
				amount := g + g*(r%9)/50 + r%3
				guess[lot] = amount
				yield(Event{EvBid, lot, bidder, amount})
			}
		}
	}
}

func money(n int) string {
	t := strconv.Itoa(n)
	var out []string
	end := len(t)
	for end > 3 {
		out = append(out, t[end-3:end])
		end -= 3
	}
	out = append(out, t[:end])
	for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
		out[i], out[j] = out[j], out[i]
	}
	return "$" + strings.Join(out, ",")
}

func main() {
	house := &House{}
	refused := map[string]int{}
	first := map[string]string{}
	applied := 0
	events(400000, func(e Event) {
		if err := house.apply(e); err != nil {
			refused[err.kind]++
			if _, ok := first[err.kind]; !ok {
				first[err.kind] = err.msg
			}
			return
		}
		applied++
	})
	anyLive := func() bool {
		for _, l := range house.lots {
			if l.state == Live {
				return true
			}
		}
		return false
	}
	for anyLive() {
		house.tick()
	}
	type sale struct{ price, id, winner int }
	var sold []sale
	unsold, revenue := 0, 0
	wins := map[int]int{}
	var winOrder []int
	for id, l := range house.lots {
		switch l.state {
		case Sold:
			sold = append(sold, sale{l.price, id, l.winner})
			revenue += l.price
			if _, ok := wins[l.winner]; !ok {
				winOrder = append(winOrder, l.winner)
			}
			wins[l.winner]++
		case Unsold:
			unsold++
		}
	}
	fmt.Printf("%d lots over %d ticks: %d sold, %d unsold, %d events applied, %d extensions\n", len(house.lots), house.now, len(sold), unsold, applied, house.extensions)
	fmt.Printf("revenue %s\n", money(revenue))
	sort.SliceStable(sold, func(i, j int) bool {
		if sold[i].price != sold[j].price {
			return sold[i].price > sold[j].price
		}
		return sold[i].id < sold[j].id
	})
	for _, s := range sold[:5] {
		fmt.Printf("  lot %5d sold to bidder %2d for %9s\n", s.id, s.winner, money(s.price))
	}
	sort.SliceStable(winOrder, func(i, j int) bool {
		a, b := winOrder[i], winOrder[j]
		if wins[a] != wins[b] {
			return wins[a] > wins[b]
		}
		return a < b
	})
	var tops []string
	for _, b := range winOrder[:3] {
		tops = append(tops, fmt.Sprintf("(%d, %d)", b, wins[b]))
	}
	fmt.Printf("most lots won: [%s]\n", strings.Join(tops, ", "))
	var kinds []string
	for k := range refused {
		kinds = append(kinds, k)
	}
	sort.Strings(kinds)
	for _, k := range kinds {
		fmt.Printf("%-12s %6d  e.g. %s\n", k, refused[k], first[k])
	}
}

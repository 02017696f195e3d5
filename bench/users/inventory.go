package main

import (
	"fmt"
	"sort"
	"strings"
)

type Priced interface {
	unitCents() int
	sellable() bool
	age() Priced
}

type Tool struct {
	name          string
	cents, weight int
}

type Food struct {
	name            string
	cents, daysLeft int
}

func (t Tool) unitCents() int { return t.cents }
func (t Tool) sellable() bool { return true }
func (t Tool) age() Priced    { return t }

func (f Food) unitCents() int {
	if f.daysLeft <= 2 {
		return f.cents / 2
	}
	return f.cents
}
func (f Food) sellable() bool { return f.daysLeft > 0 }
func (f Food) age() Priced    { f.daysLeft--; return f }

type StockError struct {
	kind       string
	sku        string
	have, want int
}

type Stock struct {
	items  map[string]Priced
	onHand map[string]int
	sold   map[string]int
	order  []string
	soldOrder []string
}

func newStock() *Stock {
	return &Stock{items: map[string]Priced{}, onHand: map[string]int{}, sold: map[string]int{}}
}

func (s *Stock) add(sku string, item Priced, n int) {
	if _, ok := s.items[sku]; !ok {
		s.order = append(s.order, sku)
	}
	s.items[sku] = item
	s.onHand[sku] += n
}

func (s *Stock) price(sku string, n int) (int, bool) {
	item, ok := s.items[sku]
	if !ok {
		return 0, false
	}
	base := item.unitCents() * n
	if n >= 10 {
		return base * 9 / 10, true
	}
	return base, true
}

func (s *Stock) check(sku string, n int) (int, *StockError) {
	item, ok := s.items[sku]
	if !ok {
		return 0, &StockError{kind: "unknown", sku: sku}
	}
	if !item.sellable() {
		return 0, &StockError{kind: "spoiled", sku: sku}
	}
	have := s.onHand[sku]
	if have < n {
		return 0, &StockError{kind: "short", sku: sku, have: have, want: n}
	}
	p, _ := s.price(sku, n)
	return p, nil
}

func (s *Stock) take(sku string, n int) {
	s.onHand[sku] -= n
	if _, ok := s.sold[sku]; !ok {
		s.soldOrder = append(s.soldOrder, sku)
	}
	s.sold[sku] += n
}

func (s *Stock) ageAll() {
	for _, sku := range s.order {
		s.items[sku] = s.items[sku].age()
	}
}

func value(s *Stock) int {
	total := 0
	for sku, n := range s.onHand {
		if item, ok := s.items[sku]; ok && item.sellable() {
			total += item.unitCents() * n
		}
	}
	return total
}

type Line struct {
	sku string
	qty int
}

func place(s *Stock, lines []Line) (int, *StockError) {
	want := map[string]int{}
	var keys []string
	for _, l := range lines {
		if _, ok := want[l.sku]; !ok {
			keys = append(keys, l.sku)
		}
		want[l.sku] += l.qty
	}
	total := 0
	for _, sku := range keys {
		p, err := s.check(sku, want[sku])
		if err != nil {
			return 0, err
		}
		total += p
	}
	for _, sku := range keys {
		s.take(sku, want[sku])
	}
	return total, nil
}

func next(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	seed := 5
	tools, food := newStock(), newStock()
	for k := 0; k < 400; k++ {
		tools.add(fmt.Sprintf("T%d", k), Tool{fmt.Sprintf("tool %d", k), 100 + next(&seed)%5000, 1 + k%30}, 50)
		c := 50 + next(&seed)%900
		food.add(fmt.Sprintf("F%d", k), Food{fmt.Sprintf("food %d", k), c, 3 + next(&seed)%20}, 80)
	}
	revenue, ordersOk, shortBy := 0, 0, 0
	failures := map[string]int{}
	for o := 0; o < 1500000; o++ {
		var lines []Line
		useFood := next(&seed)%2 == 0
		n := 1 + next(&seed)%4
		for i := 0; i < n; i++ {
			k := next(&seed) % 410
			sku := fmt.Sprintf("T%d", k)
			if useFood {
				sku = fmt.Sprintf("F%d", k)
			}
			lines = append(lines, Line{sku, 1 + next(&seed)%12})
		}
		s := tools
		if useFood {
			s = food
		}
		cents, err := place(s, lines)
		if err != nil {
			if err.kind == "short" {
				shortBy += err.want - err.have
			}
			failures[err.kind]++
			continue
		}
		revenue += cents
		ordersOk++
		if o%400 == 399 {
			for k := 0; k < 400; k++ {
				sku := fmt.Sprintf("F%d", k)
				item, ok := food.items[sku]
				if food.onHand[sku] < 20 || !(ok && item.sellable()) {
					c := 50 + next(&seed)%900
					food.add(sku, Food{fmt.Sprintf("food %d", k), c, 5 + next(&seed)%20}, 60)
				}
				tsku := fmt.Sprintf("T%d", k)
				if tools.onHand[tsku] < 10 {
					tools.add(tsku, tools.items[tsku], 40)
				}
			}
			food.ageAll()
		}
	}
	fmt.Printf("orders placed %d, revenue %d.%02d\n", ordersOk, revenue/100, revenue%100)
	var kinds []string
	for k := range failures {
		kinds = append(kinds, k)
	}
	sort.Strings(kinds)
	for _, k := range kinds {
		fmt.Printf("  failed %s: %d\n", k, failures[k])
	}
	fmt.Printf("  units short in total %d\n", shortBy)
	type pair struct {
		n   int
		sku string
	}
	var best []pair
	for _, s := range []*Stock{tools, food} {
		for _, sku := range s.soldOrder {
			best = append(best, pair{s.sold[sku], sku})
		}
	}
	sort.Slice(best, func(i, j int) bool {
		if best[i].n != best[j].n {
			return best[i].n > best[j].n
		}
		return best[i].sku < best[j].sku
	})
	var parts []string
	for _, p := range best[:6] {
		parts = append(parts, fmt.Sprintf("%s:%d", p.sku, p.n))
	}
	fmt.Printf("best sellers %s\n", strings.Join(parts, ", "))
	fmt.Printf("stock value tools %d, food %d\n", value(tools)/100, value(food)/100)
	p1, ok1 := tools.price("T7", 12)
	if !ok1 {
		p1 = -1
	}
	p2, ok2 := tools.price("T999", 1)
	if !ok2 {
		p2 = -1
	}
	fmt.Printf("price of 12 x T7 %d, of T999 %d\n", p1, p2)
}

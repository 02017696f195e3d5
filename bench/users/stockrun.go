package main

import (
	"fmt"
	"sync"
)

type Item struct{ sku, qty int }

type Stock struct {
	mu     sync.Mutex
	left   map[int]int
	sold   int
	orders int
}

func take(s *Stock, items []Item) bool {
	s.mu.Lock()
	defer s.mu.Unlock()
	// All or nothing: look first, then take.
	for _, it := range items {
		if s.left[it.sku] < it.qty {
			return false
		}
	}
	for _, it := range items {
		s.left[it.sku] -= it.qty
		s.sold += it.qty
	}
	s.orders++
	return true
}

func main() {
	left := map[int]int{}
	for k := 0; k < 5000; k++ {
		left[k] = 1000000
	}
	s := &Stock{left: left}
	ok := 0
	for o := 0; o < 200000; o++ {
		items := []Item{}
		for j := 0; j < 5; j++ {
			items = append(items, Item{(o*7 + j*131) % 5000, 1 + j})
		}
		if take(s, items) {
			ok++
		}
	}
	fmt.Printf("%d orders, %d sold, %d counted\n", ok, s.sold, s.orders)
}

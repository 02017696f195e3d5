package main

import (
	"fmt"
	"sort"
)

type Customer struct {
	id     int
	region string
	tier   int
}

type Order struct {
	customer int
	product  string
	qty      int
	cents    int
}

type Group struct{ orders, units, revenue, largest, gold int }

type Key struct{ region, product string }

var seed = 17

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func main() {
	regions := []string{"north", "south", "east", "west", "central", "islands"}
	products := []string{"apples", "bread", "cheese", "dates", "eggs", "figs", "grapes", "honey", "ink", "jam"}
	customers := []Customer{}
	for i := 0; i < 50000; i++ {
		id := i*3 + next()%3
		region := regions[next()%len(regions)]
		customers = append(customers, Customer{id, region, next() % 3})
	}
	orders := []Order{}
	for k := 0; k < 2000000; k++ {
		c := next() * 32768
		c = (c + next()) % 155000
		product := products[next()%len(products)]
		qty := 1 + next()%12
		orders = append(orders, Order{c, product, qty, 50 + next()%5000})
	}
	byID := map[int]int{}
	for i, c := range customers {
		byID[c.id] = i
	}
	groups := map[Key]Group{}
	order := []Key{}
	unmatched := 0
	for _, o := range orders {
		at, ok := byID[o.customer]
		if !ok {
			unmatched++
			continue
		}
		c := customers[at]
		key := Key{c.region, o.product}
		amount := o.qty * o.cents
		g, seen := groups[key]
		if !seen {
			order = append(order, key)
		}
		g.orders++
		g.units += o.qty
		g.revenue += amount
		if amount > g.largest {
			g.largest = amount
		}
		if c.tier == 2 {
			g.gold += amount
		}
		groups[key] = g
	}
	fmt.Printf("joined: %d, unmatched: %d, groups: %d\n", len(orders)-unmatched, unmatched, len(groups))
	keys := append([]Key{}, order...)
	sort.SliceStable(keys, func(i, j int) bool {
		a, b := groups[keys[i]], groups[keys[j]]
		if a.revenue != b.revenue {
			return a.revenue > b.revenue
		}
		if keys[i].region != keys[j].region {
			return keys[i].region < keys[j].region
		}
		return keys[i].product < keys[j].product
	})
	for _, k := range keys[:12] {
		g := groups[k]
		fmt.Printf("%-8s %-7s %6d %7d %11d %6d %3d%%\n", k.region, k.product, g.orders, g.units, g.revenue, g.largest, g.gold*100/g.revenue)
	}
	byRegion := map[string]int{}
	for _, k := range order {
		byRegion[k.region] += groups[k].revenue
	}
	for _, r := range regions {
		fmt.Printf("%s: %d\n", r, byRegion[r])
	}
}

// Go twin of orders.zyl.
package main

import (
	"fmt"
	"sort"
)

type Product struct {
	sku, category      string
	price, stock, sold int
}

type Account struct {
	name                             string
	orders, units, spent, backorders int
}

type Line struct {
	customer, sku string
	qty           int
}

func money(cents int) string { return fmt.Sprintf("%d.%02d", cents/100, cents%100) }

func main() {
	categories := []string{"tools", "garden", "kitchen", "toys", "books", "paint", "audio", "sport"}
	seed := 2024
	products := map[string]*Product{}
	var skus []string
	for i := 0; i < 2000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		sku := fmt.Sprintf("P%04d", i)
		cat := categories[(seed/7)%len(categories)]
		price := 199 + (seed/1000)%9800
		products[sku] = &Product{sku, cat, price, 20 + seed%80, 0}
		skus = append(skus, sku)
	}
	var lines []Line
	for i := 0; i < 1000000; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		c := (seed / 3) % 300
		s := (seed / 1024) % 2000
		lines = append(lines, Line{fmt.Sprintf("cust%03d", c), skus[s], 1 + seed%5})
	}

	accounts := map[string]*Account{}
	filled := 0
	for n, line := range lines {
		if n%1000 == 999 {
			for k := 0; k < 50; k++ {
				products[skus[(n/1000*37+k*41)%2000]].stock += 40
			}
		}
		acct, ok := accounts[line.customer]
		if !ok {
			acct = &Account{name: line.customer}
			accounts[line.customer] = acct
		}
		p := products[line.sku]
		if p.stock >= line.qty {
			p.stock -= line.qty
			p.sold += line.qty
			acct.orders++
			acct.units += line.qty
			acct.spent += line.qty * p.price
			filled++
		} else {
			acct.backorders++
		}
	}

	revenue := map[string]int{}
	units := map[string]int{}
	for _, p := range products {
		revenue[p.category] += p.sold * p.price
		units[p.category] += p.sold
	}
	fmt.Printf("filled %d of %d orders\n", filled, len(lines))
	fmt.Printf("%-10s %8s %14s\n", "category", "units", "revenue")
	cats := append([]string(nil), categories...)
	sort.Slice(cats, func(i, j int) bool {
		if units[cats[i]] != units[cats[j]] {
			return units[cats[i]] > units[cats[j]]
		}
		return cats[i] < cats[j]
	})
	for _, cat := range cats {
		fmt.Printf("%-10s %8d %14s\n", cat, units[cat], money(revenue[cat]))
	}

	var ranked []*Account
	for _, a := range accounts {
		ranked = append(ranked, a)
	}
	sort.Slice(ranked, func(i, j int) bool {
		if ranked[i].spent != ranked[j].spent {
			return ranked[i].spent > ranked[j].spent
		}
		return ranked[i].name < ranked[j].name
	})
	fmt.Printf("%-10s %7s %7s %6s %12s\n", "customer", "orders", "units", "back", "spent")
	for _, a := range ranked[:15] {
		fmt.Printf("%-10s %7d %7d %6d %12s\n", a.name, a.orders, a.units, a.backorders, money(a.spent))
	}
	sort.Slice(ranked, func(i, j int) bool {
		if ranked[i].backorders != ranked[j].backorders {
			return ranked[i].backorders > ranked[j].backorders
		}
		return ranked[i].name < ranked[j].name
	})
	fmt.Printf("most back orders: %s (%d)\n", ranked[0].name, ranked[0].backorders)

	var best []*Product
	for _, p := range products {
		best = append(best, p)
	}
	sort.Slice(best, func(i, j int) bool {
		a, b := best[i].sold*best[i].price, best[j].sold*best[j].price
		if a != b {
			return a > b
		}
		return best[i].sku < best[j].sku
	})
	for _, p := range best[:5] {
		fmt.Printf("%s %-8s sold %5d at %7s, %4d left\n", p.sku, p.category, p.sold, money(p.price), p.stock)
	}
	empty := 0
	for _, p := range products {
		if p.stock == 0 {
			empty++
		}
	}
	fmt.Printf("out of stock: %d\n", empty)
}

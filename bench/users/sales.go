package main

import (
	"bufio"
	"encoding/csv"
	"fmt"
	"math"
	"os"
	"sort"
	"strconv"
	"strings"
)

type Group struct {
	orders, units int
	revenue, best float64
}

var seed = 2024

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func money(x float64) string {
	cents := int64(math.Round(x * 100))
	whole, frac := cents/100, cents%100
	digits := strconv.FormatInt(whole, 10)
	var b strings.Builder
	for i, c := range digits {
		if i > 0 && (len(digits)-i)%3 == 0 {
			b.WriteByte(',')
		}
		b.WriteRune(c)
	}
	return fmt.Sprintf("%s.%02d", b.String(), frac)
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	regions := []string{"north", "south", "east", "west", "central"}
	products := []string{"widget", "gadget", "gizmo", "doohickey", "sprocket", "flange", "bolt"}
	first := []string{"Ada", "Brian", "Chen", "Dana", "Emil", "Fatima", "Goran"}
	last := []string{"Smith", "Jones", "Li", "Okafor", "Novak"}
	rows := []string{"date,region,product,customer,qty,unit_price"}
	for i := 0; i < 200000; i++ {
		month := rnd()%12 + 1
		day := rnd()%28 + 1
		region := regions[rnd()%len(regions)]
		product := products[rnd()%len(products)]
		l := last[rnd()%len(last)]
		f := first[rnd()%len(first)]
		qty := rnd()%40 + 1
		cents := rnd()%5000 + 99
		rows = append(rows, fmt.Sprintf("2026-%02d-%02d,%s,%s,\"%s, %s\",%d,%d.%02d", month, day, region, product, l, f, qty, cents/100, cents%100))
	}
	text := strings.Join(rows, "\n") + "\n"
	table, err := csv.NewReader(strings.NewReader(text)).ReadAll()
	if err != nil {
		fmt.Fprintln(w, "bad csv")
		return
	}
	groups := map[string]*Group{}
	var order []string
	months := map[string]float64{}
	customers := map[string]bool{}
	for _, r := range table[1:] {
		qty, _ := strconv.Atoi(r[4])
		price, _ := strconv.ParseFloat(r[5], 64)
		amount := float64(qty) * price
		key := r[1] + "/" + r[2]
		g, ok := groups[key]
		if !ok {
			g = &Group{}
			groups[key] = g
			order = append(order, key)
		}
		g.orders++
		g.units += qty
		g.revenue += amount
		if amount > g.best {
			g.best = amount
		}
		months[r[0][:7]] += amount
		customers[r[3]] = true
	}
	keys := append([]string(nil), order...)
	sort.SliceStable(keys, func(i, j int) bool {
		a, b := groups[keys[i]], groups[keys[j]]
		if a.revenue != b.revenue {
			return a.revenue > b.revenue
		}
		return keys[i] < keys[j]
	})
	total := 0.0
	for _, k := range keys {
		total += groups[k].revenue
	}
	fmt.Fprintf(w, "%-20s %7s %8s %15s %9s %9s %6s\n", "region/product", "orders", "units", "revenue", "avg", "best", "share")
	for _, k := range keys {
		g := groups[k]
		share := g.revenue * 100 / total
		fmt.Fprintf(w, "%-20s %7d %8d %15s %9.2f %9.2f %5.2f%%\n", k, g.orders, g.units, money(g.revenue), g.revenue/float64(g.orders), g.best, share)
	}
	var ms []string
	for m := range months {
		ms = append(ms, m)
	}
	sort.Strings(ms)
	for _, m := range ms {
		fmt.Fprintf(w, "%s %15s\n", m, money(months[m]))
	}
	fmt.Fprintf(w, "%d orders, %d customers, total %s\n", len(table)-1, len(customers), money(total))
}

package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
	"sync"
)

type Order struct {
	id, side, symbol, qty, cents int
}

type Report struct {
	symbol                            string
	trades, volume, notional          int
	restingBids, restingAsks          int
	bestBid, bestAsk                  int
}

var symbols = []string{"ABC", "DEFG", "HIJ", "KLMNO", "PQR"}

func money(cents int) string {
	neg := cents < 0
	c := cents
	if neg {
		c = -cents
	}
	frac := c % 100
	c /= 100
	var groups []string
	for c >= 1000 {
		groups = append(groups, fmt.Sprintf("%03d", c%1000))
		c /= 1000
	}
	groups = append(groups, strconv.Itoa(c))
	for i, j := 0, len(groups)-1; i < j; i, j = i+1, j-1 {
		groups[i], groups[j] = groups[j], groups[i]
	}
	sign := ""
	if neg {
		sign = "-"
	}
	return fmt.Sprintf("%s%s.%02d", sign, strings.Join(groups, ","), frac)
}

func parseCents(t string) (int, string) {
	parts := strings.Split(t, ".")
	if len(parts) != 2 || len(parts[1]) != 2 {
		return 0, "price"
	}
	whole, e1 := strconv.Atoi(parts[0])
	frac, e2 := strconv.Atoi(parts[1])
	if e1 != nil || e2 != nil {
		return 0, "price"
	}
	return whole*100 + frac, ""
}

func parseOrder(id int, line string) (Order, string) {
	f := strings.Fields(line)
	if len(f) != 3 {
		return Order{}, "fields"
	}
	side := 0
	switch f[0] {
	case "BUY":
		side = 0
	case "SELL":
		side = 1
	default:
		return Order{}, "side"
	}
	sym := -1
	for i, s := range symbols {
		if s == f[1] {
			sym = i
			break
		}
	}
	if sym < 0 {
		return Order{}, "symbol"
	}
	at := strings.Index(f[2], "@")
	if at < 0 {
		return Order{}, "fields"
	}
	qty, err := strconv.Atoi(f[2][:at])
	if err != nil || qty <= 0 {
		return Order{}, "quantity"
	}
	cents, why := parseCents(f[2][at+1:])
	if why != "" {
		return Order{}, why
	}
	return Order{id, side, sym, qty, cents}, ""
}

func feed(out chan<- string, n int) {
	seed := 99
	mid := []int{10000, 2550, 47500, 1999, 80010}
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		s := r % 5
		side := "SELL"
		if r/5%2 == 0 {
			side = "BUY"
		}
		offset := r/10%41 - 20
		if r/410%50 == 0 {
			if side == "BUY" {
				mid[s] += 5
			} else {
				mid[s] -= 5
			}
		}
		p := mid[s] + offset
		qty := r/20500%20*10 + 10
		var line string
		switch i % 997 {
		case 13:
			line = fmt.Sprintf("%s %s %d", side, symbols[s], qty)
		case 14:
			line = fmt.Sprintf("HOLD %s %d@%d.%02d", symbols[s], qty, p/100, p%100)
		case 15:
			line = fmt.Sprintf("%s XYZ %d@%d.%02d", side, qty, p/100, p%100)
		case 16:
			line = fmt.Sprintf("%s %s -%d@%d.%02d", side, symbols[s], qty, p/100, p%100)
		case 17:
			line = fmt.Sprintf("%s %s %d@%d.%dx", side, symbols[s], qty, p/100, p%100)
		default:
			line = fmt.Sprintf("%s %s %d@%d.%02d", side, symbols[s], qty, p/100, p%100)
		}
		out <- line
	}
	close(out)
}

func parseAll(lines <-chan string, books []chan Order) map[string]int {
	errors := map[string]int{}
	id := 0
	for line := range lines {
		id++
		o, why := parseOrder(id, line)
		if why != "" {
			errors[why]++
			continue
		}
		books[o.symbol] <- o
	}
	for _, b := range books {
		close(b)
	}
	return errors
}

func insert(book []Order, o Order, better func(a, b int) bool) []Order {
	i := len(book)
	for i > 0 && better(o.cents, book[i-1].cents) {
		i--
	}
	book = append(book, Order{})
	copy(book[i+1:], book[i:])
	book[i] = o
	return book
}

func matchOrders(sym int, inbox <-chan Order) Report {
	var bids, asks []Order
	trades, volume, notional := 0, 0, 0
	for o := range inbox {
		left := o.qty
		if o.side == 0 {
			for left > 0 && len(asks) > 0 && asks[0].cents <= o.cents {
				q := left
				if asks[0].qty < q {
					q = asks[0].qty
				}
				trades++
				volume += q
				notional += q * asks[0].cents
				left -= q
				asks[0].qty -= q
				if asks[0].qty == 0 {
					asks = append(asks[:0], asks[1:]...)
				}
			}
			if left > 0 {
				o.qty = left
				bids = insert(bids, o, func(a, b int) bool { return a > b })
			}
		} else {
			for left > 0 && len(bids) > 0 && bids[0].cents >= o.cents {
				q := left
				if bids[0].qty < q {
					q = bids[0].qty
				}
				trades++
				volume += q
				notional += q * bids[0].cents
				left -= q
				bids[0].qty -= q
				if bids[0].qty == 0 {
					bids = append(bids[:0], bids[1:]...)
				}
			}
			if left > 0 {
				o.qty = left
				asks = insert(asks, o, func(a, b int) bool { return a < b })
			}
		}
	}
	bb, ba := 0, 0
	if len(bids) > 0 {
		bb = bids[0].cents
	}
	if len(asks) > 0 {
		ba = asks[0].cents
	}
	return Report{symbols[sym], trades, volume, notional, len(bids), len(asks), bb, ba}
}

func main() {
	lines := make(chan string, 256)
	books := make([]chan Order, len(symbols))
	for i := range books {
		books[i] = make(chan Order, 256)
	}
	reports := make([]Report, len(symbols))
	var wg sync.WaitGroup
	for s := range symbols {
		wg.Add(1)
		go func(s int) { defer wg.Done(); reports[s] = matchOrders(s, books[s]) }(s)
	}
	go feed(lines, 400000)
	errors := parseAll(lines, books)
	wg.Wait()
	for _, r := range reports {
		vwap := 0
		if r.volume > 0 {
			vwap = (r.notional + r.volume/2) / r.volume
		}
		fmt.Printf("%-6s %7d trades %9d shares %18s vwap %9s book %d/%d spread %s-%s\n", r.symbol, r.trades, r.volume, money(r.notional), money(vwap), r.restingBids, r.restingAsks, money(r.bestBid), money(r.bestAsk))
	}
	var keys []string
	for k := range errors {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("rejected for %s: %d\n", k, errors[k])
	}
}

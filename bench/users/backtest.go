package main

import (
	"fmt"
	"strconv"
	"strings"
)

type bar struct {
	day                    int
	open, high, low, close float64
	volume                 int
}

type badRow struct {
	line int
	why  string
}

func cents(c int) string { return fmt.Sprintf("%d.%02d", c/100, c%100) }

func generate(symbol string, seed, days int) string {
	lines := []string{"day,symbol,open,high,low,close,volume"}
	x := seed
	price := 5000 + seed%5000
	for d := 0; d < days; d++ {
		x = (x*1103515245 + 12345) % 2147483648
		step := (x/65536)%201 - 100
		open := price
		if price+step < 1000 {
			price = 1000
		} else {
			price = price + step
		}
		x = (x*1103515245 + 12345) % 2147483648
		wick := (x / 65536) % 50
		hi, lo := open, price
		if price > open {
			hi, lo = price, open
		}
		lines = append(lines, fmt.Sprintf("%d,%s,%s,%s,%s,%s,%d", d, symbol, cents(open), cents(hi+wick), cents(lo-wick/2), cents(price), 1000+x%90000))
	}
	return strings.Join(lines, "\n")
}

func parse(text string) ([]bar, *badRow) {
	var bars []bar
	for n, line := range strings.Split(text, "\n") {
		if n == 0 || strings.TrimSpace(line) == "" {
			continue
		}
		parts := strings.Split(line, ",")
		if len(parts) != 7 {
			return nil, &badRow{n + 1, fmt.Sprintf("%d fields", len(parts))}
		}
		day, err := strconv.Atoi(parts[0])
		if err != nil {
			return nil, &badRow{n + 1, "day"}
		}
		var f [4]float64
		for i := 0; i < 4; i++ {
			v, err := strconv.ParseFloat(parts[2+i], 64)
			if err != nil {
				return nil, &badRow{n + 1, "not a number: " + parts[2+i]}
			}
			f[i] = v
		}
		vol, err := strconv.Atoi(parts[6])
		if err != nil {
			vol = 0
		}
		bars = append(bars, bar{day, f[0], f[1], f[2], f[3], vol})
	}
	return bars, nil
}

type report struct {
	trades, wins            int
	equity, peak, drawdown  float64
}

func sma(closes []float64, window int) ([]float64, []bool) {
	out := make([]float64, len(closes))
	ok := make([]bool, len(closes))
	sum := 0.0
	for i, c := range closes {
		sum += c
		if i >= window {
			sum -= closes[i-window]
		}
		if i+1 >= window {
			out[i] = sum / float64(window)
			ok[i] = true
		}
	}
	return out, ok
}

func backtest(bars []bar, fast, slow int, fee float64) report {
	closes := make([]float64, len(bars))
	for i, b := range bars {
		closes[i] = b.close
	}
	f, fok := sma(closes, fast)
	s, sok := sma(closes, slow)
	cash, shares, entry := 10000.0, 0.0, 0.0
	r := report{equity: cash, peak: cash}
	for i := 1; i < len(bars); i++ {
		if !fok[i] || !sok[i] || !fok[i-1] || !sok[i-1] {
			continue
		}
		a, b, pa, pb := f[i], s[i], f[i-1], s[i-1]
		price := bars[i].close
		if pa <= pb && a > b && shares == 0.0 {
			shares = (cash - fee) / price
			entry = cash
			cash = 0.0
			r.trades++
		} else if pa >= pb && a < b && shares > 0.0 {
			cash = shares*price - fee
			shares = 0.0
			if cash > entry {
				r.wins++
			}
		}
		equity := cash + shares*price
		if equity > r.peak {
			r.peak = equity
		}
		dd := (r.peak - equity) / r.peak
		if dd > r.drawdown {
			r.drawdown = dd
		}
		r.equity = equity
	}
	return r
}

func main() {
	symbols := []string{"ACME", "BOLT", "CRUX", "DYNE"}
	texts := map[string]string{}
	for i, sym := range symbols {
		texts[sym] = generate(sym, 1000+i*7777, 40000)
	}
	total := 0.0
	for _, sym := range symbols {
		text := texts[sym]
		bars, e := parse(text)
		if e != nil {
			fmt.Println("error")
			return
		}
		fmt.Printf("%s: %d bars, last close %.2f, %d bytes\n", sym, len(bars), bars[len(bars)-1].close, len(text))
		for _, w := range [][2]int{{5, 20}, {10, 50}, {20, 100}} {
			r := backtest(bars, w[0], w[1], 1.5)
			rate := 0.0
			if r.trades > 0 {
				rate = 100.0 * float64(r.wins) / float64(r.trades)
			}
			ret := (r.equity/10000.0 - 1.0) * 100.0
			total += r.equity
			fmt.Printf("  sma %2d/%-3d trades %4d  wins %5.1f%%  equity %12.2f  return %8.2f%%  max drawdown %.2f%%\n", w[0], w[1], r.trades, rate, r.equity, ret, r.drawdown*100.0)
		}
	}
	fmt.Printf("all equity %.2f\n", total)
	if _, e := parse("day,symbol,open,high,low,close,volume\n1,X,1.0,2.0,x,1.5,10"); e != nil {
		fmt.Printf("line %d: %s\n", e.line, e.why)
	}
}

package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Currency struct {
	code     string
	decimals int
	rate     int
}

type Ledger struct {
	balances                          map[string]int
	counts                            map[string]int
	fees, interest, inflow, outflow int
}

func abs(n int) int {
	if n < 0 {
		return -n
	}
	return n
}

func roundDiv(n, d int, halfEven bool) int {
	q := n / d
	r := n % d
	if r == 0 {
		return q
	}
	sign := 1
	if n < 0 {
		sign = -1
	}
	twice := 2 * abs(r)
	if twice > d || (twice == d && (!halfEven || q%2 != 0)) {
		return q + sign
	}
	return q
}

func parseAmount(text string, decimals int) (int, bool) {
	body := text
	sign := 1
	if strings.HasPrefix(text, "-") {
		body = text[1:]
		sign = -1
	}
	parts := strings.Split(body, ".")
	if len(parts) > 2 || parts[0] == "" {
		return 0, false
	}
	whole, err := strconv.Atoi(parts[0])
	if err != nil {
		return 0, false
	}
	frac := 0
	if len(parts) == 2 {
		f := parts[1]
		if f == "" || len(f) > decimals {
			return 0, false
		}
		frac, err = strconv.Atoi(f)
		if err != nil {
			return 0, false
		}
		for i := len(f); i < decimals; i++ {
			frac *= 10
		}
	}
	scale := 1
	for i := 0; i < decimals; i++ {
		scale *= 10
	}
	if whole < 0 || frac < 0 {
		return 0, false
	}
	return sign * (whole*scale + frac), true
}

func group(n int) string {
	digits := strconv.Itoa(n)
	var b strings.Builder
	for i, c := range digits {
		if i > 0 && (len(digits)-i)%3 == 0 {
			b.WriteByte(',')
		}
		b.WriteRune(c)
	}
	return b.String()
}

func money(cents int) string {
	sign := ""
	if cents < 0 {
		sign = "-"
	}
	a := abs(cents)
	return fmt.Sprintf("%s%s.%02d", sign, group(a/100), a%100)
}

func toUSD(minor int, c Currency) int {
	n := minor * c.rate
	for i := c.decimals; i < 2; i++ {
		n *= 10
	}
	return roundDiv(n, 1000000, true)
}

func split(total int, weights []int) []int {
	sum := 0
	for _, w := range weights {
		sum += w
	}
	parts := []int{}
	type rest struct{ r, i int }
	rests := []rest{}
	given := 0
	for i, w := range weights {
		p := total * w / sum
		parts = append(parts, p)
		rests = append(rests, rest{-(total * w % sum), i})
		given += p
	}
	sort.Slice(rests, func(a, b int) bool {
		if rests[a].r != rests[b].r {
			return rests[a].r < rests[b].r
		}
		return rests[a].i < rests[b].i
	})
	left := total - given
	for k := 0; left > 0; k++ {
		parts[rests[k].i]++
		left--
	}
	return parts
}

func (l *Ledger) add(account string, cents int) { l.balances[account] += cents }
func (l *Ledger) count(kind string)              { l.counts[kind]++ }

func (l *Ledger) monthEnd() {
	for account, b := range l.balances {
		if b > 0 {
			i := roundDiv(b*425, 120000, true)
			l.balances[account] = b + i
			l.interest += i
		}
	}
}

func rand(seed *int, n int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return (*seed / 65536) % n
}

func amountText(seed *int, decimals int) string {
	roll := rand(seed, 1000)
	switch roll {
	case 0:
		return "12.345"
	case 1:
		return "1;50"
	case 2:
		return "-"
	}
	if decimals == 0 {
		return strconv.Itoa(rand(seed, 200000) + 1)
	}
	cents := rand(seed, 500000) + 1
	if cents%100 == 0 {
		return strconv.Itoa(cents / 100)
	}
	if cents%10 == 0 && roll%2 == 0 {
		return fmt.Sprintf("%d.%d", cents/100, cents%100/10)
	}
	return fmt.Sprintf("%d.%02d", cents/100, cents%100)
}

func main() {
	currencies := []Currency{{"USD", 2, 1000000}, {"EUR", 2, 1084375}, {"GBP", 2, 1262910}, {"JPY", 0, 6712}}
	kinds := []string{"deposit", "deposit", "withdraw", "transfer", "transfer", "split"}
	seed := 11
	lines := []string{}
	for i := 0; i < 300000; i++ {
		month := i/25000 + 1
		kind := kinds[rand(&seed, len(kinds))]
		c := currencies[rand(&seed, len(currencies))]
		from := fmt.Sprintf("AC%04d", rand(&seed, 2000))
		to := ""
		if kind == "transfer" {
			to = fmt.Sprintf("AC%04d", rand(&seed, 2000))
		}
		amount := amountText(&seed, c.decimals)
		lines = append(lines, fmt.Sprintf("2026-%02d-%02d,%s,%s,%s,%s,%s", month, i%25000/1000+1, kind, from, to, amount, c.code))
	}
	text := strings.Join(lines, "\n")
	fmt.Printf("ledger: %d characters, first line %s\n", len(text), lines[0])

	byCode := map[string]Currency{}
	for _, c := range currencies {
		byCode[c.code] = c
	}
	led := &Ledger{balances: map[string]int{}, counts: map[string]int{}}
	month := "01"
	raw := map[string]int{}
	rejected := []string{}
	for _, line := range strings.Split(text, "\n") {
		f := strings.Split(line, ",")
		m := f[0][5:7]
		if m != month {
			led.monthEnd()
			month = m
		}
		c := byCode[f[5]]
		minor, ok := parseAmount(f[4], c.decimals)
		if !ok {
			if len(rejected) < 4 {
				rejected = append(rejected, f[4]+" "+c.code)
			}
			led.count("rejected")
			continue
		}
		if minor <= 0 {
			led.count("rejected")
			continue
		}
		raw[c.code] += minor
		usd := toUSD(minor, c)
		kind := f[1]
		switch kind {
		case "deposit":
			led.add(f[2], usd)
			led.inflow += usd
		case "withdraw":
			if led.balances[f[2]] < usd {
				led.count("declined")
				continue
			}
			led.add(f[2], -usd)
			led.outflow += usd
		case "transfer":
			fee := roundDiv(usd*35, 10000, false)
			if fee < 50 {
				fee = 50
			}
			if led.balances[f[2]] < usd+fee {
				led.count("declined")
				continue
			}
			led.add(f[2], -(usd + fee))
			led.add(f[3], usd)
			led.fees += fee
		default:
			parts := split(usd, []int{50, 30, 20})
			n, _ := strconv.Atoi(f[2][2:6])
			for i, p := range parts {
				led.add(fmt.Sprintf("AC%04d", (n+i*7)%2000), p)
			}
			led.inflow += usd
		}
		led.count(kind)
	}
	led.monthEnd()

	fmt.Printf("rejected amounts, first few: %s\n", strings.Join(rejected, "; "))
	kindsSeen := []string{}
	for k := range led.counts {
		kindsSeen = append(kindsSeen, k)
	}
	sort.Strings(kindsSeen)
	for _, k := range kindsSeen {
		fmt.Printf("%9s %d\n", k, led.counts[k])
	}
	for _, c := range currencies {
		minor := raw[c.code]
		shown := money(minor)
		if c.decimals == 0 {
			shown = group(minor)
		}
		fmt.Printf("%s taken in %s\n", c.code, shown)
	}
	total := 0
	accounts := []string{}
	for a, b := range led.balances {
		total += b
		accounts = append(accounts, a)
	}
	fmt.Printf("in %s, out %s, fees %s, interest %s\n", money(led.inflow), money(led.outflow), money(led.fees), money(led.interest))
	fmt.Printf("balances %s over %d accounts, off by %d\n", money(total), len(led.balances), total-(led.inflow-led.outflow-led.fees+led.interest))
	sort.Slice(accounts, func(i, j int) bool {
		a, b := accounts[i], accounts[j]
		if led.balances[a] != led.balances[b] {
			return led.balances[a] > led.balances[b]
		}
		return a < b
	})
	for _, a := range accounts[:5] {
		fmt.Printf("  %s %16s\n", a, money(led.balances[a]))
	}
	ps := []string{}
	for _, p := range split(10000, []int{1, 1, 1}) {
		ps = append(ps, money(p))
	}
	fmt.Printf("split of 100.00 by 1:1:1 %s; ties %d %d %d %d\n", strings.Join(ps, " "), roundDiv(25, 10, true), roundDiv(35, 10, true), roundDiv(-25, 10, true), roundDiv(-25, 10, false))
}

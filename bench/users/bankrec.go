package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
	"time"
)

type Entry struct {
	day       time.Time
	payee     string
	cents     int
	reference string
}

var payees = []string{"Acme Ltd", "City Water", "Northwind", "Globex", "Initech", "Umbrella", "Hooli", "Stark Ind"}

func money(cents int) string {
	sign := ""
	c := cents
	if cents < 0 {
		sign, c = "-", -cents
	}
	whole := strconv.Itoa(c / 100)
	var out []string
	for len(whole) > 3 {
		out = append(out, whole[len(whole)-3:])
		whole = whole[:len(whole)-3]
	}
	out = append(out, whole)
	for i, j := 0, len(out)-1; i < j; i, j = i+1, j-1 {
		out[i], out[j] = out[j], out[i]
	}
	return fmt.Sprintf("%s%s.%02d", sign, strings.Join(out, ","), c%100)
}

func parseAmount(t string) (int, bool) {
	neg := strings.HasPrefix(t, "-")
	body := t
	if neg {
		body = t[1:]
	}
	dot := strings.Index(body, ".")
	if dot < 0 {
		return 0, false
	}
	whole, err := strconv.Atoi(body[:dot])
	if err != nil {
		return 0, false
	}
	frac := body[dot+1:]
	if len(frac) != 2 {
		return 0, false
	}
	f, err := strconv.Atoi(frac)
	if err != nil {
		return 0, false
	}
	c := whole*100 + f
	if neg {
		c = -c
	}
	return c, true
}

func parseRow(line string) (Entry, string) {
	f := strings.Split(line, ",")
	if len(f) != 4 {
		return Entry{}, fmt.Sprintf("%d fields", len(f))
	}
	d, err := time.Parse("2006-01-02", f[0])
	if err != nil {
		return Entry{}, "date"
	}
	c, ok := parseAmount(f[2])
	if !ok {
		return Entry{}, "amount"
	}
	return Entry{d, f[1], c, f[3]}, ""
}

func amountText(c int) string {
	sign := ""
	a := c
	if c < 0 {
		sign, a = "-", -c
	}
	return fmt.Sprintf("%s%d.%02d", sign, a/100, a%100)
}

func draw(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func addDays(d time.Time, n int) time.Time { return d.AddDate(0, 0, n) }
func daysSince(a, b time.Time) int        { return int(a.Sub(b).Hours()) / 24 }
func text(d time.Time) string             { return d.Format("2006-01-02") }

func generate(n int) ([]Entry, []string) {
	seed := 4242
	start := time.Date(2026, 1, 1, 0, 0, 0, 0, time.UTC)
	var books []Entry
	var statement []string
	for i := 0; i < n; i++ {
		r := draw(&seed)
		day := addDays(start, i*365/n)
		payee := payees[r%len(payees)]
		var cents int
		if r%7 == 0 {
			cents = draw(&seed)*17 + 100
		} else {
			cents = -(draw(&seed)%9000*10 + 50)
		}
		reference := ""
		if r%3 != 0 {
			reference = fmt.Sprintf("R%06d", i)
		}
		books = append(books, Entry{day, payee, cents, reference})
		kind := draw(&seed) % 100
		if kind < 3 {
			continue
		}
		cleared := addDays(day, 1+r/11%4)
		paid := cents
		if kind < 6 && cents < 0 {
			paid = cents - 150
		}
		statement = append(statement, fmt.Sprintf("%s,%s,%s,%s", text(cleared), strings.ToUpper(payee), amountText(paid), reference))
		if kind == 50 {
			statement = append(statement, fmt.Sprintf("%s,BANK CHARGE,-2.50,", text(cleared)))
		}
		if i%9973 == 17 {
			statement = append(statement, fmt.Sprintf("2026-02-30,%s,%s,%s", payee, amountText(cents), reference))
		}
		if i%9973 == 18 {
			statement = append(statement, fmt.Sprintf("%s,%s,12.5,%s", text(cleared), payee, reference))
		}
	}
	return books, statement
}

const (
	ByRef = iota
	ByAmount
	Fee
	Unmatched
)

func reconcile(books []Entry, line Entry, open map[int]bool, byRef map[string]int, byAmount map[int][]int) (int, int) {
	if line.reference != "" {
		if i, ok := byRef[line.reference]; ok && open[i] {
			delete(open, i)
			delay := daysSince(line.day, books[i].day)
			if books[i].cents == line.cents {
				return ByRef, delay
			}
			return Fee, books[i].cents - line.cents
		}
	}
	for _, i := range byAmount[line.cents] {
		delay := daysSince(line.day, books[i].day)
		if open[i] && delay >= 0 && delay <= 5 && books[i].reference == "" {
			delete(open, i)
			return ByAmount, delay
		}
	}
	return Unmatched, 0
}

func main() {
	books, statement := generate(150000)
	byRef := map[string]int{}
	byAmount := map[int][]int{}
	for i, e := range books {
		if e.reference != "" {
			byRef[e.reference] = i
		} else {
			byAmount[e.cents] = append(byAmount[e.cents], i)
		}
	}
	open := map[int]bool{}
	for i := range books {
		open[i] = true
	}
	counts := map[string]int{}
	delays := make([]int, 8)
	fees := 0
	var unknown, bad []string
	months := map[string]int{}
	var monthOrder []string
	names := []string{"by reference", "by amount", "with a fee", "unmatched"}
	for n, t := range statement {
		line, why := parseRow(t)
		if why != "" {
			bad = append(bad, fmt.Sprintf("line %d: %s", n+1, why))
			continue
		}
		kind, v := reconcile(books, line, open, byRef, byAmount)
		switch kind {
		case ByRef, ByAmount:
			delays[v]++
		case Fee:
			fees += v
		case Unmatched:
			if len(unknown) < 3 {
				unknown = append(unknown, fmt.Sprintf("%s %s %s", text(line.day), line.payee, money(line.cents)))
			}
		}
		counts[names[kind]]++
		key := text(line.day)[:7]
		if _, ok := months[key]; !ok {
			monthOrder = append(monthOrder, key)
		}
		months[key] += line.cents
	}
	fmt.Printf("statement lines %d, ledger entries %d\n", len(statement), len(books))
	for _, k := range names {
		fmt.Printf("  %-13s %6d\n", k, counts[k])
	}
	fmt.Printf("fees the bank took %s\n", money(fees))
	ds := make([]string, 5)
	for i := 1; i < 6; i++ {
		ds[i-1] = strconv.Itoa(delays[i])
	}
	fmt.Printf("clearing delays [%s]\n", strings.Join(ds, ", "))
	fmt.Printf("rows refused: %s\n", strings.Join(bad, "; "))
	fmt.Printf("first unmatched: %s\n", strings.Join(unknown, "; "))
	var outstanding []int
	for i := range open {
		outstanding = append(outstanding, i)
	}
	sort.Ints(outstanding)
	owed := 0
	for _, i := range outstanding {
		owed += books[i].cents
	}
	fmt.Printf("open in the books: %d entries, %s; first %s on %s\n", len(outstanding), money(owed), books[outstanding[0]].reference, text(books[outstanding[0]].day))
	for _, k := range monthOrder {
		fmt.Printf("%s %16s\n", k, money(months[k]))
	}
}

package main

import (
	"bytes"
	"encoding/csv"
	"fmt"
	"sort"
	"strconv"
	"strings"
	"time"
)

type Entry struct {
	day       time.Time
	cents     int
	payee     string
	reference string
}

func money(cents int) string {
	sign := ""
	if cents < 0 {
		sign = "-"
	}
	a := cents
	if a < 0 {
		a = -a
	}
	whole := strconv.Itoa(a / 100)
	var groups []string
	end := len(whole)
	for end > 3 {
		groups = append(groups, whole[end-3:end])
		end -= 3
	}
	groups = append(groups, whole[:end])
	for i, j := 0, len(groups)-1; i < j; i, j = i+1, j-1 {
		groups[i], groups[j] = groups[j], groups[i]
	}
	return fmt.Sprintf("%s%s.%02d", sign, strings.Join(groups, ","), a%100)
}

func readEntries(text string) []Entry {
	rows, err := csv.NewReader(strings.NewReader(text)).ReadAll()
	if err != nil {
		panic(err)
	}
	var out []Entry
	for i, row := range rows {
		if i == 0 {
			continue
		}
		day, err := time.Parse("2006-01-02", row[0])
		if err != nil {
			panic(err)
		}
		cents, err := strconv.Atoi(row[1])
		if err != nil {
			panic(err)
		}
		out = append(out, Entry{day, cents, row[2], row[3]})
	}
	return out
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func formatRow(fields []string) string {
	var b bytes.Buffer
	w := csv.NewWriter(&b)
	w.Write(fields)
	w.Flush()
	return strings.TrimSuffix(b.String(), "\n")
}

type bankRow struct {
	days, seq int
	fields    []string
}

func generate() (string, string) {
	payees := []string{"Acme Corp", "Smith, J", "City Water", "Grocer \"Fresh\"", "Rent", "Fuel Stop", "Bookshop", "Payroll"}
	start := time.Date(2025, 1, 1, 0, 0, 0, 0, time.UTC)
	r := &Rng{77}
	book := []string{formatRow([]string{"date", "cents", "payee", "ref"})}
	var bankRows []bankRow
	n := 60000
	for i := 0; i < n; i++ {
		day := start.AddDate(0, 0, i*365/n)
		payee := payees[r.next(len(payees))]
		var cents int
		if payee == "Payroll" {
			cents = 250000 + r.next(100000)
		} else {
			cents = 0 - (100 + r.next(50000))
		}
		reference := ""
		if r.next(10) < 7 {
			reference = fmt.Sprintf("R%d", i)
		}
		book = append(book, formatRow([]string{day.Format("2006-01-02"), strconv.Itoa(cents), payee, reference}))
		fate := r.next(50)
		lag := r.next(4)
		if fate == 0 {
			continue
		}
		bankCents := cents
		if fate == 1 {
			bankCents = cents - 1
		}
		bankRef := reference
		if fate >= 2 && fate < 6 {
			bankRef = ""
		}
		bday := day.AddDate(0, 0, lag)
		bankRows = append(bankRows, bankRow{int(bday.Unix() / 86400), len(bankRows), []string{bday.Format("2006-01-02"), strconv.Itoa(bankCents), strings.ToUpper(payee), bankRef}})
		if i%500 == 499 {
			fday := day.AddDate(0, 0, 1)
			bankRows = append(bankRows, bankRow{int(fday.Unix() / 86400), len(bankRows), []string{fday.Format("2006-01-02"), "-250", "BANK FEE", ""}})
		}
	}
	sort.Slice(bankRows, func(a, b int) bool {
		if bankRows[a].days != bankRows[b].days {
			return bankRows[a].days < bankRows[b].days
		}
		return bankRows[a].seq < bankRows[b].seq
	})
	bank := []string{formatRow([]string{"date", "cents", "payee", "ref"})}
	for _, row := range bankRows {
		bank = append(bank, formatRow(row.fields))
	}
	return strings.Join(book, "\n"), strings.Join(bank, "\n")
}

func main() {
	bookText, bankText := generate()
	book := readEntries(bookText)
	bank := readEntries(bankText)
	used := make([]bool, len(bank))
	matched := make([]bool, len(book))
	byRef := map[string]int{}
	byAmount := map[int][]int{}
	for j, b := range bank {
		if b.reference != "" {
			byRef[b.reference] = j
		} else {
			byAmount[b.cents] = append(byAmount[b.cents], j)
		}
	}
	exact, ndiffers := 0, 0
	var differs []string
	for i, e := range book {
		if e.reference == "" {
			continue
		}
		j, ok := byRef[e.reference]
		if !ok {
			continue
		}
		used[j] = true
		matched[i] = true
		exact++
		if bank[j].cents != e.cents {
			ndiffers++
			if len(differs) < 3 {
				differs = append(differs, fmt.Sprintf("%s %s: book %s, bank %s", e.reference, e.day.Format("2006-01-02"), money(e.cents), money(bank[j].cents)))
			}
		}
	}
	lags := map[int]int{}
	fuzzy := 0
	for i, e := range book {
		if matched[i] {
			continue
		}
		for _, j := range byAmount[e.cents] {
			lag := int(bank[j].day.Sub(e.day).Hours() / 24)
			if used[j] || lag < 0 || lag > 5 {
				continue
			}
			used[j] = true
			matched[i] = true
			fuzzy++
			lags[lag]++
			break
		}
	}
	type pair struct{ a, b int }
	months := map[string]pair{}
	var monthOrder []string
	bookOnly, bookOnlySum := 0, 0
	for i, e := range book {
		key := e.day.Format("2006-01")
		t, ok := months[key]
		if !ok {
			monthOrder = append(monthOrder, key)
		}
		un := 1
		if matched[i] {
			un = 0
		}
		months[key] = pair{t.a + e.cents, t.b + un}
		if !matched[i] {
			bookOnly++
			bookOnlySum += e.cents
		}
	}
	bankOnly := map[string]pair{}
	for j, b := range bank {
		if !used[j] {
			t := bankOnly[b.payee]
			bankOnly[b.payee] = pair{t.a + 1, t.b + b.cents}
		}
	}
	var o strings.Builder
	fmt.Fprintf(&o, "book %d rows, bank %d rows\n", len(book), len(bank))
	fmt.Fprintf(&o, "matched by reference %d (%d with another amount), by amount and date %d\n", exact, ndiffers, fuzzy)
	for _, d := range differs {
		fmt.Fprintf(&o, "  %s\n", d)
	}
	var lk []int
	for k := range lags {
		lk = append(lk, k)
	}
	sort.Ints(lk)
	for _, k := range lk {
		fmt.Fprintf(&o, "  lag %d days: %d\n", k, lags[k])
	}
	fmt.Fprintf(&o, "only in the book: %d, %s\n", bookOnly, money(bookOnlySum))
	var pk []string
	for k := range bankOnly {
		pk = append(pk, k)
	}
	sort.Strings(pk)
	for _, p := range pk {
		fmt.Fprintf(&o, "only at the bank: %-16s %5d %14s\n", p, bankOnly[p].a, money(bankOnly[p].b))
	}
	o.WriteString("month      net           unmatched\n")
	for _, m := range monthOrder {
		fmt.Fprintf(&o, "%s  %14s %5d\n", m, money(months[m].a), months[m].b)
	}
	fmt.Print(o.String())
}

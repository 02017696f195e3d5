package main

import (
	"bytes"
	"encoding/csv"
	"fmt"
	"hash/crc32"
	"regexp"
	"sort"
	"strconv"
	"strings"
)

type Kind int

const (
	Int Kind = iota
	Decimal
	Flag
	Text
)

type Column struct {
	name  string
	kind  Kind
	width int
}

func width(s string) int {
	w := 0
	for _, k := range s {
		wide := (k >= 0x1100 && k <= 0x115f) || (k >= 0x2e80 && k <= 0xa4cf) || (k >= 0xac00 && k <= 0xd7a3) || (k >= 0xff00 && k <= 0xff60)
		if wide {
			w += 2
		} else {
			w++
		}
	}
	return w
}

func escape(s string) string { return strings.ReplaceAll(s, "|", "\\|") }

var intRe = regexp.MustCompile(`^-?\d+$`)
var decRe = regexp.MustCompile(`^-?\d+\.\d+$`)

func kindOf(values []string) Kind {
	all := func(f func(string) bool) bool {
		for _, v := range values {
			if !f(v) {
				return false
			}
		}
		return true
	}
	if all(func(v string) bool { return intRe.MatchString(v) }) {
		return Int
	} else if all(func(v string) bool { return decRe.MatchString(v) || intRe.MatchString(v) }) {
		return Decimal
	} else if all(func(v string) bool { return v == "yes" || v == "no" }) {
		return Flag
	}
	return Text
}

func pad(s string, w int, kind Kind) string {
	gap := w - width(s)
	switch kind {
	case Int, Decimal:
		return strings.Repeat(" ", gap) + s
	case Flag:
		return strings.Repeat(" ", gap/2) + s + strings.Repeat(" ", gap-gap/2)
	}
	return s + strings.Repeat(" ", gap)
}

func rule(c Column) string {
	switch c.kind {
	case Int, Decimal:
		return strings.Repeat("-", c.width-1) + ":"
	case Flag:
		return ":" + strings.Repeat("-", c.width-2) + ":"
	}
	return strings.Repeat("-", c.width)
}

func render(header []string, rows [][]string) []string {
	var cols []Column
	for i, name := range header {
		values := make([]string, len(rows))
		for j, r := range rows {
			values[j] = r[i]
		}
		w := width(escape(name))
		if w < 3 {
			w = 3
		}
		for _, v := range values {
			if x := width(escape(v)); x > w {
				w = x
			}
		}
		cols = append(cols, Column{name, kindOf(values), w})
	}
	out := make([]string, 0, len(rows)+2)
	parts := make([]string, len(cols))
	for i, c := range cols {
		parts[i] = pad(escape(c.name), c.width, Text)
	}
	out = append(out, "| "+strings.Join(parts, " | ")+" |")
	for i, c := range cols {
		parts[i] = rule(c)
	}
	out = append(out, "| "+strings.Join(parts, " | ")+" |")
	for _, r := range rows {
		for i, c := range cols {
			parts[i] = pad(escape(r[i]), c.width, c.kind)
		}
		out = append(out, "| "+strings.Join(parts, " | ")+" |")
	}
	return out
}

func cells(line string) []string {
	var out []string
	var cur strings.Builder
	prev := ' '
	for _, c := range line {
		if c == '|' && prev != '\\' {
			out = append(out, strings.ReplaceAll(strings.TrimSpace(cur.String()), "\\|", "|"))
			cur.Reset()
		} else {
			cur.WriteRune(c)
		}
		prev = c
	}
	return out[1:]
}

func same(a, b []string) bool {
	if len(a) != len(b) {
		return false
	}
	for i := range a {
		if a[i] != b[i] {
			return false
		}
	}
	return true
}

type Rng struct{ state int }

func (r *Rng) next(n int) int {
	r.state = (r.state*1103515245 + 12345) % 2147483648
	return (r.state / 65536) % n
}

func atoi(s string) int {
	n, err := strconv.Atoi(s)
	if err != nil {
		return 0
	}
	return n
}

func main() {
	r := &Rng{3}
	first := []string{"Zoë", "Ana", "Kenji", "Łukasz", "Søren", "Ngozi", "李", "Олег", "Mia", "José"}
	last := []string{"Smith", "O'Neil", "山田", "Müller", "Nowak", "Øster", "Ivanova", "da Silva"}
	cities := []string{"Oslo", "東京", "São Paulo", "Kraków", "New York, NY", "Lagos", "Zürich"}
	notes := []string{"", "fast", "said \"hi\"", "a|b", "ok, fine", "北京 trip", "x"}
	rows := [][]string{{"id", "name", "city", "qty", "price", "paid", "note"}}
	for i := 0; i < 60000; i++ {
		cents := r.next(1000000) - 20000
		sign := ""
		if cents < 0 {
			sign = "-"
		}
		a := cents
		if a < 0 {
			a = -a
		}
		f := first[r.next(len(first))]
		l := last[r.next(len(last))]
		city := cities[r.next(len(cities))]
		qty := r.next(500)
		paid := "yes"
		if r.next(3) == 0 {
			paid = "no"
		}
		note := notes[r.next(len(notes))]
		rows = append(rows, []string{strconv.Itoa(i + 1), f + " " + l, city, strconv.Itoa(qty), fmt.Sprintf("%s%d.%02d", sign, a/100, a%100), paid, note})
	}
	var buf bytes.Buffer
	w := csv.NewWriter(&buf)
	w.UseCRLF = true
	w.WriteAll(rows)
	text := buf.String()
	parsed, err := csv.NewReader(strings.NewReader(text)).ReadAll()
	if err != nil {
		panic(err)
	}
	header := parsed[0]
	body := parsed[1:]
	fmt.Printf("%d rows, csv %d bytes, crc %d\n", len(body), len(text), crc32.ChecksumIEEE([]byte(text)))
	sep := regexp.MustCompile(`^\| *:?-+:? *( \| *:?-+:? *)* \|$`)
	for order := 0; order < 3; order++ {
		sorted := append([][]string(nil), body...)
		if order == 1 {
			sort.SliceStable(sorted, func(i, j int) bool { return sorted[i][2] < sorted[j][2] })
		} else if order == 2 {
			sort.SliceStable(sorted, func(i, j int) bool { return -atoi(sorted[i][3]) < -atoi(sorted[j][3]) })
		}
		lines := render(header, sorted)
		if order == 0 {
			for _, line := range lines[:8] {
				fmt.Println(line)
			}
		}
		ok := sep.MatchString(lines[1])
		back := [][]string{cells(lines[0])}
		for _, line := range lines[2:] {
			back = append(back, cells(line))
		}
		ok = ok && len(back) == len(sorted)+1 && same(back[0], header)
		for k, row := range sorted {
			if !same(back[k+1], row) {
				ok = false
			}
		}
		fmt.Printf("order %d: %d lines, crc %d, round trip %v\n", order, len(lines), crc32.ChecksumIEEE([]byte(strings.Join(lines, "\n"))), ok)
	}
	type tot struct{ n, q int }
	totals := map[string]tot{}
	for _, row := range body {
		t := totals[row[2]]
		totals[row[2]] = tot{t.n + 1, t.q + atoi(row[3])}
	}
	var summary [][]string
	for city, t := range totals {
		summary = append(summary, []string{city, strconv.Itoa(t.n), strconv.Itoa(t.q), fmt.Sprintf("%.2f", float64(t.q)/float64(t.n))})
	}
	sort.Slice(summary, func(i, j int) bool {
		a, b := summary[i], summary[j]
		for k := range a {
			if a[k] != b[k] {
				return a[k] < b[k]
			}
		}
		return false
	})
	for _, line := range render([]string{"city", "rows", "qty", "mean qty"}, summary) {
		fmt.Println(line)
	}
}

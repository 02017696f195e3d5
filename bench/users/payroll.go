package main

import (
	"encoding/csv"
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type Pay interface {
	gross(hours []int) int
	kind() string
}

type Hourly struct{ rate int }
type Salaried struct{ yearly int }
type Contractor struct{ rate, cap int }

func (p Hourly) gross(hours []int) int {
	c := 0
	for _, h := range hours {
		base := h
		if base > 4000 {
			base = 4000
		}
		over := h - base
		c += (base*p.rate + over*p.rate*3/2 + 50) / 100
	}
	return c
}
func (Hourly) kind() string { return "hourly" }

func (p Salaried) gross(hours []int) int { return p.yearly * len(hours) / 52 }
func (Salaried) kind() string            { return "salaried" }

func (p Contractor) gross(hours []int) int {
	total := 0
	for _, h := range hours {
		total += h
	}
	g := (total*p.rate + 50) / 100
	if g > p.cap {
		g = p.cap
	}
	return g
}
func (Contractor) kind() string { return "contract" }

type Employee struct {
	id         int
	name, dept string
	pay        Pay
	bonus      int
	hasBonus   bool
}

func hundredths(text string) int {
	parts := strings.Split(text, ".")
	whole, err := strconv.Atoi(parts[0])
	if err != nil {
		panic(err)
	}
	if len(parts) == 1 {
		return whole * 100
	}
	f, err := strconv.Atoi(parts[1])
	if err != nil {
		panic(err)
	}
	if len(parts[1]) == 1 {
		f *= 10
	}
	return whole*100 + f
}

func money(cents int) string {
	a := cents
	sign := ""
	if a < 0 {
		a = -a
		sign = "-"
	}
	digits := strconv.Itoa(a / 100)
	var b strings.Builder
	for i, c := range digits {
		if i > 0 && (len(digits)-i)%3 == 0 {
			b.WriteByte(',')
		}
		b.WriteRune(c)
	}
	return fmt.Sprintf("%s$%s.%02d", sign, b.String(), a%100)
}

func tax(gross int) int {
	brackets := [][2]int{{100000, 10}, {400000, 20}, {1000000, 30}}
	rest, lo, t := gross, 0, 0
	for _, br := range brackets {
		part := rest
		if part > br[0]-lo {
			part = br[0] - lo
		}
		if part < 0 {
			part = 0
		}
		t += part * br[1] / 100
		rest -= part
		lo = br[0]
	}
	return t + rest*40/100
}

type Line struct {
	dept, kind        string
	gross, tax, bonus int
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 65536) % n
}

func generate() (string, string) {
	r := &Rng{31337}
	depts := []string{"Sales", "Engineering", "Support", "Finance", "Ops, Field"}
	firsts := []string{"Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"}
	emps := []string{"id,name,dept,kind,rate,bonus"}
	for id := 0; id < 400; id++ {
		kind := []string{"hourly", "hourly", "salaried", "contract"}[r.next(4)]
		var rate int
		switch kind {
		case "hourly":
			rate = 1500 + r.next(3000)
		case "salaried":
			rate = 4000000 + r.next(8000000)
		default:
			rate = 5000 + r.next(7000)
		}
		bonus := ""
		if r.next(5) == 0 {
			bonus = strconv.Itoa(r.next(500000))
		}
		dept := depts[r.next(len(depts))]
		if strings.Contains(dept, ",") {
			dept = "\"" + dept + "\""
		}
		emps = append(emps, fmt.Sprintf("%d,%s %d,%s,%s,%d,%s", id, firsts[id%len(firsts)], id, dept, kind, rate, bonus))
	}
	hours := []string{"emp,week,hours"}
	for i := 0; i < 400000; i++ {
		h := r.next(1200)
		var text string
		switch h % 4 {
		case 0:
			text = strconv.Itoa(h / 100)
		case 1:
			text = fmt.Sprintf("%d.5", h/100)
		default:
			text = fmt.Sprintf("%d.%02d", h/100, h%100)
		}
		e := r.next(400)
		w := r.next(13)
		hours = append(hours, fmt.Sprintf("%d,%d,%s", e, w, text))
	}
	return strings.Join(emps, "\n"), strings.Join(hours, "\n")
}

func readCSV(text string) [][]string {
	rows, err := csv.NewReader(strings.NewReader(text)).ReadAll()
	if err != nil {
		panic(err)
	}
	return rows
}

func groupBy(xs []Line, key func(Line) string) map[string][]Line {
	out := map[string][]Line{}
	for _, x := range xs {
		k := key(x)
		out[k] = append(out[k], x)
	}
	return out
}

func sortedKeys(m map[string][]Line) []string {
	var ks []string
	for k := range m {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	return ks
}

func main() {
	empText, hourText := generate()
	var emps []Employee
	for i, row := range readCSV(empText) {
		if i == 0 {
			continue
		}
		rate, _ := strconv.Atoi(row[4])
		var pay Pay
		switch row[3] {
		case "hourly":
			pay = Hourly{rate}
		case "salaried":
			pay = Salaried{rate}
		default:
			pay = Contractor{rate, 1500000}
		}
		b, err := strconv.Atoi(row[5])
		emps = append(emps, Employee{i - 1, row[1], row[2], pay, b, err == nil})
	}
	weeks := make([][]int, len(emps))
	for i := range weeks {
		weeks[i] = make([]int, 13)
	}
	for i, row := range readCSV(hourText) {
		if i == 0 {
			continue
		}
		e, _ := strconv.Atoi(row[0])
		w, _ := strconv.Atoi(row[1])
		weeks[e][w] += hundredths(row[2])
	}
	var lines []Line
	for _, e := range emps {
		g := e.pay.gross(weeks[e.id])
		lines = append(lines, Line{e.dept, e.pay.kind(), g + e.bonus, tax(g + e.bonus), e.bonus})
	}
	var o strings.Builder
	o.WriteString("department        people          gross            tax            net\n")
	byDept := groupBy(lines, func(l Line) string { return l.dept })
	for _, d := range sortedKeys(byDept) {
		ls := byDept[d]
		g, t := 0, 0
		for _, l := range ls {
			g += l.gross
			t += l.tax
		}
		fmt.Fprintf(&o, "%-14s %9d %14s %14s %14s\n", d, len(ls), money(g), money(t), money(g-t))
	}
	byKind := groupBy(lines, func(l Line) string { return l.kind })
	for _, k := range sortedKeys(byKind) {
		ls := byKind[k]
		var top []int
		bon := 0
		for _, l := range ls {
			top = append(top, l.gross)
			bon += l.bonus
		}
		sort.Ints(top)
		fmt.Fprintf(&o, "%-9s %4d median %12s top %13s bonuses %12s\n", k, len(ls), money(top[len(top)/2]), money(top[len(top)-1]), money(bon))
	}
	best := append([]Employee(nil), emps...)
	sort.SliceStable(best, func(a, b int) bool {
		ga, gb := best[a].pay.gross(weeks[best[a].id]), best[b].pay.gross(weeks[best[b].id])
		if ga != gb {
			return ga > gb
		}
		return best[a].id < best[b].id
	})
	for _, e := range best[:3] {
		extra := ""
		if e.hasBonus {
			extra = " + bonus"
		}
		fmt.Fprintf(&o, "%s (%s, %s): %s%s\n", e.name, e.dept, e.pay.kind(), money(e.pay.gross(weeks[e.id])), extra)
	}
	all, tx := 0, 0
	for _, l := range lines {
		all += l.gross
		tx += l.tax
	}
	fmt.Fprintf(&o, "total %s, tax %s\n", money(all), money(tx))
	fmt.Print(o.String())
}

package main

import (
	"encoding/csv"
	"fmt"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
)

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func sizeArg(d int) int {
	if len(os.Args) < 2 {
		return d
	}
	if v, err := strconv.Atoi(os.Args[1]); err == nil {
		return v
	}
	return d
}

func word(rng *Rng) string {
	syll := []string{"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "ze", "qu"}
	w := ""
	for i, k := 0, 2+rng.next(3); i < k; i++ {
		w += syll[rng.next(len(syll))]
	}
	return w
}

func itemName(rng *Rng) string {
	r := rng.next(20)
	if r == 0 {
		a := word(rng)
		return a + ", " + word(rng)
	}
	if r == 1 {
		a := word(rng)
		return "\"" + a + "\" " + word(rng)
	}
	a := word(rng)
	return a + " " + word(rng)
}

func price(rng *Rng) string {
	cents := 100 + rng.next(99900)
	return fmt.Sprintf("%d.%02d", cents/100, cents%100)
}

func keyed(rows [][]string, key []string) map[string]map[string]string {
	header := rows[0]
	out := map[string]map[string]string{}
	for _, r := range rows[1:] {
		m := map[string]string{}
		for i, name := range header {
			m[name] = r[i]
		}
		var parts []string
		for _, k := range key {
			parts = append(parts, m[k])
		}
		out[strings.Join(parts, "/")] = m
	}
	return out
}

func writeCSV(path string, rows [][]string) {
	f, err := os.Create(path)
	if err != nil {
		panic(err)
	}
	w := csv.NewWriter(f)
	w.UseCRLF = true
	w.WriteAll(rows)
	f.Close()
}

func readCSV(path string) [][]string {
	f, err := os.Open(path)
	if err != nil {
		panic(err)
	}
	defer f.Close()
	rows, err := csv.NewReader(f).ReadAll()
	if err != nil {
		panic(err)
	}
	return rows
}

func main() {
	n := sizeArg(60000)
	regions := []string{"north", "south", "east", "west", "centre", "islands"}
	rng := &Rng{2718}
	old := [][]string{{"region", "id", "name", "qty", "price"}}
	for i := 0; i < n; i++ {
		reg := regions[rng.next(len(regions))]
		name := itemName(rng)
		qty := strconv.Itoa(rng.next(500))
		old = append(old, []string{reg, strconv.Itoa(1000 + i), name, qty, price(rng)})
	}
	var later [][]string
	for _, r := range old[1:] {
		k := rng.next(100)
		if k < 3 {
			continue
		}
		row := append([]string(nil), r...)
		if k < 6 {
			row[3] = strconv.Itoa(rng.next(500))
		} else if k < 8 {
			row[4] = price(rng)
		} else if k == 8 {
			row[2] = itemName(rng)
			row[3] = strconv.Itoa(rng.next(500))
		}
		later = append(later, []string{row[1], row[2], row[0], row[4], row[3]})
	}
	for i := 0; i < n/50; i++ {
		name := itemName(rng)
		reg := regions[rng.next(len(regions))]
		p := price(rng)
		later = append(later, []string{strconv.Itoa(1000 + n + i), name, reg, p, strconv.Itoa(rng.next(500))})
	}
	for i := range later {
		j := i + rng.next(len(later)-i)
		later[i], later[j] = later[j], later[i]
	}
	later = append([][]string{{"id", "name", "region", "price", "qty"}}, later...)
	dir, err := os.MkdirTemp("", "csvdiff")
	if err != nil {
		panic(err)
	}
	writeCSV(filepath.Join(dir, "old.csv"), old)
	writeCSV(filepath.Join(dir, "new.csv"), later)
	key := []string{"region", "id"}
	a := keyed(readCSV(filepath.Join(dir, "old.csv")), key)
	b := keyed(readCSV(filepath.Join(dir, "new.csv")), key)
	os.RemoveAll(dir)
	columns := []string{"name", "qty", "price"}
	var lines []string
	perColumn := map[string]int{}
	removed, added, changed := 0, 0, 0
	for k, ra := range a {
		rb, ok := b[k]
		if !ok {
			lines = append(lines, k+" - "+ra["name"])
			removed++
			continue
		}
		var parts []string
		for _, c := range columns {
			if ra[c] != rb[c] {
				parts = append(parts, c+": "+ra[c]+" -> "+rb[c])
				perColumn[c]++
			}
		}
		if len(parts) > 0 {
			lines = append(lines, k+" ~ "+strings.Join(parts, "; "))
			changed++
		}
	}
	for k, rb := range b {
		if _, ok := a[k]; !ok {
			lines = append(lines, k+" + "+rb["name"])
			added++
		}
	}
	sort.Strings(lines)
	fmt.Printf("%d rows before, %d after: %d removed, %d added, %d changed\n", len(a), len(b), removed, added, changed)
	fmt.Printf("changed columns: name %d, qty %d, price %d\n", perColumn["name"], perColumn["qty"], perColumn["price"])
	for i := 0; i < 8 && i < len(lines); i++ {
		fmt.Printf("  %s\n", lines[i])
	}
	sum := 0
	for _, l := range lines {
		for _, c := range []byte(l) {
			sum = (sum*131 + int(c)) % 1000000007
		}
	}
	fmt.Printf("%d lines, checksum %d\n", len(lines), sum)
}

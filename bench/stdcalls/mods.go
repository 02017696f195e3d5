package main

import (
	"bufio"
	"encoding/csv"
	"fmt"
	"math"
	"os"
	"path/filepath"
	"strconv"
	"strings"
	"time"
)

// zyl's path.ext and path.stem: from the last dot of the last component.
func ext(p string) string { return filepath.Ext(p) }
func stem(p string) string {
	b := filepath.Base(p)
	return strings.TrimSuffix(b, filepath.Ext(b))
}

func part(name string, n int, dir string) int {
	total := 0
	switch name {
	case "date":
		for i := 0; i < n; i++ {
			d := time.Unix(int64(i%40000)*86400, 0).UTC()
			t := d.Format("2006-01-02")
			total += len(t) + (int(d.Weekday())+6)%7 + 1
			back, err := time.Parse("2006-01-02", t)
			if err != nil {
				continue
			}
			total += back.Day()
		}
	case "path":
		for i := 0; i < n; i++ {
			p := filepath.Join("/srv/data/u"+strconv.Itoa(i%97), "file"+strconv.Itoa(i)+".tar.gz")
			total += len(filepath.Base(p)) + len(filepath.Dir(p))
			total += len(ext(p)) + len(stem(p))
		}
	case "fs":
		f, err := os.Open(filepath.Join(dir, "lines.txt"))
		if err != nil {
			return -1
		}
		sc := bufio.NewScanner(f)
		for sc.Scan() {
			line := sc.Text()
			total += len(line)
			if strings.HasPrefix(line, "row 1") {
				total++
			}
		}
		f.Close()
	case "csv":
		f, err := os.Open(filepath.Join(dir, "rows.csv"))
		if err != nil {
			return -1
		}
		rows, err := csv.NewReader(bufio.NewReader(f)).ReadAll()
		f.Close()
		if err != nil {
			return -1
		}
		for _, r := range rows {
			total += len(r) + len(r[1])
			v, _ := strconv.Atoi(r[2])
			total += v
		}
	case "math":
		acc := 0.0
		for i := 1; i < n*10; i++ {
			x := float64(i) * 0.001
			acc += math.Sqrt(x) + math.Sin(x) + math.Log(x) + math.Pow(x, 0.5) + math.Floor(x) + math.Round(x*3.7)
		}
		total += int(acc * 1000.0)
	}
	return total
}

func main() {
	which, dir, n, reps := "all", ".", 200000, 3
	if len(os.Args) > 1 {
		which = os.Args[1]
	}
	if len(os.Args) > 2 {
		dir = os.Args[2]
	}
	if len(os.Args) > 3 {
		n, _ = strconv.Atoi(os.Args[3])
	}
	if len(os.Args) > 4 {
		reps, _ = strconv.Atoi(os.Args[4])
	}
	if which == "all" || which == "fs" || which == "csv" {
		ls := []string{}
		cs := []string{}
		for i := 0; i < n; i++ {
			ls = append(ls, fmt.Sprintf("row %d: some words on the line, %d", i, i*7%1000))
			cs = append(cs, fmt.Sprintf("%d,name %d,%d,\"a, quoted\",tail", i, i%101, i*13%1000))
		}
		os.WriteFile(filepath.Join(dir, "lines.txt"), []byte(strings.Join(ls, "\n")), 0o644)
		os.WriteFile(filepath.Join(dir, "rows.csv"), []byte(strings.Join(cs, "\r\n")), 0o644)
	}
	for _, name := range []string{"date", "path", "fs", "csv", "math"} {
		if which == "all" || which == name {
			t := 0
			for k := 0; k < reps; k++ {
				t += part(name, n, dir)
			}
			fmt.Printf("%s %d\n", name, t)
		}
	}
}

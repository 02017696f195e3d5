package main

import (
	"encoding/csv"
	"fmt"
	"regexp"
	"sort"
	"strconv"
	"strings"
	"time"
)

type BadRow struct {
	line   int
	reason string
}

type Shift struct {
	name    string
	day     time.Time
	minutes int
	project string
}

func quote(f string) string {
	if strings.ContainsAny(f, ",\"\n\r") {
		return "\"" + strings.ReplaceAll(f, "\"", "\"\"") + "\""
	}
	return f
}

func generate(n int) string {
	names := []string{"ada", "bo", "cy", "dee", "eli", "fay", "gus", "hal", "ivy", "jo", "kit", "lu"}
	projects := []string{"apollo", "borealis", "cygnus", "draco"}
	notes := []string{"", "standup, then review", "said \"done\"", "on call", ""}
	rows := []string{"name,date,in,out,project,note"}
	start := time.Date(2025, 11, 24, 0, 0, 0, 0, time.UTC)
	seed := 2718281
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		r := seed / 65536
		day := start.AddDate(0, 0, r%150)
		h := 6 + r/150%6
		m := r / 7 % 60
		l := 180 + r/11%420
		tIn := fmt.Sprintf("%02d:%02d", h, m)
		tOut := fmt.Sprintf("%02d:%02d", (h*60+m+l)/60%24, (m+l)%60)
		dayText := day.Format("2006-01-02")
		kind := r / 13 % 97
		switch kind {
		case 0:
			tIn = fmt.Sprintf("%d:%d", h, m)
		case 1:
			tOut = tIn
		case 2:
			dayText = "2026-02-30"
		case 3:
			tOut = "24:10"
		}
		fields := []string{names[r/3%len(names)], dayText, tIn, tOut, projects[r/5%len(projects)], notes[r/17%len(notes)]}
		if kind == 4 {
			fields = fields[:4]
		}
		for j := range fields {
			fields[j] = quote(fields[j])
		}
		rows = append(rows, strings.Join(fields, ","))
	}
	return strings.Join(rows, "\n")
}

func minutesOf(re *regexp.Regexp, text string, line int) (int, *BadRow) {
	g := re.FindStringSubmatch(text)
	if g == nil {
		return 0, &BadRow{line, "bad time"}
	}
	h, _ := strconv.Atoi(g[1])
	m, _ := strconv.Atoi(g[2])
	return h*60 + m, nil
}

func readShift(re *regexp.Regexp, row []string, line int) (Shift, *BadRow) {
	if len(row) < 5 {
		return Shift{}, &BadRow{line, "missing fields"}
	}
	day, err := time.Parse("2006-01-02", row[1])
	if err != nil {
		return Shift{}, &BadRow{line, "bad date"}
	}
	tIn, e := minutesOf(re, row[2], line)
	if e != nil {
		return Shift{}, e
	}
	tOut, e := minutesOf(re, row[3], line)
	if e != nil {
		return Shift{}, e
	}
	if tOut <= tIn {
		return Shift{}, &BadRow{line, "ends before it starts"}
	}
	return Shift{row[0], day, tOut - tIn, row[4]}, nil
}

func isoWeek(d time.Time) string {
	y, w := d.ISOWeek()
	return fmt.Sprintf("%d-W%02d", y, w)
}

func hm(m int) string { return fmt.Sprintf("%d:%02d", m/60, m%60) }

func weekday(d time.Time) int {
	w := int(d.Weekday())
	if w == 0 {
		return 7
	}
	return w
}

func main() {
	text := generate(90000)
	rd := csv.NewReader(strings.NewReader(text))
	rd.FieldsPerRecord = -1
	rows, err := rd.ReadAll()
	if err != nil {
		fmt.Println("csv:", err)
		return
	}
	re := regexp.MustCompile(`^([01]\d|2[0-3]):([0-5]\d)$`)
	errs := map[string]int{}
	var firstErrors []*BadRow
	weeks := map[string]int{}
	projects := map[string]int{}
	weekdays := make([]int, 8)
	shifts, commas := 0, 0
	for i, row := range rows {
		if i == 0 {
			continue
		}
		if len(row) > 5 && strings.Contains(row[5], ",") {
			commas++
		}
		s, e := readShift(re, row, i+1)
		if e != nil {
			errs[e.reason]++
			if len(firstErrors) < 4 {
				firstErrors = append(firstErrors, e)
			}
			continue
		}
		shifts++
		key := s.name + " " + isoWeek(s.day)
		weeks[key] += s.minutes
		projects[s.project] += s.minutes
		weekdays[weekday(s.day)] += s.minutes
	}
	fmt.Printf("%d rows, %d shifts, %d notes with commas\n", len(rows)-1, shifts, commas)
	var reasons []string
	for r := range errs {
		reasons = append(reasons, r)
	}
	sort.Strings(reasons)
	for _, r := range reasons {
		fmt.Printf("refused, %s: %d\n", r, errs[r])
	}
	for _, e := range firstErrors {
		fmt.Printf("  line %d: %s\n", e.line, e.reason)
	}
	overtime := map[string]int{}
	var keys []string
	for k, total := range weeks {
		keys = append(keys, k)
		if total > 2400 {
			overtime[strings.Split(k, " ")[0]] += total - 2400
		}
	}
	sort.Slice(keys, func(i, j int) bool {
		if weeks[keys[i]] != weeks[keys[j]] {
			return weeks[keys[i]] > weeks[keys[j]]
		}
		return keys[i] < keys[j]
	})
	for _, k := range keys[:5] {
		fmt.Printf("%s: %s\n", k, hm(weeks[k]))
	}
	var names []string
	for n := range overtime {
		names = append(names, n)
	}
	sort.Strings(names)
	for _, n := range names {
		fmt.Printf("overtime %s: %s\n", n, hm(overtime[n]))
	}
	var ps []string
	for p := range projects {
		ps = append(ps, p)
	}
	sort.SliceStable(ps, func(i, j int) bool { return projects[ps[i]] > projects[ps[j]] })
	for _, p := range ps {
		fmt.Printf("%s: %s\n", p, hm(projects[p]))
	}
	days := []string{"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}
	var parts []string
	for d := 1; d <= 7; d++ {
		parts = append(parts, fmt.Sprintf("%s %d", days[d], weekdays[d]/60))
	}
	fmt.Println(strings.Join(parts, ", "))
}

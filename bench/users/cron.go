package main

import (
	"bufio"
	"fmt"
	"os"
	"strconv"
	"strings"
	"time"
)

type CronError struct {
	field int
	why   string
}

type Rule struct {
	text                  string
	minutes, hours        []int
	days                  []bool
	lastDay               bool
	months, weekdays      []bool
	anyDay, anyWeekday    bool
}

var FIELDS = []string{"minute", "hour", "day of month", "month", "day of week"}
var LOWS = []int{0, 0, 1, 1, 0}
var HIGHS = []int{59, 23, 31, 12, 7}
var NAMES = map[string]int{"jan": 1, "feb": 2, "mar": 3, "apr": 4, "may": 5, "jun": 6, "jul": 7, "aug": 8, "sep": 9, "oct": 10, "nov": 11, "dec": 12, "sun": 0, "mon": 1, "tue": 2, "wed": 3, "thu": 4, "fri": 5, "sat": 6}

func value(text string, f int) (int, *CronError) {
	if f >= 3 {
		if n, ok := NAMES[strings.ToLower(text)]; ok {
			return n, nil
		}
	}
	n, err := strconv.Atoi(text)
	if err != nil {
		return 0, &CronError{f, "`" + text + "` is not a number"}
	}
	if n < LOWS[f] || n > HIGHS[f] {
		return 0, &CronError{f, fmt.Sprintf("%d is out of %d-%d", n, LOWS[f], HIGHS[f])}
	}
	return n, nil
}

func fieldMask(text string, f int) ([]bool, *CronError) {
	mask := make([]bool, HIGHS[f]+1)
	if text == "" {
		return nil, &CronError{f, "empty field"}
	}
	for _, part := range strings.Split(text, ",") {
		step := 1
		span := part
		stepped := false
		if slash := strings.Index(part, "/"); slash >= 0 {
			s, err := strconv.Atoi(part[slash+1:])
			if err != nil {
				return nil, &CronError{f, "bad step in `" + part + "`"}
			}
			step = s
			if step < 1 {
				return nil, &CronError{f, fmt.Sprintf("step %d must be at least 1", step)}
			}
			span = part[:slash]
			stepped = true
		}
		a, b := LOWS[f], HIGHS[f]
		if span != "*" {
			var e *CronError
			if dash := strings.Index(span, "-"); dash >= 0 {
				if a, e = value(span[:dash], f); e != nil {
					return nil, e
				}
				if b, e = value(span[dash+1:], f); e != nil {
					return nil, e
				}
				if a > b {
					return nil, &CronError{f, fmt.Sprintf("range %d-%d runs backwards", a, b)}
				}
			} else {
				if a, e = value(span, f); e != nil {
					return nil, e
				}
				if stepped {
					b = HIGHS[f]
				} else {
					b = a
				}
			}
		}
		for v := a; v <= b; v += step {
			mask[v] = true
		}
	}
	return mask, nil
}

func parseRule(text string) (*Rule, *CronError) {
	fs := strings.Fields(text)
	if len(fs) != 5 {
		return nil, &CronError{-1, fmt.Sprintf("%d fields, expected 5", len(fs))}
	}
	minutes, e := fieldMask(fs[0], 0)
	if e != nil {
		return nil, e
	}
	hours, e := fieldMask(fs[1], 1)
	if e != nil {
		return nil, e
	}
	lastDay := strings.ToUpper(fs[2]) == "L"
	days := make([]bool, 32)
	if !lastDay {
		if days, e = fieldMask(fs[2], 2); e != nil {
			return nil, e
		}
	}
	months, e := fieldMask(fs[3], 3)
	if e != nil {
		return nil, e
	}
	weekdays, e := fieldMask(fs[4], 4)
	if e != nil {
		return nil, e
	}
	if weekdays[7] {
		weekdays[0] = true
	}
	r := &Rule{text: text, days: days, lastDay: lastDay, months: months, weekdays: weekdays[0:7], anyDay: fs[2] == "*", anyWeekday: fs[4] == "*"}
	for m := 0; m < 60; m++ {
		if minutes[m] {
			r.minutes = append(r.minutes, m)
		}
	}
	for h := 0; h < 24; h++ {
		if hours[h] {
			r.hours = append(r.hours, h)
		}
	}
	return r, nil
}

func daysIn(y int, m time.Month) int {
	return time.Date(y, m+1, 0, 0, 0, 0, 0, time.UTC).Day()
}

func (r *Rule) onDay(d time.Time) bool {
	if !r.months[d.Month()] {
		return false
	}
	var dom bool
	if r.lastDay {
		dom = d.Day() == daysIn(d.Year(), d.Month())
	} else {
		dom = r.days[d.Day()]
	}
	dow := r.weekdays[int(d.Weekday())]
	if r.anyDay && r.anyWeekday {
		return true
	}
	if r.anyDay {
		return dow
	}
	if r.anyWeekday {
		return dom
	}
	return dom || dow
}

func stamp(d time.Time, minute int) string {
	return fmt.Sprintf("%s %02d:%02d", d.Format("2006-01-02"), minute/60, minute%60)
}

func (r *Rule) nextAfter(start time.Time, minute int) (string, bool) {
	d := start
	from := minute
	for i := 0; i < 366*8; i++ {
		if r.onDay(d) {
			for _, h := range r.hours {
				if (h+1)*60 <= from {
					continue
				}
				for _, m := range r.minutes {
					if h*60+m >= from {
						return stamp(d, h*60+m), true
					}
				}
			}
		}
		d = d.AddDate(0, 0, 1)
		from = 0
	}
	return "", false
}

var seed = 5

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func isoWeekday(d time.Time) int {
	w := int(d.Weekday())
	if w == 0 {
		return 7
	}
	return w
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	texts := []string{
		"*/15 9-17 * * mon-fri",
		"0 0 1 * *",
		"30 4 L * *",
		"0 12 13 * 5",
		"5,35 */6 * jan,jul *",
		"0 8-10/2 1-7 * 1",
		"45 23 29 2 *",
		"0 0 * * 0",
		"10 3 */10 mar-oct sat,sun",
		"0 9 15 4 *",
		"59 23 31 12 7",
		"61 * * * *",
		"* * * *",
		"0 0 30-20 * *",
		"0 0 * foo *",
		"*/0 * * * *",
	}
	var rules []*Rule
	for i, t := range texts {
		r, e := parseRule(t)
		if e != nil {
			where := ""
			if e.field >= 0 {
				where = fmt.Sprintf(" field %d (%s):", e.field+1, FIELDS[e.field])
			}
			fmt.Fprintf(w, "rule %d:%s %s\n", i, where, e.why)
			continue
		}
		rules = append(rules, r)
	}
	first := time.Date(1995, 1, 1, 0, 0, 0, 0, time.UTC)
	end := time.Date(2035, 1, 1, 0, 0, 0, 0, time.UTC)
	counts := make([]int, len(rules))
	firsts := make([][]string, len(rules))
	lasts := make([]string, len(rules))
	byWeekday := make([]int, 7)
	for d := first; d.Before(end); d = d.AddDate(0, 0, 1) {
		for i, r := range rules {
			if r.onDay(d) {
				n := len(r.hours) * len(r.minutes)
				counts[i] += n
				byWeekday[isoWeekday(d)-1] += n
				if len(firsts[i]) < 3 {
					firsts[i] = append(firsts[i], stamp(d, r.hours[0]*60+r.minutes[0]))
				}
				lasts[i] = stamp(d, r.hours[len(r.hours)-1]*60+r.minutes[len(r.minutes)-1])
			}
		}
	}
	span := int(end.Sub(first).Hours() / 24)
	fmt.Fprintf(w, "%d days from %s to %s\n", span, first.Format("2006-01-02"), end.Format("2006-01-02"))
	for i, r := range rules {
		fmt.Fprintf(w, "%-24s %8d  %s .. %s\n", r.text, counts[i], strings.Join(firsts[i], ", "), lasts[i])
	}
	bw := make([]string, 7)
	for i, n := range byWeekday {
		bw[i] = strconv.Itoa(n)
	}
	fmt.Fprintf(w, "by weekday: [%s]\n", strings.Join(bw, ", "))
	sum, shown := 0, 0
	for q := 0; q < 150000; q++ {
		at := first.AddDate(0, 0, next()%span)
		minute := next() % 1440
		r := rules[q%len(rules)]
		found, ok := r.nextAfter(at, minute)
		if !ok {
			found = "never"
		}
		sum = (sum*131 + len(found) + int(found[len(found)-1])) % 1000000007
		if shown < 6 {
			fmt.Fprintf(w, "after %s: %s -> %s\n", stamp(at, minute), r.text, found)
			shown++
		}
	}
	fmt.Fprintf(w, "checksum %d\n", sum)
}

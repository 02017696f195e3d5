package main

import (
	"fmt"
	"sort"
	"strconv"
	"strings"
)

type RuleError struct {
	kind        int
	part, value string
}

func (e *RuleError) text() string {
	switch e.kind {
	case 0:
		return fmt.Sprintf("unknown part `%s`", e.part)
	case 1:
		return fmt.Sprintf("`%s` is no value for %s", e.value, e.part)
	}
	return e.part + " is missing"
}
func unknown(n string) *RuleError     { return &RuleError{0, n, ""} }
func badValue(p, v string) *RuleError { return &RuleError{1, p, v} }
func missing(p string) *RuleError     { return &RuleError{2, p, ""} }

const (
	Daily = iota
	Weekly
	Monthly
	Yearly
)

type DaySpec struct{ nth, weekday int }

type Rule struct {
	start, freq, interval int
	count, until          *int
	byDay                 []DaySpec
	byMonth, byMonthDay   []int
	bySetPos              []int
	except                map[int]bool
}

func daysFromCivil(y0, m, d int) int {
	y := y0
	if m <= 2 {
		y--
	}
	var era int
	if y >= 0 {
		era = y / 400
	} else {
		era = (y - 399) / 400
	}
	yoe := y - era*400
	mp := m + 9
	if m > 2 {
		mp = m - 3
	}
	doy := (153*mp+2)/5 + d - 1
	doe := yoe*365 + yoe/4 - yoe/100 + doy
	return era*146097 + doe - 719468
}

func civilFromDays(z0 int) (int, int, int) {
	z := z0 + 719468
	var era int
	if z >= 0 {
		era = z / 146097
	} else {
		era = (z - 146096) / 146097
	}
	doe := z - era*146097
	yoe := (doe - doe/1460 + doe/36524 - doe/146096) / 365
	doy := doe - (365*yoe + yoe/4 - yoe/100)
	mp := (5*doy + 2) / 153
	d := doy - (153*mp+2)/5 + 1
	m := mp - 9
	if mp < 10 {
		m = mp + 3
	}
	y := yoe + era*400
	if m <= 2 {
		y++
	}
	return y, m, d
}

func weekday(z int) int { return ((z % 7) + 10) % 7 }
func monthLen(y, m int) int {
	if m == 12 {
		return 31
	}
	return daysFromCivil(y, m+1, 1) - daysFromCivil(y, m, 1)
}

var WEEKDAYS = []string{"MO", "TU", "WE", "TH", "FR", "SA", "SU"}

func iso(z int) string {
	y, m, d := civilFromDays(z)
	return fmt.Sprintf("%d-%02d-%02d", y, m, d)
}

func parseDate(part, t string) (int, *RuleError) {
	if len(t) != 8 {
		return 0, badValue(part, t)
	}
	n, err := strconv.Atoi(t)
	if err != nil {
		return 0, badValue(part, t)
	}
	y, m, d := n/10000, n/100%100, n%100
	if m < 1 || m > 12 || d < 1 || d > monthLen(y, m) {
		return 0, badValue(part, t)
	}
	return daysFromCivil(y, m, d), nil
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func parseInts(part, t string, lo, hi int) ([]int, *RuleError) {
	var out []int
	for _, w := range strings.Split(t, ",") {
		n, err := strconv.Atoi(w)
		if err != nil || n == 0 || abs(n) < lo || abs(n) > hi {
			return nil, badValue(part, w)
		}
		out = append(out, n)
	}
	return out, nil
}

func indexOf(xs []string, s string) int {
	for i, x := range xs {
		if x == s {
			return i
		}
	}
	return -1
}

func parseDay(t string) (DaySpec, *RuleError) {
	if len(t) < 2 {
		return DaySpec{}, badValue("BYDAY", t)
	}
	wd := indexOf(WEEKDAYS, t[len(t)-2:])
	if wd < 0 {
		return DaySpec{}, badValue("BYDAY", t)
	}
	head := t[:len(t)-2]
	nth := 0
	if head != "" {
		n, err := strconv.Atoi(head)
		if err != nil {
			return DaySpec{}, badValue("BYDAY", t)
		}
		nth = n
	}
	if abs(nth) > 53 {
		return DaySpec{}, badValue("BYDAY", t)
	}
	return DaySpec{nth, wd}, nil
}

func parseRule(text string) (*Rule, *RuleError) {
	rule := &Rule{interval: 1, except: map[int]bool{}}
	hasStart, hasFreq := false, false
	var err *RuleError
	for _, section := range strings.Fields(text) {
		name, value, ok := strings.Cut(section, ":")
		if !ok {
			return nil, unknown(section)
		}
		switch name {
		case "DTSTART":
			if rule.start, err = parseDate(name, value); err != nil {
				return nil, err
			}
			hasStart = true
		case "EXDATE":
			for _, d := range strings.Split(value, ",") {
				z, err := parseDate(name, d)
				if err != nil {
					return nil, err
				}
				rule.except[z] = true
			}
		case "RRULE":
			for _, kv := range strings.Split(value, ";") {
				key, v, ok := strings.Cut(kv, "=")
				if !ok {
					return nil, badValue("RRULE", kv)
				}
				switch key {
				case "FREQ":
					switch v {
					case "DAILY":
						rule.freq = Daily
					case "WEEKLY":
						rule.freq = Weekly
					case "MONTHLY":
						rule.freq = Monthly
					case "YEARLY":
						rule.freq = Yearly
					default:
						return nil, badValue(key, v)
					}
					hasFreq = true
				case "INTERVAL", "COUNT":
					hi := 1000
					if key == "COUNT" {
						hi = 100000
					}
					ns, err := parseInts(key, v, 1, hi)
					if err != nil {
						return nil, err
					}
					if key == "COUNT" {
						rule.count = &ns[0]
					} else {
						rule.interval = ns[0]
					}
				case "UNTIL":
					z, err := parseDate(key, v)
					if err != nil {
						return nil, err
					}
					rule.until = &z
				case "BYDAY":
					rule.byDay = nil
					for _, d := range strings.Split(v, ",") {
						s, err := parseDay(d)
						if err != nil {
							return nil, err
						}
						rule.byDay = append(rule.byDay, s)
					}
				case "BYMONTH":
					if rule.byMonth, err = parseInts(key, v, 1, 12); err != nil {
						return nil, err
					}
				case "BYMONTHDAY":
					if rule.byMonthDay, err = parseInts(key, v, 1, 31); err != nil {
						return nil, err
					}
				case "BYSETPOS":
					if rule.bySetPos, err = parseInts(key, v, 1, 366); err != nil {
						return nil, err
					}
				default:
					return nil, unknown(key)
				}
			}
		default:
			return nil, unknown(name)
		}
	}
	if !hasStart {
		return nil, missing("DTSTART")
	}
	if !hasFreq {
		return nil, missing("FREQ")
	}
	return rule, nil
}

func contains(xs []int, x int) bool {
	for _, y := range xs {
		if y == x {
			return true
		}
	}
	return false
}

func (r *Rule) monthDays(y, m, defaultDay int) []int {
	first := daysFromCivil(y, m, 1)
	n := monthLen(y, m)
	var fromMd, fromWd []int
	for _, md := range r.byMonthDay {
		d := md
		if md < 0 {
			d = n + md + 1
		}
		if d >= 1 && d <= n {
			fromMd = append(fromMd, first+d-1)
		}
	}
	for _, spec := range r.byDay {
		var all []int
		for i := 0; i < n; i++ {
			if weekday(first+i) == spec.weekday {
				all = append(all, first+i)
			}
		}
		switch {
		case spec.nth == 0:
			fromWd = append(fromWd, all...)
		case spec.nth > 0 && spec.nth <= len(all):
			fromWd = append(fromWd, all[spec.nth-1])
		case spec.nth < 0 && -spec.nth <= len(all):
			fromWd = append(fromWd, all[len(all)+spec.nth])
		}
	}
	if len(r.byMonthDay) > 0 && len(r.byDay) > 0 {
		var out []int
		for _, d := range fromMd {
			if contains(fromWd, d) {
				out = append(out, d)
			}
		}
		return out
	}
	if len(r.byMonthDay) > 0 {
		return fromMd
	}
	if len(r.byDay) > 0 {
		return fromWd
	}
	if defaultDay <= n {
		return []int{first + defaultDay - 1}
	}
	return nil
}

func (r *Rule) candidates(period int) []int {
	sy, sm, sd := civilFromDays(r.start)
	var days []int
	switch r.freq {
	case Daily:
		d := r.start + period*r.interval
		_, m, md := civilFromDays(d)
		wd := weekday(d)
		anyWd := len(r.byDay) == 0
		for _, s := range r.byDay {
			if s.weekday == wd {
				anyWd = true
			}
		}
		if (len(r.byMonth) == 0 || contains(r.byMonth, m)) && (len(r.byMonthDay) == 0 || contains(r.byMonthDay, md)) && anyWd {
			days = append(days, d)
		}
	case Weekly:
		monday := r.start - weekday(r.start) + 7*period*r.interval
		var wds []int
		if len(r.byDay) == 0 {
			wds = []int{weekday(r.start)}
		} else {
			for _, s := range r.byDay {
				wds = append(wds, s.weekday)
			}
		}
		for i := 0; i < 7; i++ {
			if contains(wds, i) {
				d := monday + i
				_, m, _ := civilFromDays(d)
				if len(r.byMonth) == 0 || contains(r.byMonth, m) {
					days = append(days, d)
				}
			}
		}
	case Monthly:
		idx := sm - 1 + period*r.interval
		y := sy + idx/12
		m := idx%12 + 1
		if len(r.byMonth) == 0 || contains(r.byMonth, m) {
			days = r.monthDays(y, m, sd)
		}
	case Yearly:
		y := sy + period*r.interval
		var months []int
		if len(r.byMonth) > 0 {
			months = append(months, r.byMonth...)
			sort.Ints(months)
		} else {
			months = []int{sm}
		}
		for _, m := range months {
			days = append(days, r.monthDays(y, m, sd)...)
		}
	}
	sort.Ints(days)
	if len(r.bySetPos) == 0 {
		return days
	}
	var picked []int
	for _, p := range r.bySetPos {
		i := len(days) + p
		if p > 0 {
			i = p - 1
		}
		if i >= 0 && i < len(days) && !contains(picked, days[i]) {
			picked = append(picked, days[i])
		}
	}
	sort.Ints(picked)
	return picked
}

func (r *Rule) expand(windowEnd int) []int {
	var out []int
	taken := 0
	limit := 1000000
	if r.count != nil {
		limit = *r.count
	}
	last := windowEnd
	if r.until != nil && *r.until < last {
		last = *r.until
	}
	period := 0
	for taken < limit {
		days := r.candidates(period)
		period++
		if len(days) > 0 && days[0] > last {
			break
		}
		if period > 5000 {
			break
		}
		for _, d := range days {
			if d < r.start || d > last || taken >= limit {
				continue
			}
			taken++
			if !r.except[d] {
				out = append(out, d)
			}
		}
	}
	return out
}

type Rng struct{ s int }

func (r *Rng) next(n int) int {
	r.s = (r.s*1103515245 + 12345) % 2147483648
	return (r.s / 16) % n
}

func stamp(z int) string { return strings.ReplaceAll(iso(z), "-", "") }

func randomRule(rng *Rng, base int) string {
	start := base + rng.next(700)
	wd := WEEKDAYS[rng.next(7)]
	var body string
	switch rng.next(9) {
	case 0:
		a := 1 + rng.next(4)
		body = fmt.Sprintf("FREQ=DAILY;INTERVAL=%d;COUNT=%d", a, 10+rng.next(200))
	case 1:
		body = "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;UNTIL=" + stamp(start+100+rng.next(900))
	case 2:
		a := 1 + rng.next(3)
		body = fmt.Sprintf("FREQ=WEEKLY;INTERVAL=%d;BYDAY=%s,%s", a, wd, WEEKDAYS[rng.next(7)])
	case 3:
		a := 1 + rng.next(4)
		body = fmt.Sprintf("FREQ=MONTHLY;BYDAY=%d%s;COUNT=%d", a, wd, 6+rng.next(40))
	case 4:
		body = "FREQ=MONTHLY;BYDAY=-1" + wd
	case 5:
		a := 1 + rng.next(28)
		b := 1 + rng.next(3)
		body = fmt.Sprintf("FREQ=MONTHLY;BYMONTHDAY=%d,-%d;INTERVAL=%d", a, b, 1+rng.next(2))
	case 6:
		body = "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"
	case 7:
		a := 1 + rng.next(12)
		b := 1 + rng.next(12)
		body = fmt.Sprintf("FREQ=YEARLY;BYMONTH=%d,%d;BYMONTHDAY=%d", a, b, 1+rng.next(28))
	default:
		a := 1 + rng.next(3)
		b := 1 + rng.next(12)
		body = fmt.Sprintf("FREQ=YEARLY;BYDAY=%d%s;BYMONTH=%d;COUNT=%d", a, wd, b, 2+rng.next(6))
	}
	text := fmt.Sprintf("DTSTART:%s RRULE:%s", stamp(start), body)
	if rng.next(3) == 0 {
		a := stamp(start + rng.next(60))
		text = fmt.Sprintf("%s EXDATE:%s,%s", text, a, stamp(start+rng.next(400)))
	}
	return text
}

func main() {
	base := daysFromCivil(2027, 1, 1)
	windowEnd := daysFromCivil(2031, 12, 31)
	if iso(base) != "2027-01-01" || weekday(base) != 4 {
		panic("calendar")
	}
	for _, bad := range []string{"RRULE:FREQ=DAILY", "DTSTART:20270230 RRULE:FREQ=DAILY", "DTSTART:20270101 RRULE:FREQ=HOURLY", "DTSTART:20270101 RRULE:FREQ=WEEKLY;BYDAY=XX", "DTSTART:20270101 RRULE:FREQ=MONTHLY;BYSECOND=3", "DTSTART:20270101 RRULE:FREQ=MONTHLY;BYMONTHDAY=32", "DTSTART:20270101"} {
		if _, e := parseRule(bad); e != nil {
			fmt.Printf("refused `%s`: %s\n", bad, e.text())
		}
	}
	for _, sample := range []string{"DTSTART:20270104 RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=12 EXDATE:20270326", "DTSTART:20270101 RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=2", "DTSTART:20270115 RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1,-1;COUNT=6", "DTSTART:20270131 RRULE:FREQ=MONTHLY;COUNT=5"} {
		rule, e := parseRule(sample)
		if e != nil {
			fmt.Printf("%s: %s\n", sample, e.text())
			continue
		}
		days := rule.expand(daysFromCivil(2100, 12, 31))
		fmt.Println(sample)
		var ps []string
		for _, d := range days {
			ps = append(ps, iso(d)+" "+WEEKDAYS[weekday(d)])
		}
		fmt.Printf("  %s\n", strings.Join(ps, ", "))
	}
	rng := &Rng{31337}
	byWeekday := make([]int, 7)
	byMonth := make([]int, 12)
	total, check := 0, 0
	longestText, longest := "", 0
	for i := 0; i < 15000; i++ {
		text := randomRule(rng, base)
		rule, e := parseRule(text)
		if e != nil {
			fmt.Printf("generated rule refused: %s\n", e.text())
			continue
		}
		days := rule.expand(windowEnd)
		total += len(days)
		if len(days) > longest {
			longestText, longest = text, len(days)
		}
		for _, d := range days {
			byWeekday[weekday(d)]++
			_, m, _ := civilFromDays(d)
			byMonth[m-1]++
			check = (check*7 + d) % 1000000007
		}
	}
	fmt.Printf("%d occurrences, checksum %d\n", total, check)
	var ws []string
	for i, w := range WEEKDAYS {
		ws = append(ws, fmt.Sprintf("%s %d", w, byWeekday[i]))
	}
	fmt.Printf("by weekday %s\n", strings.Join(ws, ", "))
	ms := make([]string, 12)
	for i, n := range byMonth {
		ms[i] = fmt.Sprint(n)
	}
	fmt.Printf("by month [%s]\n", strings.Join(ms, ", "))
	fmt.Printf("most: %d from %s\n", longest, longestText)
}

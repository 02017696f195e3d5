package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

const (
	rDaily = iota
	rWeekly
	rMonthDay
	rNth
	rYearly
)

type Rule struct{ kind, a, b int }

type Event struct {
	id, owner     int
	title         string
	rule          Rule
	start, count  int
	until, minute int
	length        int
}

type Slot struct{ day, from, to, event int }

func daysFromCivil(y0, m, d int) int {
	y := y0
	if m <= 2 {
		y = y0 - 1
	}
	e := y
	if y < 0 {
		e = y - 399
	}
	era := e / 400
	yoe := y - era*400
	mp := m + 9
	if m > 2 {
		mp = m - 3
	}
	doy := (153*mp+2)/5 + d - 1
	doe := yoe*365 + yoe/4 - yoe/100 + doy
	return era*146097 + doe - 719468
}

func civil(z0 int) (int, int, int) {
	z := z0 + 719468
	e := z
	if z < 0 {
		e = z - 146096
	}
	era := e / 146097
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

func weekday(day int) int { return (day + 3) % 7 }

func monthLen(y, m int) int {
	if m == 12 {
		return daysFromCivil(y+1, 1, 1) - daysFromCivil(y, m, 1)
	}
	return daysFromCivil(y, m+1, 1) - daysFromCivil(y, m, 1)
}

func occurrences(e *Event, lo, hi int) []int {
	var out []int
	last := hi
	if e.until < hi {
		last = e.until
	}
	switch e.rule.kind {
	case rDaily:
		for d := e.start; d <= last && len(out) < e.count; d += e.rule.a {
			if d >= lo {
				out = append(out, d)
			}
		}
	case rWeekly:
		every, days := e.rule.a, e.rule.b
		monday := e.start - weekday(e.start)
		for d := e.start; d <= last && len(out) < e.count; d++ {
			if ((d-monday)/7)%every == 0 && days&(1<<weekday(d)) != 0 && d >= lo {
				out = append(out, d)
			}
		}
	case rMonthDay:
		day := e.rule.a
		y, m, _ := civil(e.start)
		for len(out) < e.count {
			first := daysFromCivil(y, m, 1)
			if first > last {
				break
			}
			if day <= monthLen(y, m) {
				d := first + day - 1
				if d >= e.start && d >= lo && d <= last {
					out = append(out, d)
				}
			}
			m++
			if m > 12 {
				m = 1
				y++
			}
		}
	case rNth:
		nth, wd := e.rule.a, e.rule.b
		y, m, _ := civil(e.start)
		for len(out) < e.count {
			first := daysFromCivil(y, m, 1)
			if first > last {
				break
			}
			d := 0
			if nth > 0 {
				d = first + (wd-weekday(first)+7)%7 + (nth-1)*7
			} else {
				end := first + monthLen(y, m) - 1
				d = end - (weekday(end)-wd+7)%7
			}
			if d-first < monthLen(y, m) && d >= e.start && d >= lo && d <= last {
				out = append(out, d)
			}
			m++
			if m > 12 {
				m = 1
				y++
			}
		}
	case rYearly:
		month, day := e.rule.a, e.rule.b
		y, _, _ := civil(e.start)
		for len(out) < e.count {
			if day <= monthLen(y, month) {
				d := daysFromCivil(y, month, day)
				if d > last {
					break
				}
				if d >= e.start && d >= lo {
					out = append(out, d)
				}
			} else if daysFromCivil(y, month, 1) > last {
				break
			}
			y++
		}
	}
	return out
}

var dayNames = []string{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}
var monthNames = []string{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}

func dateText(day int) string {
	y, m, d := civil(day)
	return fmt.Sprintf("%d-%02d-%02d %s", y, m, d, dayNames[weekday(day)])
}

func clock(minute int) string { return fmt.Sprintf("%02d:%02d", minute/60, minute%60) }

func describe(r Rule) string {
	switch r.kind {
	case rDaily:
		if r.a == 1 {
			return "daily"
		}
		return fmt.Sprintf("every %d days", r.a)
	case rWeekly:
		var names []string
		for i := 0; i < 7; i++ {
			if r.b&(1<<i) != 0 {
				names = append(names, dayNames[i])
			}
		}
		if r.a == 1 {
			return "weekly on " + strings.Join(names, ",")
		}
		return fmt.Sprintf("every %d weeks on %s", r.a, strings.Join(names, ","))
	case rMonthDay:
		return fmt.Sprintf("monthly on day %d", r.a)
	case rNth:
		which := "last"
		if r.a > 0 {
			which = []string{"1st", "2nd", "3rd", "4th"}[r.a-1]
		}
		return fmt.Sprintf("the %s %s of each month", which, dayNames[r.b])
	}
	return fmt.Sprintf("yearly on %s %d", monthNames[r.a-1], r.b)
}

func rnd(seed *int) int {
	*seed = (*seed*1103515245 + 12345) % 2147483648
	return *seed / 65536
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	seed := 11
	lo := daysFromCivil(2027, 1, 1)
	hi := daysFromCivil(2029, 12, 31)
	titles := []string{"standup", "review", "lunch", "planning", "one-on-one", "gym", "class", "call", "backup", "report"}
	var events []Event
	for id := 0; id < 24000; id++ {
		kind := rnd(&seed) % 5
		var rule Rule
		switch kind {
		case 0:
			rule = Rule{rDaily, rnd(&seed)%6 + 1, 0}
		case 1:
			a := rnd(&seed)%3 + 1
			rule = Rule{rWeekly, a, rnd(&seed)%127 + 1}
		case 2:
			rule = Rule{rMonthDay, rnd(&seed)%31 + 1, 0}
		case 3:
			a := rnd(&seed)%5 - 1
			rule = Rule{rNth, a, rnd(&seed) % 7}
		default:
			a := rnd(&seed)%12 + 1
			rule = Rule{rYearly, a, rnd(&seed)%31 + 1}
		}
		if rule.kind == rNth && rule.a == 0 {
			rule.a = -1
		}
		y := 2026 + rnd(&seed)%3
		m := rnd(&seed)%12 + 1
		start := daysFromCivil(y, m, rnd(&seed)%28+1)
		count := 1000000
		if rnd(&seed)%3 == 0 {
			count = rnd(&seed)%200 + 1
		}
		until := hi + 1000
		if rnd(&seed)%4 == 0 {
			until = start + rnd(&seed)%900
		}
		owner := rnd(&seed) % 480
		title := titles[rnd(&seed)%len(titles)]
		minute := 7*60 + (rnd(&seed)%48)*15
		length := (rnd(&seed)%8 + 1) * 15
		events = append(events, Event{id, owner, title, rule, start, count, until, minute, length})
	}
	for _, e := range events[:6] {
		fmt.Fprintf(w, "#%d %s for p%d: %s at %s, from %s\n", e.id, e.title, e.owner, describe(e.rule), clock(e.minute), dateText(e.start))
	}
	byOwner := map[int][]Slot{}
	perWeekday := make([]int, 7)
	perMonth := make([]int, 12)
	total := 0
	for i := range events {
		e := &events[i]
		for _, d := range occurrences(e, lo, hi) {
			byOwner[e.owner] = append(byOwner[e.owner], Slot{d, e.minute, e.minute + e.length, e.id})
			perWeekday[weekday(d)]++
			_, m, _ := civil(d)
			perMonth[m-1]++
			total++
		}
	}
	fmt.Fprintf(w, "%d occurrences in %d days\n", total, hi-lo+1)
	var owners []int
	for o := range byOwner {
		owners = append(owners, o)
	}
	sort.Ints(owners)
	clashes, busiestN := 0, 0
	busiest := ""
	for _, owner := range owners {
		slots := append([]Slot(nil), byOwner[owner]...)
		sort.SliceStable(slots, func(i, j int) bool {
			a, b := slots[i], slots[j]
			if a.day != b.day {
				return a.day < b.day
			}
			if a.from != b.from {
				return a.from < b.from
			}
			return a.event < b.event
		})
		n := 0
		for i := 1; i < len(slots); i++ {
			if slots[i].day == slots[i-1].day && slots[i].from < slots[i-1].to {
				n++
			}
		}
		clashes += n
		if n > busiestN {
			busiestN = n
			busiest = fmt.Sprintf("p%d", owner)
		}
		if owner == 7 {
			fmt.Fprintln(w, "agenda of p7, first days of 2028:")
			first := daysFromCivil(2028, 1, 1)
			for _, s := range slots {
				if s.day >= first && s.day < first+4 {
					e := events[s.event]
					fmt.Fprintf(w, "  %s %s-%s  %-12s #%4d\n", dateText(s.day), clock(s.from), clock(s.to), e.title, s.event)
				}
			}
		}
	}
	fmt.Fprintf(w, "clashes %d, most %d for %s\n", clashes, busiestN, busiest)
	var parts []string
	for i, c := range perWeekday {
		parts = append(parts, fmt.Sprintf("%s %d", dayNames[i], c))
	}
	fmt.Fprintf(w, "by weekday: %s\n", strings.Join(parts, ", "))
	parts = nil
	for i, c := range perMonth {
		parts = append(parts, fmt.Sprintf("%s %d", monthNames[i], c))
	}
	fmt.Fprintf(w, "by month: %s\n", strings.Join(parts, ", "))
}

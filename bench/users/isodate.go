package main

import (
	"bufio"
	"fmt"
	"os"
	"sort"
	"strings"
)

type IsoError struct {
	kind  int // 0 expected, 1 range, 2 trailing
	at    int
	what  string
	value int
}

func (e *IsoError) Error() string {
	switch e.kind {
	case 0:
		return fmt.Sprintf("at %d: expected %s", e.at, e.what)
	case 1:
		return fmt.Sprintf("at %d: %s %d is out of range", e.at, e.what, e.value)
	}
	return fmt.Sprintf("at %d: text after the value", e.at)
}

func expected(at int, what string) *IsoError { return &IsoError{0, at, what, 0} }

type Date struct{ y, m, d int }

type Time struct {
	h, mi, s, ms int
	offset       int
	hasOffset    bool
}

type Stamp struct {
	date Date
	time Time
}

type Duration struct{ y, mo, d, secs int }

func leap(y int) bool { return (y%4 == 0 && y%100 != 0) || y%400 == 0 }

func monthDays(y, m int) int {
	switch m {
	case 2:
		if leap(y) {
			return 29
		}
		return 28
	case 4, 6, 9, 11:
		return 30
	}
	return 31
}

func daysFromCivil(d Date) int {
	y := d.y
	if d.m <= 2 {
		y--
	}
	e := y
	if y < 0 {
		e = y - 399
	}
	era := e / 400
	yoe := y - era*400
	mp := (d.m + 9) % 12
	doy := (153*mp+2)/5 + d.d - 1
	doe := yoe*365 + yoe/4 - yoe/100 + doy
	return era*146097 + doe - 719468
}

func civilFromDays(z0 int) Date {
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
	return Date{y, m, d}
}

func weekday(days int) int { return ((days%7 + 7 + 3) % 7) + 1 }

func (d Date) ordinal() int { return daysFromCivil(d) - daysFromCivil(Date{d.y, 1, 1}) + 1 }

func weekOne(y int) int {
	jan4 := daysFromCivil(Date{y, 1, 4})
	return jan4 - weekday(jan4) + 1
}

func (d Date) week() (int, int, int) {
	days := daysFromCivil(d)
	wy := d.y
	if days >= weekOne(d.y+1) {
		wy = d.y + 1
	} else if days < weekOne(d.y) {
		wy = d.y - 1
	}
	return wy, (days-weekOne(wy))/7 + 1, weekday(days)
}

func weeksIn(y int) int { return (weekOne(y+1) - weekOne(y)) / 7 }

type Cursor struct {
	chars []rune
	pos   int
}

func (c *Cursor) peek() (rune, bool) {
	if c.pos < len(c.chars) {
		return c.chars[c.pos], true
	}
	return 0, false
}

func (c *Cursor) peekOr(d rune) rune {
	if r, ok := c.peek(); ok {
		return r
	}
	return d
}

func (c *Cursor) eat(r rune) bool {
	if c.peekOr(' ') == r {
		c.pos++
		return true
	}
	return false
}

func (c *Cursor) digits(n int, what string) (int, *IsoError) {
	v := 0
	for i := 0; i < n; i++ {
		r, ok := c.peek()
		if !ok || r < '0' || r > '9' {
			return 0, expected(c.pos, what)
		}
		v = v*10 + int(r-'0')
		c.pos++
	}
	return v, nil
}

func (c *Cursor) moreDigits() int {
	n := 0
	for c.pos+n < len(c.chars) && c.chars[c.pos+n] >= '0' && c.chars[c.pos+n] <= '9' {
		n++
	}
	return n
}

func check(at int, field string, v, lo, hi int) (int, *IsoError) {
	if v < lo || v > hi {
		return 0, &IsoError{1, at, field, v}
	}
	return v, nil
}

// A number of n digits in [lo, hi]; at is where it starts.
func (c *Cursor) field(n int, what, field string, lo, hi int) (int, *IsoError) {
	at := c.pos
	v, e := c.digits(n, what)
	if e != nil {
		return 0, e
	}
	return check(at, field, v, lo, hi)
}

func (c *Cursor) date() (Date, *IsoError) {
	y, e := c.digits(4, "a year")
	if e != nil {
		return Date{}, e
	}
	dash := c.eat('-')
	if c.eat('W') {
		w, e := c.field(2, "a week", "week", 1, weeksIn(y))
		if e != nil {
			return Date{}, e
		}
		if dash && !c.eat('-') {
			return Date{}, expected(c.pos, "-")
		}
		wd, e := c.field(1, "a weekday", "weekday", 1, 7)
		if e != nil {
			return Date{}, e
		}
		return civilFromDays(weekOne(y) + (w-1)*7 + wd - 1), nil
	}
	if c.moreDigits() == 3 {
		hi := 365
		if leap(y) {
			hi = 366
		}
		o, e := c.field(3, "a day of the year", "day of the year", 1, hi)
		if e != nil {
			return Date{}, e
		}
		return civilFromDays(daysFromCivil(Date{y, 1, 1}) + o - 1), nil
	}
	m, e := c.field(2, "a month", "month", 1, 12)
	if e != nil {
		return Date{}, e
	}
	if dash && !c.eat('-') {
		return Date{}, expected(c.pos, "-")
	}
	d, e := c.field(2, "a day", "day", 1, monthDays(y, m))
	if e != nil {
		return Date{}, e
	}
	return Date{y, m, d}, nil
}

func pow10(n int) int {
	v := 1
	for ; n > 0; n-- {
		v *= 10
	}
	return v
}

func (c *Cursor) time() (Time, *IsoError) {
	var t Time
	var e *IsoError
	if t.h, e = c.field(2, "an hour", "hour", 0, 23); e != nil {
		return t, e
	}
	colon := c.eat(':')
	if t.mi, e = c.field(2, "a minute", "minute", 0, 59); e != nil {
		return t, e
	}
	if (colon && c.eat(':')) || (!colon && c.moreDigits() >= 2) {
		if t.s, e = c.field(2, "a second", "second", 0, 59); e != nil {
			return t, e
		}
		if c.eat('.') || c.eat(',') {
			n := c.moreDigits()
			if n == 0 {
				return t, expected(c.pos, "a fraction")
			}
			f, _ := c.digits(n, "a fraction")
			if n >= 3 {
				t.ms = f / pow10(n-3)
			} else {
				t.ms = f * pow10(3-n)
			}
		}
	}
	if c.eat('Z') {
		t.hasOffset = true
	} else if p := c.peekOr(' '); p == '+' || p == '-' {
		sign := -1
		if c.eat('+') {
			sign = 1
		}
		if sign < 0 {
			c.pos++
		}
		oh, e := c.field(2, "an offset hour", "offset hour", 0, 14)
		if e != nil {
			return t, e
		}
		c.eat(':')
		om, e := c.field(2, "an offset minute", "offset minute", 0, 59)
		if e != nil {
			return t, e
		}
		t.offset = sign * (oh*60 + om)
		t.hasOffset = true
	}
	return t, nil
}

func parseStamp(text string) (Stamp, *IsoError) {
	c := &Cursor{[]rune(text), 0}
	d, e := c.date()
	if e != nil {
		return Stamp{}, e
	}
	t := Time{hasOffset: true}
	if c.eat('T') {
		if t, e = c.time(); e != nil {
			return Stamp{}, e
		}
	}
	if c.pos < len(c.chars) {
		return Stamp{}, &IsoError{2, c.pos, "", 0}
	}
	return Stamp{d, t}, nil
}

func parseDuration(text string) (Duration, *IsoError) {
	c := &Cursor{[]rune(text), 0}
	var d Duration
	if !c.eat('P') {
		return d, expected(0, "P")
	}
	inTime, seen := false, false
	for c.pos < len(c.chars) {
		if c.eat('T') {
			if inTime {
				return d, expected(c.pos-1, "a number")
			}
			inTime = true
			continue
		}
		n := c.moreDigits()
		if n == 0 {
			return d, expected(c.pos, "a number")
		}
		v, _ := c.digits(n, "a number")
		unit, ok := c.peek()
		if !ok {
			return d, expected(c.pos, "a unit")
		}
		switch {
		case unit == 'Y' && !inTime:
			d.y += v
		case unit == 'M' && !inTime:
			d.mo += v
		case unit == 'W' && !inTime:
			d.d += 7 * v
		case unit == 'D' && !inTime:
			d.d += v
		case unit == 'H' && inTime:
			d.secs += 3600 * v
		case unit == 'M' && inTime:
			d.secs += 60 * v
		case unit == 'S' && inTime:
			d.secs += v
		default:
			return d, expected(c.pos, "a unit")
		}
		c.pos++
		seen = true
	}
	if !seen {
		return d, expected(c.pos, "a number")
	}
	return d, nil
}

func pad(n, w int) string {
	s := fmt.Sprint(n)
	for len(s) < w {
		s = "0" + s
	}
	return s
}

func (d Date) text() string { return pad(d.y, 4) + "-" + pad(d.m, 2) + "-" + pad(d.d, 2) }
func (d Date) weekText() string {
	wy, w, wd := d.week()
	return fmt.Sprintf("%s-W%s-%d", pad(wy, 4), pad(w, 2), wd)
}
func (d Date) ordinalText() string { return pad(d.y, 4) + "-" + pad(d.ordinal(), 3) }

func (d Duration) text() string {
	s := "P"
	if d.y > 0 {
		s += fmt.Sprintf("%dY", d.y)
	}
	if d.mo > 0 {
		s += fmt.Sprintf("%dM", d.mo)
	}
	if d.d > 0 {
		s += fmt.Sprintf("%dD", d.d)
	}
	if d.secs > 0 {
		s += "T"
		h, m, sec := d.secs/3600, d.secs/60%60, d.secs%60
		if h > 0 {
			s += fmt.Sprintf("%dH", h)
		}
		if m > 0 {
			s += fmt.Sprintf("%dM", m)
		}
		if sec > 0 {
			s += fmt.Sprintf("%dS", sec)
		}
	}
	if s == "P" {
		return "PT0S"
	}
	return s
}

func (s Stamp) epoch() int {
	return daysFromCivil(s.date)*86400 + s.time.h*3600 + s.time.mi*60 + s.time.s - s.time.offset*60
}

func fdiv(a, b int) int {
	q := a / b
	if a%b != 0 && (a < 0) != (b < 0) {
		return q - 1
	}
	return q
}

func add(t int, dur Duration) int {
	days := fdiv(t, 86400)
	secs := t - days*86400
	date := civilFromDays(days)
	months := date.y*12 + date.m - 1 + dur.y*12 + dur.mo
	y := fdiv(months, 12)
	m := months - y*12 + 1
	d := date.d
	if md := monthDays(y, m); md < d {
		d = md
	}
	return (daysFromCivil(Date{y, m, d})+dur.d)*86400 + secs + dur.secs
}

func utcText(t int) string {
	days := fdiv(t, 86400)
	s := t - days*86400
	return fmt.Sprintf("%sT%s:%s:%sZ", civilFromDays(days).text(), pad(s/3600, 2), pad(s/60%60, 2), pad(s%60, 2))
}

type Rng struct{ state uint64 }

func (r *Rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func genStamp(r *Rng) string {
	days := daysFromCivil(Date{1900, 1, 1}) + r.below(200*365)
	date := civilFromDays(days)
	var ds string
	switch r.below(4) {
	case 0:
		ds = date.text()
	case 1:
		ds = strings.ReplaceAll(date.text(), "-", "")
	case 2:
		ds = date.weekText()
	default:
		ds = date.ordinalText()
	}
	if r.below(3) == 0 {
		return ds
	}
	frac := ""
	if r.below(2) != 0 {
		p := pad(r.below(1000000), 6)
		frac = "." + p[:1+r.below(6)]
	}
	var zone string
	switch r.below(4) {
	case 0:
		zone = "Z"
	case 1:
		zone = ""
	case 2:
		a := r.below(15)
		zone = "+" + pad(a, 2) + ":" + pad(r.below(4)*15, 2)
	default:
		zone = "-" + pad(r.below(13), 2) + ":30"
	}
	h := r.below(24)
	m := r.below(60)
	s := r.below(60)
	return fmt.Sprintf("%sT%s:%s:%s%s%s", ds, pad(h, 2), pad(m, 2), pad(s, 2), frac, zone)
}

func genDuration(r *Rng) string {
	s := "P"
	if r.below(3) == 0 {
		s += fmt.Sprintf("%dY", r.below(5))
	}
	if r.below(2) == 0 {
		s += fmt.Sprintf("%dM", r.below(14))
	}
	if r.below(4) == 0 {
		s += fmt.Sprintf("%dW", r.below(6))
	}
	if r.below(2) == 0 {
		s += fmt.Sprintf("%dD", r.below(40))
	}
	if r.below(2) == 0 {
		h := r.below(50)
		s += fmt.Sprintf("T%dH%dM", h, r.below(90))
	}
	if s == "P" {
		return "P1D"
	}
	return s
}

func damage(r *Rng, s string) string {
	cs := []rune(s)
	i := r.below(len(cs))
	junk := []rune{'9', 'X', '-', ':', 'W', '0'}
	var b strings.Builder
	for k, c := range cs {
		if k == i {
			b.WriteRune(junk[r.below(len(junk))])
		} else {
			b.WriteRune(c)
		}
	}
	return b.String()
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	known := []string{"2024-03-15", "20240315", "2024-W11-5", "2024-075", "2020-W53-7", "2021-W01-1",
		"2019-12-30T23:59:60Z", "2024-02-30", "2023-366", "2024-366T12:00+05:30", "2024-13-01",
		"2024-W54-1", "1999-12-31T23:59:59.9999-08:00", "2024-03-15T", "2024-03-15T10:61", "2024-03-15x"}
	for _, k := range known {
		st, e := parseStamp(k)
		if e != nil {
			fmt.Fprintf(w, "%s: %s\n", k, e.Error())
			continue
		}
		fmt.Fprintf(w, "%s: %s %s %s ms=%d utc %s\n", k, st.date.text(), st.date.weekText(), st.date.ordinalText(), st.time.ms, utcText(st.epoch()))
	}
	for _, k := range []string{"P1Y2M10DT2H30M", "P3W", "PT36H", "P", "P1H", "PT5", "P2DT", "P1M1Y"} {
		d, e := parseDuration(k)
		if e != nil {
			fmt.Fprintf(w, "%s: %s\n", k, e.Error())
			continue
		}
		fmt.Fprintf(w, "%s: %s\n", k, d.text())
	}
	jan31 := daysFromCivil(Date{2024, 1, 31}) * 86400
	p1m, _ := parseDuration("P1M")
	fmt.Fprintf(w, "2024-01-31 + P1M = %s\n", utcText(add(jan31, p1m)))

	r := &Rng{2027}
	errors := map[string]int{}
	shown, sum, parsed := 0, 0, 0
	weeks := map[string]bool{}
	for i := 0; i < 200000; i++ {
		text := genStamp(r)
		dtext := genDuration(r)
		if r.below(10) == 0 {
			text = damage(r, text)
		}
		st, e := parseStamp(text)
		if e != nil {
			var kind string
			switch e.kind {
			case 0:
				kind = "expected " + e.what
			case 1:
				kind = e.what + " out of range"
			default:
				kind = "trailing"
			}
			errors[kind]++
			if shown < 6 {
				fmt.Fprintf(w, "bad %s: %s\n", text, e.Error())
				shown++
			}
			continue
		}
		dur, e := parseDuration(dtext)
		if e != nil {
			fmt.Fprintf(w, "duration %s: %s\n", dtext, e.Error())
			continue
		}
		t := st.epoch()
		moved := add(t, dur)
		back, e := parseStamp(utcText(moved))
		if e != nil {
			fmt.Fprintf(w, "round trip %s: %s\n", utcText(moved), e.Error())
			continue
		}
		if back.epoch() != moved {
			fmt.Fprintf(w, "round trip %s moved\n", utcText(moved))
		}
		days := fdiv(moved, 86400) - fdiv(t, 86400)
		wy, wk, _ := civilFromDays(fdiv(moved, 86400)).week()
		weeks[fmt.Sprintf("%d-%d", wy, wk)] = true
		sum = (sum*7 + days + moved%1000 + st.time.ms) % 1000000007
		parsed++
		if i%25000 == 0 {
			fmt.Fprintf(w, "%s + %s = %s (%d days, %s)\n", text, dtext, utcText(moved), days, civilFromDays(fdiv(moved, 86400)).weekText())
		}
	}
	fmt.Fprintf(w, "parsed %d, weeks seen %d, sum %d\n", parsed, len(weeks), sum)
	keys := []string{}
	for k := range errors {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Fprintf(w, "  %s: %d\n", k, errors[k])
	}
}

package main

import (
	"fmt"
	"strconv"
)

var seed = 9

func next() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func isLeap(y int) bool { return y%4 == 0 && (y%100 != 0 || y%400 == 0) }

func daysIn(y, m int) int {
	switch m {
	case 2:
		if isLeap(y) {
			return 29
		}
		return 28
	case 4, 6, 9, 11:
		return 30
	}
	return 31
}

// days from 1970-01-01 (civil calendar)
func toDays(y, m, d int) int {
	if m <= 2 {
		y--
	}
	era := y / 400
	if y < 0 && y%400 != 0 {
		era--
	}
	yoe := y - era*400
	mp := (m + 9) % 12
	doy := (153*mp+2)/5 + d - 1
	doe := yoe*365 + yoe/4 - yoe/100 + doy
	return era*146097 + doe - 719468
}

func fromDays(z int) (int, int, int) {
	z += 719468
	era := z / 146097
	if z < 0 && z%146097 != 0 {
		era--
	}
	doe := z - era*146097
	yoe := (doe - doe/1460 + doe/36524 - doe/146096) / 365
	y := yoe + era*400
	doy := doe - (365*yoe + yoe/4 - yoe/100)
	mp := (5*doy + 2) / 153
	d := doy - (153*mp+2)/5 + 1
	m := mp + 3
	if m > 12 {
		m -= 12
	}
	if m <= 2 {
		y++
	}
	return y, m, d
}

type Date struct{ y, m, d int }

func (a Date) days() int { return toDays(a.y, a.m, a.d) }
func (a Date) weekday() int {
	w := (a.days()%7 + 7 + 3) % 7 // 1970-01-01 was a Thursday
	return w + 1
}
func (a Date) addDays(n int) Date {
	y, m, d := fromDays(a.days() + n)
	return Date{y, m, d}
}
func (a Date) addMonths(n int) Date {
	t := a.y*12 + (a.m - 1) + n
	y, m := t/12, t%12+1
	d := a.d
	if d > daysIn(y, m) {
		d = daysIn(y, m)
	}
	return Date{y, m, d}
}
func (a Date) addYears(n int) Date {
	y := a.y + n
	d := a.d
	if a.m == 2 && d == 29 && !isLeap(y) {
		d = 28
	}
	return Date{y, a.m, d}
}
func (a Date) dayOfYear() int { return a.days() - toDays(a.y, 1, 1) + 1 }
func (a Date) text() string    { return fmt.Sprintf("%04d-%02d-%02d", a.y, a.m, a.d) }

func parse(s string) Date {
	y, _ := strconv.Atoi(s[0:4])
	m, _ := strconv.Atoi(s[5:7])
	d, _ := strconv.Atoi(s[8:10])
	return Date{y, m, d}
}

func main() {
	fridays, sundaySum := 0, 0
	for y := 1600; y < 2400; y++ {
		for m := 1; m <= 12; m++ {
			if (Date{y, m, 13}).weekday() == 5 {
				fridays++
			}
			last := Date{y, m, daysIn(y, m)}
			sunday := last.addDays(-(last.weekday() % 7))
			sundaySum += sunday.d
		}
	}
	fmt.Printf("friday 13ths: %d, last-sunday day sum: %d\n", fridays, sundaySum)
	base := Date{2000, 1, 1}
	byWeekday := make([]int, 8)
	clamped, leapDays, span, yday, textSum, roundTrips := 0, 0, 0, 0, 0, 0
	for i := 0; i < 1000000; i++ {
		y := 1800 + next()%400
		m := 1 + next()%12
		d := 1 + next()%daysIn(y, m)
		day := Date{y, m, d}
		byWeekday[day.weekday()]++
		moved := day.addMonths(next()%61 - 30)
		if moved.d != d {
			clamped++
		}
		later := moved.addYears(next()%9 - 4)
		later = later.addDays(next()%2001 - 1000)
		if later.m == 2 && later.d == 29 {
			leapDays++
		}
		span += later.days() - base.days()
		yday += later.dayOfYear()
		text := later.text()
		mm, _ := strconv.Atoi(text[5:7])
		dd, _ := strconv.Atoi(text[8:10])
		textSum = (textSum*7 + mm + dd) % 1000000007
		back := parse(text)
		y2, m2, d2 := fromDays(later.days())
		if back.days() == later.days() && (Date{y2, m2, d2}).text() == text {
			roundTrips++
		}
	}
	fmt.Printf("by weekday: [")
	for i := 1; i < 8; i++ {
		if i > 1 {
			fmt.Printf(", ")
		}
		fmt.Printf("%d", byWeekday[i])
	}
	fmt.Printf("]\n")
	fmt.Printf("clamped: %d, leap days: %d, round trips: %d\n", clamped, leapDays, roundTrips)
	fmt.Printf("span sum: %d, day-of-year sum: %d, text checksum: %d\n", span, yday, textSum)
}

package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

type Stat struct{ hits, bytes, errors, largest int }

func main() {
	data, err := os.ReadFile(os.Args[1])
	if err != nil {
		data = nil
	}
	addrs := map[string]int{}
	paths := map[string]*Stat{}
	lines, bad, sent := 0, 0, 0
	for _, line := range strings.Split(string(data), "\n") {
		if len(line) == 0 {
			continue
		}
		parts := strings.Split(line, " ")
		if len(parts) < 10 {
			bad++
			continue
		}
		status, err := strconv.Atoi(parts[8])
		if err != nil {
			status = -1
		}
		size, err := strconv.Atoi(parts[9])
		if err != nil {
			size = 0
		}
		lines++
		sent += size
		addrs[parts[0]]++
		s := paths[parts[6]]
		if s == nil {
			s = &Stat{}
			paths[parts[6]] = s
		}
		s.hits++
		s.bytes += size
		if status >= 400 {
			s.errors++
		}
		if size > s.largest {
			s.largest = size
		}
	}
	fmt.Printf("%d lines, %d bad, %d bytes, %d addresses, %d paths\n", lines, bad, sent, len(addrs), len(paths))
	top := []string{}
	tops := []int{}
	for a, n := range addrs {
		k := len(tops)
		for k > 0 && (tops[k-1] < n || (tops[k-1] == n && top[k-1] > a)) {
			k--
		}
		if k < 10 {
			top = append(top[:k], append([]string{a}, top[k:]...)...)
			tops = append(tops[:k], append([]int{n}, tops[k:]...)...)
			if len(top) > 10 {
				top, tops = top[:10], tops[:10]
			}
		}
	}
	for i := range top {
		fmt.Printf("%s %d\n", top[i], tops[i])
	}
	busy := []string{}
	busys := []int{}
	errors := 0
	for p, s := range paths {
		errors += s.errors
		k := len(busys)
		for k > 0 && (busys[k-1] < s.hits || (busys[k-1] == s.hits && busy[k-1] > p)) {
			k--
		}
		if k < 10 {
			busy = append(busy[:k], append([]string{p}, busy[k:]...)...)
			busys = append(busys[:k], append([]int{s.hits}, busys[k:]...)...)
			if len(busy) > 10 {
				busy, busys = busy[:10], busys[:10]
			}
		}
	}
	fmt.Printf("%d errors\n", errors)
	for _, p := range busy {
		s := paths[p]
		fmt.Printf("%s hits %d bytes %d errors %d largest %d\n", p, s.hits, s.bytes, s.errors, s.largest)
	}
}

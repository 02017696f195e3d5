package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

// Positions count characters, as the other twins' do: the text as runes.
func main() {
	n := 200000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	rs := []rune(strings.Repeat("héllo ", n))
	needle := []rune("llo")
	find := func(from int) int {
		for i := from; i+len(needle) <= len(rs); i++ {
			j := 0
			for j < len(needle) && rs[i+j] == needle[j] {
				j++
			}
			if j == len(needle) {
				return i
			}
		}
		return -1
	}
	pos, found, sum := 0, 0, 0
	for {
		p := find(pos)
		if p < 0 {
			break
		}
		found++
		sum += p
		pos = p + 1
	}
	accents := 0
	for i := 0; i < len(rs); i++ {
		if rs[i] == 'é' {
			accents++
		}
	}
	ells := 0
	for i := 0; i < len(rs); i++ {
		if rs[i] == 'l' {
			ells++
		}
	}
	words := 0
	for i := 0; i+6 <= len(rs); i += 6 {
		if string(rs[i:i+5]) == "héllo" {
			words++
		}
	}
	ts := []rune(strings.Repeat("hëllo ", n))
	differ := 0
	for k := 0; k < len(rs); k++ {
		if rs[k] != ts[k] {
			differ++
		}
	}
	fmt.Println(found, sum, accents, ells, words, differ)
}

package main

import (
	"fmt"
	"strings"
)

type Tally struct{ sum, keys int }

var cs string

func isSpace(c byte) bool { return c == ' ' || c == '\n' }

func skip(i int) int {
	for i < len(cs) && isSpace(cs[i]) {
		i++
	}
	return i
}

func readNumber(j int, t *Tally) int {
	n := 0
	for j < len(cs) && cs[j] >= '0' && cs[j] <= '9' {
		n = n*10 + int(cs[j]-'0')
		j++
	}
	t.sum += n
	return j
}

func readKey(i int, t *Tally) int {
	j := i + 1
	for cs[j] != '"' {
		j++
	}
	t.keys++
	return j + 1
}

func readList(i int, t *Tally) int {
	j := skip(i)
	for cs[j] != ']' {
		j = skip(readValue(j, t))
		if cs[j] == ',' {
			j = skip(j + 1)
		}
	}
	return j + 1
}

func readObject(i int, t *Tally) int {
	j := skip(i)
	for cs[j] != '}' {
		j = skip(readKey(j, t)) + 1
		j = skip(readValue(j, t))
		if cs[j] == ',' {
			j = skip(j + 1)
		}
	}
	return j + 1
}

func readValue(i int, t *Tally) int {
	j := skip(i)
	if cs[j] == '[' {
		return readList(j+1, t)
	}
	if cs[j] == '{' {
		return readObject(j+1, t)
	}
	return readNumber(j, t)
}

func main() {
	var b strings.Builder
	b.WriteString("[")
	for k := 0; k < 20000; k++ {
		if k > 0 {
			b.WriteString(",\n")
		}
		fmt.Fprintf(&b, "{\"id\": %d, \"pos\": [%d, %d, %d], \"tag\": {\"a\": %d, \"b\": [1, 2, 3]}}", k, k%97, k%89, k%83, k%7)
	}
	b.WriteString("]")
	cs = b.String()
	t := Tally{}
	for r := 0; r < 240; r++ {
		readValue(0, &t)
	}
	fmt.Printf("sum %d, keys %d\n", t.sum, t.keys)
}

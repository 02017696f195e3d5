package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
)

func main() {
	n := 100000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	text := strings.Repeat("alpha beta gamma delta epsilon ", n)
	parts := []string{}
	cur := ""
	for _, c := range text {
		if c == ' ' {
			parts = append(parts, cur)
			cur = ""
		} else {
			cur += string(c)
		}
	}
	total := 0
	for _, p := range parts {
		total += len([]rune(p))
	}
	fmt.Println(len(parts), total)
}

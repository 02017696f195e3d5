package main

import (
	"fmt"
	"os"
	"strconv"
	"strings"
	"unicode/utf8"
)

type Out struct{ buf strings.Builder }

func (o *Out) add(i int) { fmt.Fprintf(&o.buf, "%d,", i) }

func main() {
	n := 200000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	words := []string{}
	for i := 0; i < n; i++ {
		words = append(words, fmt.Sprintf("Wörd%d,", i%37))
	}
	text := strings.Join(words, " ")
	var kept strings.Builder
	for _, ch := range text {
		if ch != ',' {
			kept.WriteRune(ch)
		}
	}
	o := &Out{}
	for i := 0; i < n; i++ {
		o.add(i % 1000)
	}
	k := kept.String()
	fmt.Printf("%d %d %d\n", utf8.RuneCountInString(k), len(k), o.buf.Len())
}

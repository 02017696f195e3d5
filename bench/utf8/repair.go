// The Go twin of repair.zyl's bytes.text row: bytes that are valid UTF-8
// are copied into a string; others are rebuilt rune by rune with U+FFFD
// for each byte the decoder refuses (Go's rule: one per bad byte, where
// the zyl runtime gives one per maximal subpart). Best of 3, as
// "go.text chars bytes ms".
package main

import (
	"fmt"
	"os"
	"strings"
	"time"
	"unicode/utf8"
)

func text(b []byte) string {
	if utf8.Valid(b) {
		return string(b)
	}
	var sb strings.Builder
	sb.Grow(len(b) + len(b)/2)
	for len(b) > 0 {
		r, w := utf8.DecodeRune(b)
		if r == utf8.RuneError && w == 1 {
			sb.WriteString("\uFFFD")
		} else {
			sb.Write(b[:w])
		}
		b = b[w:]
	}
	return sb.String()
}

func main() {
	data, err := os.ReadFile(os.Args[1])
	if err != nil {
		panic(err)
	}
	best := time.Hour
	var t string
	for i := 0; i < 3; i++ {
		t0 := time.Now()
		t = text(data)
		if d := time.Since(t0); d < best {
			best = d
		}
	}
	fmt.Printf("go.text %d %d %d\n", utf8.RuneCountInString(t), len(t), best.Milliseconds())
}

// An LZ77 compressor over 6 MB of generated text: a 32 KiB window found
// through hash chains of 3-byte prefixes (at most 16 steps each), tokens
// written as literal runs and (length, distance) pairs into a byte buffer,
// then decompressed and compared with the input.
package main

import (
	"bytes"
	"fmt"
	"strings"
)

var seed = 55

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

const window = 32768
const minMatch = 3
const maxMatch = 130

func hash3(d []byte, i int) int {
	return (int(d[i])<<10 ^ int(d[i+1])<<5 ^ int(d[i+2])) & 65535
}

func compress(d []byte) []byte {
	var out []byte
	head := make([]int, 65536)
	for i := range head {
		head[i] = -1
	}
	prev := make([]int, len(d))
	var lits []byte
	flush := func() {
		for len(lits) > 0 {
			n := len(lits)
			if n > 128 {
				n = 128
			}
			out = append(out, byte(n-1))
			out = append(out, lits[:n]...)
			lits = lits[n:]
		}
		lits = lits[:0]
	}
	insert := func(i int) {
		if i+2 < len(d) {
			h := hash3(d, i)
			prev[i] = head[h]
			head[h] = i
		}
	}
	i := 0
	for i < len(d) {
		bestLen, bestDist := 0, 0
		if i+2 < len(d) {
			cand := head[hash3(d, i)]
			for steps := 0; cand >= 0 && i-cand <= window && steps < 16; steps++ {
				n := 0
				for i+n < len(d) && n < maxMatch && d[cand+n] == d[i+n] {
					n++
				}
				if n > bestLen {
					bestLen, bestDist = n, i-cand
				}
				cand = prev[cand]
			}
		}
		if bestLen >= minMatch {
			flush()
			out = append(out, byte(128+bestLen-minMatch), byte(bestDist>>8), byte(bestDist&255))
			for k := 0; k < bestLen; k++ {
				insert(i + k)
			}
			i += bestLen
		} else {
			lits = append(lits, d[i])
			insert(i)
			i++
		}
	}
	flush()
	return out
}

func decompress(c []byte) []byte {
	var out []byte
	i := 0
	for i < len(c) {
		t := int(c[i])
		if t < 128 {
			out = append(out, c[i+1:i+2+t]...)
			i += t + 2
		} else {
			n := t - 128 + minMatch
			dist := int(c[i+1])<<8 | int(c[i+2])
			start := len(out) - dist
			for k := 0; k < n; k++ {
				out = append(out, out[start+k])
			}
			i += 3
		}
	}
	return out
}

func main() {
	words := []string{"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs", "far", "away", "from", "home", "again"}
	var b strings.Builder
	for b.Len() < 6000000 {
		switch rnd() % 8 {
		case 0:
			fmt.Fprintf(&b, "%d", rnd()%10000)
		case 1:
			b.WriteString(".\n")
		default:
			b.WriteString(words[rnd()%len(words)])
		}
		b.WriteByte(' ')
	}
	data := []byte(b.String())
	c := compress(data)
	back := decompress(c)
	lits, matches := 0, 0
	for i := 0; i < len(c); {
		if c[i] < 128 {
			lits += int(c[i]) + 1
			i += int(c[i]) + 2
		} else {
			matches++
			i += 3
		}
	}
	sum := 0
	for _, x := range c {
		sum = (sum*257 + int(x)) % 1000000007
	}
	fmt.Printf("input %d bytes, compressed %d bytes (%.2f%%)\n", len(data), len(c), 100*float64(len(c))/float64(len(data)))
	fmt.Printf("%d literals, %d matches, checksum %d\n", lits, matches, sum)
	fmt.Printf("round trip ok: %v\n", bytes.Equal(back, data))
}

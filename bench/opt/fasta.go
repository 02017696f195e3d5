package main

import (
	"bufio"
	"os"
)

const (
	im    = 139968
	ia    = 3877
	ic    = 29573
	width = 60
)

var last = 42

func random(max float64) float64 {
	last = (last*ia + ic) % im
	return max * float64(last) / im
}

const alu = "GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGG" +
	"GAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGA" +
	"CCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAAT" +
	"ACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCA" +
	"GCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGG" +
	"AGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCC" +
	"AGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA"

func min(a, b int) int {
	if a < b {
		return a
	}
	return b
}

func repeatFasta(out *bufio.Writer, header string, s string, n int) {
	out.WriteString(header + "\n")
	k := 0
	line := make([]byte, width+1)
	for n > 0 {
		m := min(n, width)
		for i := 0; i < m; i++ {
			line[i] = s[k]
			k++
			if k == len(s) {
				k = 0
			}
		}
		line[m] = '\n'
		out.Write(line[:m+1])
		n -= m
	}
}

func randomFasta(out *bufio.Writer, header string, codes string, probs []float64, n int) {
	cumulative := make([]float64, len(probs))
	acc := 0.0
	for i, p := range probs {
		acc += p
		cumulative[i] = acc
	}
	out.WriteString(header + "\n")
	line := make([]byte, width+1)
	for n > 0 {
		m := min(n, width)
		for i := 0; i < m; i++ {
			r := random(1.0)
			j := 0
			for j < len(probs)-1 && r >= cumulative[j] {
				j++
			}
			line[i] = codes[j]
		}
		line[m] = '\n'
		out.Write(line[:m+1])
		n -= m
	}
}

func main() {
	n := 1000000
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	iub := []float64{0.27, 0.12, 0.12, 0.27, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02}
	homo := []float64{0.3029549426680, 0.1979883004921, 0.1975473066391, 0.3015094502008}
	repeatFasta(out, ">ONE Homo sapiens alu", alu, 2*n)
	randomFasta(out, ">TWO IUB ambiguity codes", "acgtBDHKMNRSVWY", iub, 3*n)
	randomFasta(out, ">THREE Homo sapiens frequency", "acgt", homo, 5*n)
}

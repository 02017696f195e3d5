package main

import (
	"crypto/sha256"
	"encoding/hex"
	"fmt"
	"hash/crc32"
	"sort"
	"strings"
	"sync"
)

type Job struct {
	index int
	text  string
}

type Done struct {
	index  int
	digest string
	crc    int
}

func block(index int) string {
	alphabet := "abcdefghijklmnopqrstuvwxyz0123456789 .,;-"
	seed := index*2654435761%4294967296 + 17
	parts := []string{}
	n := 120 + index%200
	for k := 0; k < n; k++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		c := seed / 65536 % 41
		parts = append(parts, alphabet[c:c+1])
	}
	return fmt.Sprintf("block %d: %s", index, strings.Join(parts, ""))
}

func hashAll(texts []string, workers int) []Done {
	jobs := make(chan Job, 128)
	done := make(chan Done, 128)
	go func() {
		for i, t := range texts {
			jobs <- Job{i, t}
		}
		close(jobs)
	}()
	var wg sync.WaitGroup
	for w := 0; w < workers; w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for j := range jobs {
				sum := sha256.Sum256([]byte(j.text))
				done <- Done{j.index, hex.EncodeToString(sum[:]), int(crc32.ChecksumIEEE([]byte(j.text)))}
			}
		}()
	}
	out := make([]Done, len(texts))
	for k := 0; k < len(texts); k++ {
		d := <-done
		out[d.index] = d
	}
	wg.Wait()
	return out
}

func leadingZeros(h string) int {
	n := 0
	for _, c := range h {
		if c != '0' {
			break
		}
		n++
	}
	return n
}

func main() {
	count := 60000
	workers := 6
	texts := make([]string, count)
	for i := range texts {
		texts[i] = block(i)
	}
	leaves := hashAll(texts, workers)
	crcXor, size := 0, 0
	zeros := map[int]int{}
	for i, d := range leaves {
		crcXor ^= d.crc
		size += len(texts[i])
		zeros[leadingZeros(d.digest)]++
	}
	fmt.Printf("%d blocks, %d bytes, crc xor %d\n", count, size, crcXor)
	for _, i := range []int{0, 1, count - 1} {
		fmt.Printf("leaf %d: %s crc %d\n", i, leaves[i].digest, leaves[i].crc)
	}
	keys := []int{}
	for z := range zeros {
		keys = append(keys, z)
	}
	sort.Ints(keys)
	for _, z := range keys {
		fmt.Printf("%d leading zeros: %d\n", z, zeros[z])
	}
	level := make([]string, len(leaves))
	for i, d := range leaves {
		level[i] = d.digest
	}
	depth := 0
	for len(level) > 1 {
		pairs := []string{}
		for i := 0; i < len(level); i += 2 {
			right := level[i]
			if i+1 < len(level) {
				right = level[i+1]
			}
			pairs = append(pairs, level[i]+right)
		}
		ds := hashAll(pairs, workers)
		level = make([]string, len(ds))
		for i, d := range ds {
			level[i] = d.digest
		}
		depth++
		if depth <= 2 || len(level) == 1 {
			fmt.Printf("level %d: %d nodes, first %s\n", depth, len(level), level[0][:16])
		}
	}
	fmt.Printf("merkle root %s at depth %d\n", level[0], depth)
}

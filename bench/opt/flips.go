package main

import "fmt"

func fannkuch(n int) (int, int) {
	perm1 := make([]int, n)
	count := make([]int, n)
	for i := range perm1 {
		perm1[i] = i
	}
	maxFlips, checksum, sign, r := 0, 0, 1, n
	for {
		for r != 1 {
			count[r-1] = r
			r--
		}
		perm := append([]int(nil), perm1...)
		flips := 0
		for perm[0] != 0 {
			head := perm[:perm[0]+1]
			for i, j := 0, len(head)-1; i < j; i, j = i+1, j-1 {
				head[i], head[j] = head[j], head[i]
			}
			flips++
		}
		if flips > maxFlips {
			maxFlips = flips
		}
		checksum += sign * flips
		sign = -sign
		for {
			if r == n {
				return checksum, maxFlips
			}
			p0 := perm1[0]
			copy(perm1[:r], perm1[1:r+1])
			perm1[r] = p0
			count[r]--
			if count[r] > 0 {
				break
			}
			r++
		}
	}
}

func main() {
	n := 10
	c, m := fannkuch(n)
	fmt.Printf("%d\nPfannkuchen(%d) = %d\n", c, n, m)
}

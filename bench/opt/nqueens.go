package main

import "fmt"

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}

func queens(n, row int, cols *[]int) int {
	if row == n {
		return 1
	}
	count := 0
	for c := 0; c < n; c++ {
		ok := true
		for r, cc := range *cols {
			if cc == c || row-r == abs(c-cc) {
				ok = false
				break
			}
		}
		if ok {
			*cols = append(*cols, c)
			count += queens(n, row+1, cols)
			*cols = (*cols)[:len(*cols)-1]
		}
	}
	return count
}

func main() {
	cols := []int{}
	fmt.Println(queens(12, 0, &cols))
}

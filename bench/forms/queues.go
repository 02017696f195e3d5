package main

import (
	"fmt"
	"os"
	"strconv"
)

func main() {
	n := 30000
	if len(os.Args) > 1 {
		n, _ = strconv.Atoi(os.Args[1])
	}
	b := [][]int{{}, {}}
	m := map[string][]int{"q": {}}
	for i := 0; i < n; i++ {
		b[0] = append(b[0], i)
		m["q"] = append(m["q"], i*2)
	}
	sum := 0
	for len(b[0]) > 0 {
		sum += b[0][0]
		b[0] = b[0][1:]
	}
	for len(m["q"]) > 0 {
		sum += m["q"][0]
		m["q"] = m["q"][1:]
	}
	fmt.Println(sum)
}

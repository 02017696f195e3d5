// Go twin of forest.zyl.
package main

import "fmt"

type Node struct {
	weight int
	kids   []int
}

func grow(seed, n int) []Node {
	nodes := []Node{}
	s := seed
	for i := 0; i < n; i++ {
		s = (s*1103515245 + 12345) % 2147483648
		nodes = append(nodes, Node{weight: s % 1000, kids: []int{i*2 + 1, i*2 + 2, s % 7}})
	}
	return nodes
}

func heaviest(nodes []Node) int {
	best := 0
	for _, nd := range nodes {
		if nd.weight > best {
			best = nd.weight
		}
	}
	return best
}

func main() {
	forest := [][]Node{}
	for t := 0; t < 12; t++ {
		forest = append(forest, grow(t+1, 3000))
	}
	weights := make([]int, 5000)
	for w := range weights {
		weights[w] = w * 3 % 101
	}
	check := 0
	for round := 0; round < 4000; round++ {
		lo := round % 6
		for _, tree := range forest[lo : lo+6] {
			for _, nd := range tree[round%50:] {
				check = (check*31 + nd.weight + nd.kids[2]) % 1000000007
			}
			check = (check + len(tree[100:]) + heaviest(tree[:200])) % 1000000007
		}
		sum := 0
		for _, w := range weights[round : round+1000] {
			sum += w
		}
		check = (check + sum) % 1000000007
	}
	fmt.Printf("check %d\n", check)
}

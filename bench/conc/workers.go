package main

import (
	"fmt"
	"strconv"
	"strings"
	"sync"
)

type Job struct{ id, seed int }
type Result struct{ id, hash, sum int }

func work(jobs <-chan Job, results chan<- Result, wg *sync.WaitGroup) {
	defer wg.Done()
	for job := range jobs {
		seed := job.seed
		fields := make([]string, 0)
		for k := 0; k < 40; k++ {
			seed = (seed*1103515245 + 12345) % 2147483648
			fields = append(fields, strconv.Itoa(seed%100000))
		}
		line := strings.Join(fields, ",")
		h := 2166136261
		for i := 0; i < len(line); i++ {
			h = ((h ^ int(line[i])) * 16777619) % 4294967296
		}
		sum := 0
		for _, f := range strings.Split(line, ",") {
			v, _ := strconv.Atoi(f)
			sum += v
		}
		results <- Result{job.id, h, sum}
	}
}

func feed(jobs chan<- Job, n int) {
	for i := 0; i < n; i++ {
		jobs <- Job{i, i*7919 + 1}
	}
	close(jobs)
}

func main() {
	n := 150000
	jobs := make(chan Job, 64)
	results := make(chan Result, 64)
	var wg sync.WaitGroup
	for k := 0; k < 8; k++ {
		wg.Add(1)
		go work(jobs, results, &wg)
	}
	go feed(jobs, n)
	hashes := make([]int, n)
	total := 0
	for k := 0; k < n; k++ {
		r := <-results
		hashes[r.id] = r.hash
		total += r.sum
	}
	wg.Wait()
	mix := 0
	for _, h := range hashes {
		mix = (mix*31 + h) % 1000000007
	}
	fmt.Printf("%d jobs, field total %d\n", n, total)
	fmt.Printf("first %d, last %d, mix %d\n", hashes[0], hashes[n-1], mix)
}

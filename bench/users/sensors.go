package main

import (
	"fmt"
	"math"
	"sort"
	"strings"
	"sync"
)

type Summary struct {
	id                               int
	kind                             string
	n                                int
	mean, dev, lo, hi, p50, p95, p99 float64
	spikes                           int
	spark                            string
}

var kinds = []string{"temp", "humidity", "pressure", "light"}
var bars = []string{"_", ".", "-", "=", "+", "*", "#", "@"}

func readings(id, n int) []float64 {
	seed := id*7919 + 13
	out := make([]float64, 0)
	base := float64(id%4*25 + 10)
	amp := float64(id%7 + 1)
	for i := 0; i < n; i++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		noise := float64(seed/65536%2001-1000) / 1000.0
		phase := float64(i%1440) / 1440.0
		var wave float64
		if phase < 0.5 {
			wave = phase*4.0 - 1.0
		} else {
			wave = 3.0 - phase*4.0
		}
		v := base + amp*wave + float64(i)*0.00005*float64(id%3) + noise*float64(id%5+1)*0.3
		if seed%997 == 0 {
			v += 25.0
		}
		out = append(out, v)
	}
	return out
}

func percentile(sorted []float64, p int) float64 { return sorted[(len(sorted)-1)*p/100] }

func summarise(id, n int) Summary {
	xs := readings(id, n)
	sum := 0.0
	for _, x := range xs {
		sum += x
	}
	mean := sum / float64(n)
	sq := 0.0
	for _, x := range xs {
		sq += (x - mean) * (x - mean)
	}
	dev := math.Sqrt(sq / float64(n))
	sorted := append([]float64(nil), xs...)
	sort.Float64s(sorted)
	lo, hi := sorted[0], sorted[n-1]
	spikes := 0
	for _, x := range xs {
		if x-mean > 3.0*dev || mean-x > 3.0*dev {
			spikes++
		}
	}
	var spark strings.Builder
	w := 90
	bottom, top := percentile(sorted, 1), percentile(sorted, 99)
	for k := 0; k < 16; k++ {
		s := 0.0
		for _, x := range xs[k*w : (k+1)*w] {
			s += x
		}
		level := int(math.Floor((s/float64(w) - bottom) / (top - bottom) * 8.0))
		if level > 7 {
			level = 7
		} else if level < 0 {
			level = 0
		}
		spark.WriteString(bars[level])
	}
	return Summary{id, kinds[id%4], n, mean, dev, lo, hi, percentile(sorted, 50), percentile(sorted, 95), percentile(sorted, 99), spikes, spark.String()}
}

func main() {
	sensors := 48
	jobs := make(chan int, 8)
	out := make(chan Summary, 8)
	var wg sync.WaitGroup
	for i := 0; i < 4; i++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for id := range jobs {
				out <- summarise(id, 200000)
			}
		}()
	}
	go func() {
		for id := 0; id < sensors; id++ {
			jobs <- id
		}
		close(jobs)
	}()
	var got []Summary
	for i := 0; i < sensors; i++ {
		got = append(got, <-out)
	}
	wg.Wait()
	sort.SliceStable(got, func(i, j int) bool { return got[i].id < got[j].id })
	fmt.Println("id kind         mean      dev       lo       hi      p50      p95      p99 spikes spark")
	for _, s := range got {
		fmt.Printf("%2d %-8s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %6d %s\n", s.id, s.kind, s.mean, s.dev, s.lo, s.hi, s.p50, s.p95, s.p99, s.spikes, s.spark)
	}
	noisy := append([]Summary(nil), got...)
	sort.SliceStable(noisy, func(i, j int) bool {
		return -noisy[i].dev/(noisy[i].hi-noisy[i].lo) < -noisy[j].dev/(noisy[j].hi-noisy[j].lo)
	})
	ids := []string{}
	for _, s := range noisy[:5] {
		ids = append(ids, fmt.Sprint(s.id))
	}
	fmt.Printf("noisiest: [%s]\n", strings.Join(ids, ", "))
	byKind := map[string][]float64{}
	var order []string
	for _, s := range got {
		if _, ok := byKind[s.kind]; !ok {
			order = append(order, s.kind)
		}
		byKind[s.kind] = append(byKind[s.kind], s.mean)
	}
	for _, k := range order {
		ms := byKind[k]
		t := 0.0
		for _, m := range ms {
			t += m
		}
		fmt.Printf("%s: %d sensors, mean of means %.4f\n", k, len(ms), t/float64(len(ms)))
	}
}

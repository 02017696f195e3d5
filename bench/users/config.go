package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"os"
	"strings"
)

var seed = 77

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

type Limits struct {
	CPU   float64 `json:"cpu"`
	MemMB int     `json:"mem_mb"`
}

type Service struct {
	Name     string            `json:"name"`
	Port     int               `json:"port"`
	Replicas int               `json:"replicas"`
	Enabled  bool              `json:"enabled"`
	Tags     []string          `json:"tags"`
	Env      map[string]string `json:"env"`
	Limits   Limits            `json:"limits"`
}

type Config struct {
	Version  int       `json:"version"`
	Services []Service `json:"services"`
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	colors := []string{"blue", "green", "red"}
	kinds := []string{"web", "worker", "batch", "cache"}
	levels := []string{"debug", "info", "warn"}
	cpus := []string{"0.25", "0.75", "1.25"}
	var parts []string
	for i := 0; i < 30000; i++ {
		on := "true"
		if rnd()%5 == 0 {
			on = "false"
		}
		reps := rnd() % 4
		tag1 := kinds[rnd()%len(kinds)]
		tag2 := colors[rnd()%len(colors)]
		level := levels[rnd()%len(levels)]
		cpu := cpus[rnd()%len(cpus)]
		mem := (rnd()%8 + 1) * 256
		parts = append(parts, fmt.Sprintf("  {\"name\": \"svc-%05d\", \"port\": %d, \"replicas\": %d, \"enabled\": %s,\n   \"tags\": [\"%s\", \"%s\"], \"env\": {\"LOG\": \"%s\", \"REGION\": \"eu-%d\"},\n   \"limits\": {\"cpu\": %s, \"mem_mb\": %d}}", i, 8000+i, reps, on, tag1, tag2, level, i%7, cpu, mem))
	}
	text := "{\"version\": 3, \"services\": [\n" + strings.Join(parts, ",\n") + "\n]}\n"

	var doc Config
	if err := json.Unmarshal([]byte(text), &doc); err != nil {
		fmt.Fprintln(w, err)
		return
	}
	var kept []Service
	dropped, raised := 0, 0
	totalCPU := 0.0
	for _, s := range doc.Services {
		if !s.Enabled {
			dropped++
			continue
		}
		t := s
		t.Port = s.Port + 1000
		if s.Replicas < 2 {
			t.Replicas = 2
			raised++
		}
		var tags []string
		for _, g := range s.Tags {
			tags = append(tags, strings.ToUpper(g))
		}
		t.Tags = append(tags, "MANAGED")
		t.Env["ZONE"] = fmt.Sprintf("%s.zone-%d", s.Name, s.Port%3)
		t.Limits.CPU = s.Limits.CPU * 2
		totalCPU += t.Limits.CPU
		kept = append(kept, t)
	}
	out, _ := json.Marshal(Config{Version: 4, Services: kept})
	result := string(out)
	sum := 0
	for _, b := range out {
		sum = (sum*31 + int(b)) % 1000000007
	}
	fmt.Fprintln(w, result[:600])
	fmt.Fprintf(w, "%d kept, %d dropped, %d raised, cpu %.2f\n", len(kept), dropped, raised, totalCPU)
	fmt.Fprintf(w, "%d bytes, sum %d\n", len(result), sum)
}

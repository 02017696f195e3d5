// Go twin of template.zyl.
package main

import (
	"fmt"
	"strings"
)

type Node struct {
	kind int // 0 text, 1 variable, 2 each
	s    string
	body []Node
}

type Record struct {
	fields map[string]string
	items  []map[string]string
}

func parse(t string, at int) ([]Node, int) {
	var nodes []Node
	i := at
	for i < len(t) {
		open := strings.Index(t[i:], "{{")
		if open < 0 {
			nodes = append(nodes, Node{kind: 0, s: t[i:]})
			return nodes, len(t)
		}
		open += i
		if open > i {
			nodes = append(nodes, Node{kind: 0, s: t[i:open]})
		}
		close := len(t)
		if c := strings.Index(t[open:], "}}"); c >= 0 {
			close = open + c
		}
		tag := strings.TrimSpace(t[open+2 : close])
		i = close + 2
		if tag == "/each" {
			return nodes, i
		}
		if strings.HasPrefix(tag, "#each ") {
			body, next := parse(t, i)
			nodes = append(nodes, Node{kind: 2, s: strings.TrimSpace(tag[6:]), body: body})
			i = next
		} else {
			nodes = append(nodes, Node{kind: 1, s: tag})
		}
	}
	return nodes, i
}

func render(nodes []Node, fields map[string]string, rec *Record, out *strings.Builder) {
	for _, n := range nodes {
		switch n.kind {
		case 0:
			out.WriteString(n.s)
		case 1:
			out.WriteString(fields[n.s])
		case 2:
			for _, item := range rec.items {
				render(n.body, item, rec, out)
			}
		}
	}
}

func main() {
	src := "Dear {{name}},\nyour order #{{id}} ships to {{city}} ({{zip}}).\n{{#each items}}  - {{title}} x{{qty}} at {{price}}\n{{/each}}Total: {{total}}. Thank you, {{name}}!\n"
	nodes, _ := parse(src, 0)
	first := []string{"Ada", "Brook", "Cyril", "Dana", "Emeka", "Fumiko", "Goran", "Hana"}
	last := []string{"Lovelace", "Okafor", "Tanaka", "Novak", "Silva", "Jensen"}
	cities := []string{"Lyon", "Osaka", "Lagos", "Quito", "Tallinn", "Perth", "Ghent"}
	titles := []string{"lamp", "kettle", "drill", "rope", "atlas", "teapot", "sander", "chess set"}
	seed := 99
	totalLen, lines, hash := 0, 0, 0
	for r := 0; r < 100000; r++ {
		seed = (seed*1103515245 + 12345) % 2147483648
		var items []map[string]string
		total := 0
		for k := 0; k < 1+seed%4; k++ {
			price := 100 + (seed/(k+3))%9000
			qty := 1 + (seed/(k+11))%3
			total += price * qty
			items = append(items, map[string]string{"title": titles[(seed/(k+5))%len(titles)], "qty": fmt.Sprint(qty), "price": fmt.Sprintf("%d.%02d", price/100, price%100)})
		}
		fields := map[string]string{
			"name":  first[seed%len(first)] + " " + last[(seed/8)%len(last)],
			"id":    fmt.Sprint(r + 100000),
			"city":  cities[(seed/64)%len(cities)],
			"zip":   fmt.Sprint((seed/3)%90000 + 10000),
			"total": fmt.Sprintf("%d.%02d", total/100, total%100),
		}
		rec := &Record{fields, items}
		var out strings.Builder
		render(nodes, fields, rec, &out)
		text := out.String()
		totalLen += len(text)
		for _, line := range strings.Split(strings.TrimSuffix(text, "\n"), "\n") {
			lines++
			hash = (hash*31 + len(line)) % 1000000007
		}
		if r%25000 == 0 {
			fmt.Println(text)
		}
	}
	fmt.Printf("%d lines, %d characters, hash %d\n", lines, totalLen, hash)
}

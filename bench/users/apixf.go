package main

import (
	"encoding/json"
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

type Customer struct {
	Name  string   `json:"name"`
	Email string   `json:"email"`
	Tags  []string `json:"tags"`
}

type Order struct {
	ID          int      `json:"id"`
	Customer    Customer `json:"customer"`
	Status      string   `json:"status"`
	AmountCents int      `json:"amount_cents"`
	Created     string   `json:"created"`
	Lines       []int    `json:"lines"`
}

type Page struct {
	Page       int     `json:"page"`
	TotalPages int     `json:"total_pages"`
	Items      []Order `json:"items"`
}

type Slim struct {
	ID    int    `json:"id"`
	Who   string `json:"who"`
	Cents int    `json:"cents"`
	Items int    `json:"items"`
}

type Group struct {
	Tag        string `json:"tag"`
	Orders     int    `json:"orders"`
	TotalCents int    `json:"total_cents"`
	Largest    []int  `json:"largest"`
}

var names = []string{"Ada", "Grace", "Linus", "Ken", "Barbara", "Dennis", "Margaret", "Edsger"}
var tagNames = []string{"retail", "wholesale", "vip", "trial", "export", "staff"}
var statuses = []string{"paid", "paid", "pending", "refunded", "paid", "cancelled"}

func pageText(r *Rng, p, per int) string {
	items := make([]string, 0, per)
	for i := 0; i < per; i++ {
		id := p*per + i
		name := names[r.next(len(names))]
		var tags []string
		for k := r.next(3) + 1; k > 0; k-- {
			tags = append(tags, "\""+tagNames[r.next(len(tagNames))]+"\"")
		}
		var lines []string
		for k := r.next(5); k > 0; k-- {
			lines = append(lines, fmt.Sprint(r.next(900)+100))
		}
		status := statuses[r.next(len(statuses))]
		amount := r.next(30000) * 7
		items = append(items, fmt.Sprintf("{\"id\": %d, \"customer\": {\"name\": \"%s %d\", \"email\": \"%s%d@example.com\", \"tags\": [%s]}, \"status\": \"%s\", \"amount_cents\": %d, \"created\": \"2027-01-%02dT%02d:00:00Z\", \"lines\": [%s]}",
			id, name, id%97, strings.ToLower(name), id%97, strings.Join(tags, ", "), status, amount, id%28+1, id%24, strings.Join(lines, ",")))
	}
	return fmt.Sprintf("{\"page\": %d, \"total_pages\": 24, \"items\": [\n  %s\n]}", p+1, strings.Join(items, ",\n  "))
}

func main() {
	r := &Rng{3}
	var pages []string
	for p := 0; p < 24; p++ {
		pages = append(pages, pageText(r, p, 5000))
	}
	var feed []string
	groups := map[string]*Group{}
	seen := 0
	for _, text := range pages {
		var page Page
		if err := json.Unmarshal([]byte(text), &page); err != nil {
			panic(err)
		}
		for _, o := range page.Items {
			seen++
			if o.Status != "paid" || o.AmountCents < 1000 {
				continue
			}
			b, _ := json.Marshal(Slim{o.ID, o.Customer.Name, o.AmountCents, len(o.Lines)})
			feed = append(feed, string(b))
			for _, t := range o.Customer.Tags {
				g := groups[t]
				if g == nil {
					g = &Group{Tag: t, Largest: []int{}}
					groups[t] = g
				}
				g.Orders++
				g.TotalCents += o.AmountCents
				g.Largest = append(g.Largest, o.AmountCents)
				if len(g.Largest) > 6 {
					sort.Ints(g.Largest)
					g.Largest = append([]int{}, g.Largest[len(g.Largest)-3:]...)
				}
			}
		}
	}
	keys := make([]string, 0)
	for k := range groups {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	out := strings.Join(feed, "\n")
	fmt.Printf("%d orders read, %d kept, feed of %d bytes\n", seen, len(feed), len(out))
	fmt.Println(feed[0])
	fmt.Println(feed[len(feed)-1])
	for _, k := range keys {
		g := groups[k]
		sort.Ints(g.Largest)
		top := g.Largest[len(g.Largest)-3:]
		g.Largest = []int{top[2], top[1], top[0]}
		b, _ := json.Marshal(g)
		fmt.Println(string(b))
	}
}

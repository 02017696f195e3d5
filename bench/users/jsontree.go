package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"os"
	"sort"
	"strings"
)

type Address struct {
	Street string `json:"street"`
	City   string `json:"city"`
	Zip    int    `json:"zip"`
}

type Project struct {
	Code  string `json:"code"`
	Hours int    `json:"hours"`
	Done  bool   `json:"done"`
}

type Employee struct {
	Name     string    `json:"name"`
	Age      int       `json:"age"`
	Address  Address   `json:"address"`
	Skills   []string  `json:"skills"`
	Projects []Project `json:"projects"`
}

type Team struct {
	Name    string     `json:"name"`
	Lead    string     `json:"lead"`
	Members []Employee `json:"members"`
}

type Dept struct {
	Name   string `json:"name"`
	Budget int    `json:"budget"`
	Teams  []Team `json:"teams"`
}

var seed = 11

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

func makeDept(d int) Dept {
	cities := []string{"Oslo", "Lyon", "Kyoto", "Lima", "Perth", "Accra"}
	skills := []string{"go", "sql", "ops", "ml", "ui", "rust", "zyl", "c++"}
	teams := []Team{}
	nt := rnd()%3 + 2
	for t := 0; t < nt; t++ {
		members := []Employee{}
		ne := rnd()%5 + 2
		for e := 0; e < ne; e++ {
			sk := []string{}
			ns := rnd()%4 + 1
			for i := 0; i < ns; i++ {
				sk = append(sk, skills[rnd()%len(skills)])
			}
			ps := []Project{}
			np := rnd()%3 + 1
			for p := 0; p < np; p++ {
				h := rnd() % 400
				ps = append(ps, Project{fmt.Sprintf("P%d-%d-%d-%d", d, t, e, p), h, rnd()%2 == 0})
			}
			st := fmt.Sprintf("%d \"Main\" St", rnd()%200+1)
			city := cities[rnd()%len(cities)]
			addr := Address{st, city, rnd()%90000 + 10000}
			age := rnd()%40 + 20
			members = append(members, Employee{fmt.Sprintf("emp%d_%d_%d", d, t, e), age, addr, sk, ps})
		}
		teams = append(teams, Team{fmt.Sprintf("team%d", t), members[0].Name, members})
	}
	return Dept{fmt.Sprintf("dept%d", d), rnd() * 100, teams}
}

func same(a, b Dept) bool {
	if a.Name != b.Name || a.Budget != b.Budget || len(a.Teams) != len(b.Teams) {
		return false
	}
	for i, t := range a.Teams {
		u := b.Teams[i]
		if t.Name != u.Name || t.Lead != u.Lead || len(t.Members) != len(u.Members) {
			return false
		}
		for j, e := range t.Members {
			f := u.Members[j]
			if e.Name != f.Name || e.Age != f.Age || e.Address != f.Address {
				return false
			}
			if strings.Join(e.Skills, "\x00") != strings.Join(f.Skills, "\x00") || len(e.Projects) != len(f.Projects) {
				return false
			}
			for k, p := range e.Projects {
				if p != f.Projects[k] {
					return false
				}
			}
		}
	}
	return true
}

func main() {
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	depts := []Dept{}
	for d := 0; d < 3000; d++ {
		depts = append(depts, makeDept(d))
	}
	texts := []string{}
	chars := 0
	for _, d := range depts {
		b, _ := json.Marshal(d)
		chars += len(b)
		texts = append(texts, string(b))
	}
	fmt.Fprintf(w, "json chars %d\n", chars)
	fmt.Fprintln(w, texts[0][:160])
	doc := "[" + strings.Join(texts, ",") + "]"
	var items []json.RawMessage
	if err := json.Unmarshal([]byte(doc), &items); err != nil {
		panic(err)
	}
	equal, hours, done := 0, 0, 0
	type na struct{ n, sum int }
	cityAges := map[string]na{}
	for i, item := range items {
		var back Dept
		if err := json.Unmarshal(item, &back); err != nil {
			panic(err)
		}
		if same(depts[i], back) {
			equal++
		}
		for _, t := range back.Teams {
			for _, e := range t.Members {
				for _, p := range e.Projects {
					hours += p.Hours
					if p.Done {
						done++
					}
				}
				c := cityAges[e.Address.City]
				cityAges[e.Address.City] = na{c.n + 1, c.sum + e.Age}
			}
		}
	}
	fmt.Fprintf(w, "depts %d equal %d hours %d done %d\n", len(items), equal, hours, done)
	cs := []string{}
	for c := range cityAges {
		cs = append(cs, c)
	}
	sort.Strings(cs)
	for _, c := range cs {
		fmt.Fprintf(w, "%s: %d people, mean age %d\n", c, cityAges[c].n, cityAges[c].sum/cityAges[c].n)
	}
	skillCount := map[string]int{}
	for _, item := range items {
		var tree map[string]interface{}
		json.Unmarshal(item, &tree)
		for _, t := range tree["teams"].([]interface{}) {
			for _, e := range t.(map[string]interface{})["members"].([]interface{}) {
				for _, s := range e.(map[string]interface{})["skills"].([]interface{}) {
					skillCount[s.(string)]++
				}
			}
		}
	}
	ks := []string{}
	for k := range skillCount {
		ks = append(ks, k)
	}
	sort.Strings(ks)
	for _, k := range ks {
		fmt.Fprintf(w, "%s %d\n", k, skillCount[k])
	}
	var again Dept
	json.Unmarshal(items[2999], &again)
	b, _ := json.Marshal(again)
	fmt.Fprintf(w, "text again equal: %v\n", string(b) == texts[2999])
}

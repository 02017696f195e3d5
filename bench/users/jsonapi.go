package main

import (
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"sort"
	"strconv"
	"strings"
	"sync"
	"sync/atomic"
)

type Item struct {
	ID   int      `json:"id"`
	Name string   `json:"name"`
	Qty  int      `json:"qty"`
	Tags []string `json:"tags"`
}

func (it Item) text() string {
	b, _ := json.Marshal(it)
	return string(b)
}

type refused struct {
	status int
	why    string
}

const (
	rPut = iota
	rGet
	rAdd
	rDelete
	rList
	rStats
)

type route struct{ kind, id int }

func idOf(text string) (int, *refused) {
	n, err := strconv.Atoi(text)
	if err != nil {
		return 0, &refused{400, "bad id " + text}
	}
	return n, nil
}

func parseRoute(r *http.Request) (route, *refused) {
	parts := strings.Split(r.URL.Path, "/")
	n := len(parts)
	m := r.Method
	switch {
	case m == "PUT" && n == 3 && parts[1] == "items":
		id, e := idOf(parts[2])
		return route{rPut, id}, e
	case m == "GET" && n == 3 && parts[1] == "items":
		id, e := idOf(parts[2])
		return route{rGet, id}, e
	case m == "POST" && n == 4 && parts[1] == "items" && parts[3] == "add":
		id, e := idOf(parts[2])
		return route{rAdd, id}, e
	case m == "DELETE" && n == 3 && parts[1] == "items":
		id, e := idOf(parts[2])
		return route{rDelete, id}, e
	case m == "GET" && n == 2 && parts[1] == "items":
		owner := r.URL.Query().Get("owner")
		if owner == "" {
			return route{}, &refused{400, "no owner"}
		}
		id, e := idOf(owner)
		return route{rList, id}, e
	case m == "GET" && r.URL.Path == "/stats":
		return route{rStats, 0}, nil
	}
	return route{}, &refused{404, fmt.Sprintf("no route %s %s", m, r.URL.Path)}
}

type store struct {
	mu     sync.Mutex
	items  map[int]Item
	served int
}

func missing(id int) *refused { return &refused{404, fmt.Sprintf("no item %d", id)} }

func listText(items []Item) string {
	sort.Slice(items, func(i, j int) bool { return items[i].ID < items[j].ID })
	texts := make([]string, len(items))
	for i, it := range items {
		texts[i] = it.text()
	}
	return "[" + strings.Join(texts, ",") + "]"
}

func (s *store) apply(r route, body []byte) (int, string, *refused) {
	s.served++
	switch r.kind {
	case rPut:
		var item Item
		if err := json.Unmarshal(body, &item); err != nil {
			return 0, "", &refused{400, "bad json"}
		}
		if item.Tags == nil {
			item.Tags = []string{}
		}
		if item.ID != r.id {
			return 0, "", &refused{400, fmt.Sprintf("id %d at /items/%d", item.ID, r.id)}
		}
		status := 201
		if _, ok := s.items[r.id]; ok {
			status = 200
		}
		s.items[r.id] = item
		return status, item.text(), nil
	case rGet:
		item, ok := s.items[r.id]
		if !ok {
			return 0, "", missing(r.id)
		}
		return 200, item.text(), nil
	case rAdd:
		var doc struct {
			Qty *int `json:"qty"`
		}
		if err := json.Unmarshal(body, &doc); err != nil {
			return 0, "", &refused{400, "bad json"}
		}
		if doc.Qty == nil {
			return 0, "", &refused{400, "no qty"}
		}
		item, ok := s.items[r.id]
		if !ok {
			return 0, "", missing(r.id)
		}
		item.Qty += *doc.Qty
		s.items[r.id] = item
		return 200, item.text(), nil
	case rDelete:
		if _, ok := s.items[r.id]; !ok {
			return 0, "", missing(r.id)
		}
		delete(s.items, r.id)
		return 204, "", nil
	case rList:
		var mine []Item
		for _, it := range s.items {
			if it.ID/1000 == r.id {
				mine = append(mine, it)
			}
		}
		return 200, listText(mine), nil
	}
	qty := 0
	for _, it := range s.items {
		qty += it.Qty
	}
	return 200, fmt.Sprintf(`{"items":%d,"qty":%d}`, len(s.items), qty), nil
}

func errorJSON(why string) string { return `{"error":"` + why + `"}` }

type rng struct{ state uint64 }

func (r *rng) below(n int) int {
	r.state = r.state*6364136223846793005 + 1442695040888963407
	return int((r.state>>33)&0x7fffffff) % n
}

func fold(sum int, text string) int {
	h := sum
	for i := 0; i < len(text); i++ {
		h = (h*31 + int(text[i])) % 1000000007
	}
	return h
}

type tally struct {
	id, sent, sum, wrong int
	byStatus             map[int]int
}

func (t *tally) take(status int, body string, wantStatus int, wantBody string) {
	t.sent++
	t.byStatus[status]++
	if status != wantStatus || body != wantBody {
		t.wrong++
	}
	t.sum = fold(fold(t.sum, strconv.Itoa(status)), body)
}

var client = &http.Client{Transport: &http.Transport{MaxIdleConnsPerHost: 16}}

func call(method, url, body string) (int, string) {
	req, err := http.NewRequest(method, url, strings.NewReader(body))
	if err != nil {
		panic(err)
	}
	if body != "" {
		req.Header.Set("Content-Type", "application/json")
	}
	resp, err := client.Do(req)
	if err != nil {
		panic(err)
	}
	b, _ := io.ReadAll(resp.Body)
	resp.Body.Close()
	return resp.StatusCode, string(b)
}

func runClient(base string, id, requests int) *tally {
	r := &rng{uint64(1000 + id)}
	model := map[int]Item{}
	t := &tally{id: id, byStatus: map[int]int{}}
	colours := []string{"red", "green", "blue"}
	for step := 0; step < requests; step++ {
		key := id*1000 + r.below(40)
		url := fmt.Sprintf("%s/items/%d", base, key)
		op := r.below(20)
		switch {
		case op < 6:
			item := Item{ID: key, Name: fmt.Sprintf("item-%d-%d", key, step), Qty: r.below(100), Tags: []string{}}
			for k, n := 0, r.below(3); k < n; k++ {
				item.Tags = append(item.Tags, colours[r.below(3)])
			}
			want := 201
			if _, ok := model[key]; ok {
				want = 200
			}
			model[key] = item
			text := item.text()
			status, body := call("PUT", url, text)
			t.take(status, body, want, text)
		case op < 12:
			status, body := call("GET", url, "")
			if item, ok := model[key]; ok {
				t.take(status, body, 200, item.text())
			} else {
				t.take(status, body, 404, errorJSON(fmt.Sprintf("no item %d", key)))
			}
		case op < 15:
			by := r.below(10) - 3
			status, body := call("POST", url+"/add", fmt.Sprintf(`{"qty":%d}`, by))
			if item, ok := model[key]; ok {
				item.Qty += by
				model[key] = item
				t.take(status, body, 200, item.text())
			} else {
				t.take(status, body, 404, errorJSON(fmt.Sprintf("no item %d", key)))
			}
		case op < 17:
			status, body := call("DELETE", url, "")
			if _, ok := model[key]; ok {
				delete(model, key)
				t.take(status, body, 204, "")
			} else {
				t.take(status, body, 404, errorJSON(fmt.Sprintf("no item %d", key)))
			}
		case op < 19:
			status, body := call("GET", fmt.Sprintf("%s/items?owner=%d", base, id), "")
			var mine []Item
			for _, it := range model {
				mine = append(mine, it)
			}
			t.take(status, body, 200, listText(mine))
		default:
			status, body := call("PUT", url, fmt.Sprintf(`{"id":%d,"name":`, key))
			t.take(status, body, 400, errorJSON("bad json"))
		}
	}
	return t
}

func main() {
	st := &store{items: map[int]Item{}}
	var answered int64
	handler := http.HandlerFunc(func(w http.ResponseWriter, req *http.Request) {
		body, _ := io.ReadAll(req.Body)
		status, text := 0, ""
		r, e := parseRoute(req)
		if e == nil {
			st.mu.Lock()
			status, text, e = st.apply(r, body)
			st.mu.Unlock()
		}
		if e != nil {
			status, text = e.status, errorJSON(e.why)
		}
		atomic.AddInt64(&answered, 1)
		w.Header().Set("Content-Type", "application/json")
		w.WriteHeader(status)
		io.WriteString(w, text)
	})
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	srv := &http.Server{Handler: handler}
	go srv.Serve(l)
	base := "http://" + l.Addr().String()
	tallies := make([]*tally, 6)
	var wg sync.WaitGroup
	for id := 0; id < 6; id++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			tallies[id] = runClient(base, id, 600)
		}(id)
	}
	wg.Wait()
	for _, t := range tallies {
		var codes []int
		for c := range t.byStatus {
			codes = append(codes, c)
		}
		sort.Ints(codes)
		var parts []string
		for _, c := range codes {
			parts = append(parts, fmt.Sprintf("%d:%d", c, t.byStatus[c]))
		}
		fmt.Printf("client %d: %d requests, %d wrong, statuses %s, checksum %d\n", t.id, t.sent, t.wrong, strings.Join(parts, " "), t.sum)
	}
	status, body := call("GET", base+"/stats", "")
	fmt.Printf("stats %d %s\n", status, body)
	status, body = call("GET", base+"/nowhere", "")
	fmt.Printf("nowhere %d %s\n", status, body)
	srv.Close()
	fmt.Printf("answered %d requests\n", atomic.LoadInt64(&answered))
	st.mu.Lock()
	fmt.Printf("store applied %d, holds %d\n", st.served, len(st.items))
	st.mu.Unlock()
}

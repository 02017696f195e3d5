// The twin of links.zyl: short links behind a lock.
package main

import (
	"fmt"
	"io"
	"net"
	"net/http"
	"net/url"
	"os"
	"sort"
	"strings"
	"sync"
)

type link struct {
	url  string
	hits int
}

func send(w http.ResponseWriter, status int, body string) {
	if body != "" && w.Header().Get("Content-Type") == "" {
		w.Header().Set("Content-Type", "text/plain; charset=utf-8")
	}
	w.WriteHeader(status)
	io.WriteString(w, body)
}

// The first value of each name in a form, as the zyl program reads it.
func form(body string) map[string]string {
	m := map[string]string{}
	for _, pair := range strings.Split(body, "&") {
		if pair == "" {
			continue
		}
		k, v, _ := strings.Cut(pair, "=")
		name := unescape(k)
		if _, ok := m[name]; !ok {
			m[name] = unescape(v)
		}
	}
	return m
}

func unescape(t string) string {
	if u, err := url.QueryUnescape(t); err == nil {
		return u
	}
	return t
}

func codeOK(c string) bool {
	if len(c) < 1 || len(c) > 16 {
		return false
	}
	for _, r := range c {
		if !(r >= 'a' && r <= 'z' || r >= '0' && r <= '9' || r == '-') {
			return false
		}
	}
	return true
}

func quoted(t string) string {
	var b strings.Builder
	b.WriteByte('"')
	for _, r := range t {
		switch {
		case r == '"':
			b.WriteString("\\\"")
		case r == '\\':
			b.WriteString("\\\\")
		case r < 32:
			fmt.Fprintf(&b, "\\u00%02x", r)
		default:
			b.WriteRune(r)
		}
	}
	b.WriteByte('"')
	return b.String()
}

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(ln.Addr().String()), 0o644)
	var mu sync.Mutex
	links := map[string]*link{}
	next := 0
	http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		p, m := r.URL.Path, r.Method
		switch {
		case p == "/links" && m == "POST":
			body, _ := io.ReadAll(r.Body)
			f := form(string(body))
			u := f["url"]
			if !strings.HasPrefix(u, "http://") && !strings.HasPrefix(u, "https://") {
				send(w, 400, "url wants http:// or https://\n")
				return
			}
			code, given := f["code"]
			if given && !codeOK(code) {
				send(w, 400, "a code is 1 to 16 of a-z, 0-9 and -\n")
				return
			}
			mu.Lock()
			if code == "" {
				next++
				code = fmt.Sprintf("k%d", next)
			}
			_, taken := links[code]
			if !taken {
				links[code] = &link{url: u}
			}
			mu.Unlock()
			if taken {
				send(w, 409, "code "+code+" is taken\n")
				return
			}
			w.Header().Set("Location", "/s/"+code)
			send(w, 201, code+"\n")
		case p == "/links" && m == "GET":
			mu.Lock()
			keys := make([]string, 0, len(links))
			for k := range links {
				keys = append(keys, k)
			}
			sort.Strings(keys)
			var b strings.Builder
			for _, k := range keys {
				fmt.Fprintf(&b, "%s %d %s\n", k, links[k].hits, links[k].url)
			}
			mu.Unlock()
			send(w, 200, b.String())
		case p == "/links":
			w.Header().Set("Allow", "GET, POST")
			send(w, 405, "method not allowed\n")
		case strings.HasPrefix(p, "/s/"):
			code := p[3:]
			switch m {
			case "DELETE":
				mu.Lock()
				_, ok := links[code]
				delete(links, code)
				mu.Unlock()
				if ok {
					send(w, 204, "")
				} else {
					send(w, 404, "no link "+code+"\n")
				}
			case "GET":
				mu.Lock()
				l, ok := links[code]
				to := ""
				if ok {
					l.hits++
					to = l.url
				}
				mu.Unlock()
				if !ok {
					send(w, 404, "no link "+code+"\n")
					return
				}
				w.Header().Set("Location", to)
				send(w, 302, "")
			default:
				w.Header().Set("Allow", "GET, DELETE")
				send(w, 405, "method not allowed\n")
			}
		case strings.HasPrefix(p, "/stats/"):
			code := p[7:]
			if m != "GET" {
				w.Header().Set("Allow", "GET")
				send(w, 405, "method not allowed\n")
				return
			}
			mu.Lock()
			l, ok := links[code]
			var c link
			if ok {
				c = *l
			}
			mu.Unlock()
			if !ok {
				send(w, 404, "no link "+code+"\n")
				return
			}
			w.Header().Set("Content-Type", "application/json")
			send(w, 200, fmt.Sprintf("{\"code\":%s,\"url\":%s,\"hits\":%d}\n", quoted(code), quoted(c.url), c.hits))
		default:
			send(w, 404, "no such page\n")
		}
	}))
}

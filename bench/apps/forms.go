// The forms app's twin with net/http: the same routes and answers.
package main

import (
	"encoding/json"
	"fmt"
	"net"
	"net/http"
	"os"
	"strconv"
	"strings"
	"sync"
)

type session struct {
	User    string `json:"user"`
	Uploads int    `json:"uploads"`
}

type found struct {
	Q     string   `json:"q"`
	Page  int      `json:"page"`
	Words []string `json:"words"`
}

type sum struct {
	Bytes int `json:"bytes"`
	Lines int `json:"lines"`
	Sum   int `json:"sum"`
}

var (
	mu       sync.Mutex
	sessions = map[string]session{}
	next     = 0
)

func send(w http.ResponseWriter, status int, ctype string, body string) {
	if ctype != "" {
		w.Header().Set("Content-Type", ctype)
	}
	w.WriteHeader(status)
	w.Write([]byte(body))
}

func jsonOut(w http.ResponseWriter, status int, v any) {
	b, _ := json.Marshal(v)
	send(w, status, "application/json", string(b)+"\n")
}

func goTo(w http.ResponseWriter, status int, to, cookie string) {
	w.Header().Set("Location", to)
	if cookie != "" {
		w.Header().Set("Set-Cookie", cookie)
	}
	w.WriteHeader(status)
}

func sid(r *http.Request) string {
	c, err := r.Cookie("sid")
	if err != nil {
		return ""
	}
	return c.Value
}

func handle(w http.ResponseWriter, r *http.Request) {
	p, m := r.URL.Path, r.Method
	switch {
	case p == "/login" && m == "GET":
		send(w, 200, "text/html; charset=utf-8", "<form method=post action=/login><input name=user><input name=pass type=password></form>\n")
	case p == "/login" && m == "POST":
		r.ParseForm()
		user := r.PostForm.Get("user")
		if user == "" || r.PostForm.Get("pass") != "secret" {
			send(w, 401, "text/plain; charset=utf-8", "wrong user or password\n")
			return
		}
		mu.Lock()
		next++
		token := fmt.Sprintf("t%d", next)
		sessions[token] = session{User: user}
		mu.Unlock()
		goTo(w, 303, "/me", "sid="+token+"; Path=/; HttpOnly")
	case p == "/me" && m == "GET":
		mu.Lock()
		s, ok := sessions[sid(r)]
		mu.Unlock()
		if !ok {
			goTo(w, 302, "/login", "")
			return
		}
		jsonOut(w, 200, s)
	case p == "/logout" && m == "POST":
		goTo(w, 303, "/login", "sid=; Path=/; Max-Age=0")
	case p == "/search" && m == "GET":
		q := r.URL.Query()
		page := 1
		if v, ok := q["page"]; ok {
			n, err := strconv.Atoi(v[0])
			if err != nil {
				send(w, 400, "application/json", "{\"error\":\"page wants a whole number\"}\n")
				return
			}
			page = n
		}
		words := []string{}
		for _, x := range strings.Fields(q.Get("q")) {
			words = append(words, strings.ToLower(x))
		}
		jsonOut(w, 200, found{Q: q.Get("q"), Page: page, Words: words})
	case p == "/upload" && m == "POST":
		t := sid(r)
		mu.Lock()
		s, ok := sessions[t]
		if ok {
			s.Uploads++
			sessions[t] = s
		}
		mu.Unlock()
		if !ok {
			send(w, 401, "application/json", "{\"error\":\"sign in first\"}\n")
			return
		}
		buf := make([]byte, 65536)
		out := sum{}
		for {
			n, err := r.Body.Read(buf)
			for _, b := range buf[:n] {
				out.Sum += int(b)
				if b == 10 {
					out.Lines++
				}
			}
			out.Bytes += n
			if err != nil {
				break
			}
		}
		jsonOut(w, 200, out)
	case p == "/login" || p == "/me" || p == "/logout" || p == "/search" || p == "/upload":
		send(w, 405, "text/plain; charset=utf-8", "method not allowed\n")
	default:
		send(w, 404, "text/plain; charset=utf-8", "not found\n")
	}
}

func main() {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	os.WriteFile(os.Args[1], []byte(l.Addr().String()), 0o644)
	http.Serve(l, http.HandlerFunc(handle))
}

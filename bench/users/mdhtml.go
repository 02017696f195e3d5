package main

import (
	"fmt"
	"sort"
	"strings"
)

type Rng struct{ seed int }

func (r *Rng) next(n int) int {
	r.seed = (r.seed*1103515245 + 12345) % 2147483648
	return (r.seed / 65536) % n
}

var words = []string{"alpha", "Beta", "gamma", "x<y", "R&D", "delta", "\"quoted\"", "epsilon", "zeta", "eta"}

func phrase(r *Rng, n int) string {
	ws := make([]string, 0, n)
	for i := 0; i < n; i++ {
		w := words[r.next(len(words))]
		switch k := r.next(30); k {
		case 0:
			ws = append(ws, "*"+w+"*")
		case 1:
			ws = append(ws, "**"+w+"**")
		case 2:
			ws = append(ws, "`"+w+"`")
		case 3:
			ws = append(ws, fmt.Sprintf("[%s](https://example.com/%d?a=1&b=2)", w, r.next(500)))
		case 4:
			ws = append(ws, fmt.Sprintf("![%s](/img/%d.png)", w, r.next(90)))
		default:
			ws = append(ws, w)
		}
	}
	return strings.Join(ws, " ")
}

func document(r *Rng, lines int) []string {
	var out []string
	for len(out) < lines {
		switch k := r.next(12); k {
		case 0:
			h := strings.Repeat("#", r.next(3)+1)
			p := phrase(r, r.next(4)+1)
			out = append(out, fmt.Sprintf("%s %s %d", h, p, len(out)))
		case 1:
			for n := r.next(4) + 1; n > 0; n-- {
				ind := strings.Repeat("  ", r.next(3))
				out = append(out, ind+"- "+phrase(r, r.next(6)+1))
			}
		case 2:
			for n := r.next(3) + 1; n > 0; n-- {
				q := strings.Repeat("> ", r.next(2)+1)
				out = append(out, q+phrase(r, r.next(8)+1))
			}
		case 3:
			cols := r.next(3) + 2
			var hs, seps []string
			for c := 0; c < cols; c++ {
				hs = append(hs, phrase(r, 1))
				seps = append(seps, "---")
			}
			out = append(out, "| "+strings.Join(hs, " | ")+" |")
			out = append(out, "|"+strings.Join(seps, "|")+"|")
			for n := r.next(4) + 1; n > 0; n-- {
				var cs []string
				for c := 0; c < cols; c++ {
					cs = append(cs, fmt.Sprint(r.next(1000)))
				}
				out = append(out, "| "+strings.Join(cs, " | ")+" |")
			}
		case 4:
			out = append(out, "```", "if a < b && c > d { print(\"<tag>\") }", "```")
		default:
			for n := r.next(3) + 1; n > 0; n-- {
				out = append(out, phrase(r, r.next(12)+3))
			}
		}
		out = append(out, "")
	}
	return out
}

func escape(s string) string {
	s = strings.ReplaceAll(s, "&", "&amp;")
	s = strings.ReplaceAll(s, "<", "&lt;")
	s = strings.ReplaceAll(s, ">", "&gt;")
	return strings.ReplaceAll(s, "\"", "&quot;")
}

func isAlnum(c byte) bool { return c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' }

func slug(s string) string {
	var b strings.Builder
	dash := false
	for _, c := range []byte(strings.ToLower(s)) {
		if isAlnum(c) {
			b.WriteByte(c)
			dash = false
		} else if !dash && b.Len() > 0 {
			b.WriteByte('-')
			dash = true
		}
	}
	return strings.TrimSuffix(b.String(), "-")
}

func inline(s string) string {
	var out strings.Builder
	em, strong, code := false, false, false
	i, plain := 0, 0
	n := len(s)
	for i < n {
		c := s[i]
		if c != '*' && c != '`' && c != '[' && c != '!' {
			i++
			continue
		}
		if plain < i {
			out.WriteString(escape(s[plain:i]))
		}
		if c == '`' {
			if code {
				out.WriteString("</code>")
			} else {
				out.WriteString("<code>")
			}
			code = !code
			i++
		} else if code {
			out.WriteString(escape(string(c)))
			i++
		} else if c == '*' && i+1 < n && s[i+1] == '*' {
			if strong {
				out.WriteString("</strong>")
			} else {
				out.WriteString("<strong>")
			}
			strong = !strong
			i += 2
		} else if c == '*' {
			if em {
				out.WriteString("</em>")
			} else {
				out.WriteString("<em>")
			}
			em = !em
			i++
		} else {
			image := c == '!'
			open := i
			if image {
				open = i + 1
			}
			close, end := -1, -1
			if open < n && s[open] == '[' {
				if at := strings.Index(s[open:], "]("); at >= 0 {
					close = open + at
					if e := strings.Index(s[close+2:], ")"); e >= 0 {
						end = close + 2 + e
					}
				}
			}
			if end >= 0 {
				label := escape(s[open+1 : close])
				url := escape(s[close+2 : end])
				if image {
					out.WriteString("<img src=\"" + url + "\" alt=\"" + label + "\">")
				} else {
					out.WriteString("<a href=\"" + url + "\">" + label + "</a>")
				}
				i = end + 1
			} else {
				out.WriteByte(c)
				i++
			}
		}
		plain = i
	}
	if plain < n {
		out.WriteString(escape(s[plain:]))
	}
	if code {
		out.WriteString("</code>")
	}
	if strong {
		out.WriteString("</strong>")
	}
	if em {
		out.WriteString("</em>")
	}
	return out.String()
}

type Heading struct {
	level    int
	id, text string
}

func convert(lines []string, toc *[]Heading) []string {
	var out, para []string
	var lists []int
	i := 0
	for i < len(lines) {
		line := lines[i]
		t := strings.TrimSpace(line)
		isItem := strings.HasPrefix(t, "- ")
		if (t == "" || isItem || strings.HasPrefix(t, "#") || strings.HasPrefix(t, ">") || strings.HasPrefix(t, "|") || strings.HasPrefix(t, "```")) && len(para) > 0 {
			out = append(out, "<p>"+inline(strings.Join(para, " "))+"</p>")
			para = para[:0]
		}
		if !isItem {
			for len(lists) > 0 {
				out = append(out, "</ul>")
				lists = lists[:len(lists)-1]
			}
		}
		switch {
		case t == "":
			i++
		case isItem:
			depth := (len(line) - len(strings.TrimLeft(line, " \t"))) / 2
			for len(lists) > 0 && lists[len(lists)-1] > depth {
				out = append(out, "</ul>")
				lists = lists[:len(lists)-1]
			}
			if len(lists) == 0 || lists[len(lists)-1] < depth {
				out = append(out, "<ul>")
				lists = append(lists, depth)
			}
			out = append(out, "<li>"+inline(t[2:])+"</li>")
			i++
		case strings.HasPrefix(t, "#"):
			level := 0
			for level < len(t) && t[level] == '#' {
				level++
			}
			text := strings.TrimSpace(t[level:])
			id := fmt.Sprintf("%s-%d", slug(text), len(*toc))
			*toc = append(*toc, Heading{level, id, text})
			out = append(out, fmt.Sprintf("<h%d id=\"%s\">%s</h%d>", level, id, inline(text), level))
			i++
		case strings.HasPrefix(t, ">"):
			var inner []string
			for i < len(lines) && strings.HasPrefix(strings.TrimSpace(lines[i]), ">") {
				q := strings.TrimSpace(lines[i])
				inner = append(inner, strings.TrimLeft(q[1:], " \t"))
				i++
			}
			out = append(out, "<blockquote>")
			out = append(out, convert(inner, toc)...)
			out = append(out, "</blockquote>")
		case strings.HasPrefix(t, "|"):
			out = append(out, "<table>")
			row := 0
			for i < len(lines) && strings.HasPrefix(strings.TrimSpace(lines[i]), "|") {
				cells := strings.Split(strings.TrimSpace(lines[i]), "|")
				if row != 1 {
					tag := "td"
					if row == 0 {
						tag = "th"
					}
					var b strings.Builder
					b.WriteString("<tr>")
					for _, c := range cells[1 : len(cells)-1] {
						b.WriteString("<" + tag + ">" + inline(strings.TrimSpace(c)) + "</" + tag + ">")
					}
					b.WriteString("</tr>")
					out = append(out, b.String())
				}
				row++
				i++
			}
			out = append(out, "</table>")
		case strings.HasPrefix(t, "```"):
			i++
			out = append(out, "<pre><code>")
			for i < len(lines) && !strings.HasPrefix(strings.TrimSpace(lines[i]), "```") {
				out = append(out, escape(lines[i]))
				i++
			}
			out = append(out, "</code></pre>")
			i++
		default:
			para = append(para, t)
			i++
		}
	}
	if len(para) > 0 {
		out = append(out, "<p>"+inline(strings.Join(para, " "))+"</p>")
	}
	for len(lists) > 0 {
		out = append(out, "</ul>")
		lists = lists[:len(lists)-1]
	}
	return out
}

func main() {
	r := &Rng{8}
	doc := document(r, 600000)
	var toc []Heading
	html := convert(doc, &toc)
	counts := map[string]int{}
	chars := 0
	for _, l := range html {
		chars += len(l)
		if strings.HasPrefix(l, "<") {
			end := strings.Index(l, ">")
			if end < 0 {
				end = len(l)
			}
			sp := strings.Index(l, " ")
			if sp < 0 {
				sp = len(l)
			}
			if sp < end {
				end = sp
			}
			counts[l[1:end]]++
		}
	}
	for _, h := range toc[:12] {
		fmt.Printf("%s- [%s](#%s)\n", strings.Repeat("  ", h.level-1), h.text, h.id)
	}
	for _, l := range html[:30] {
		fmt.Println(l)
	}
	keys := make([]string, 0)
	for k := range counts {
		keys = append(keys, k)
	}
	sort.Strings(keys)
	for _, k := range keys {
		fmt.Printf("%-12s %7d\n", k, counts[k])
	}
	fmt.Printf("%d lines in, %d lines out, %d characters, %d headings\n", len(doc), len(html), chars, len(toc))
}

// A markdown-to-HTML converter over a generated 20 MB document: headings,
// bullet and numbered lists, code fences and paragraphs, with inline
// emphasis, strong text, code spans and HTML escapes.
package main

import (
	"fmt"
	"strings"
)

var seed = 4242

func rnd() int {
	seed = (seed*1103515245 + 12345) % 2147483648
	return seed / 65536
}

var words = []string{"zyl", "compiler", "fast", "memory", "tree", "list", "map", "value", "task", "lexer", "parser", "type", "check", "build", "run", "heap", "stack", "page", "text", "rule"}

func phrase(n int) string {
	ws := make([]string, 0, n)
	for i := 0; i < n; i++ {
		w := words[rnd()%len(words)]
		switch rnd() % 24 {
		case 0:
			w = "*" + w + "*"
		case 1:
			w = "**" + w + "**"
		case 2:
			w = "`" + w + "<T>`"
		case 3:
			w = w + " & co"
		case 4:
			w = "a<" + w + ">"
		case 5:
			w = "\"" + w + "\""
		}
		ws = append(ws, w)
	}
	return strings.Join(ws, " ")
}

func generate(size int) string {
	var lines []string
	total := 0
	for total < size {
		k := rnd() % 10
		var block []string
		switch {
		case k == 0:
			block = append(block, strings.Repeat("#", rnd()%3+1)+" "+phrase(rnd()%5+2))
		case k <= 2:
			for n := rnd()%4 + 2; n > 0; n-- {
				block = append(block, "- "+phrase(rnd()%6+3))
			}
		case k == 3:
			n := rnd()%3 + 2
			for i := 1; i <= n; i++ {
				block = append(block, fmt.Sprintf("%d. %s", i, phrase(rnd()%6+3)))
			}
		case k == 4:
			block = append(block, "```")
			for n := rnd()%3 + 2; n > 0; n-- {
				block = append(block, fmt.Sprintf("if a < %d && b > c { x = \"*y*\" }", rnd()%100))
			}
			block = append(block, "```")
		default:
			for n := rnd()%4 + 1; n > 0; n-- {
				block = append(block, phrase(rnd()%8+8))
			}
		}
		block = append(block, "")
		for _, l := range block {
			total += len(l) + 1
		}
		lines = append(lines, block...)
	}
	return strings.Join(lines, "\n")
}

func escape(b *strings.Builder, c byte) {
	switch c {
	case '<':
		b.WriteString("&lt;")
	case '>':
		b.WriteString("&gt;")
	case '&':
		b.WriteString("&amp;")
	case '"':
		b.WriteString("&quot;")
	default:
		b.WriteByte(c)
	}
}

func inline(b *strings.Builder, s string) {
	em, strong := false, false
	for i := 0; i < len(s); i++ {
		c := s[i]
		if c == '`' {
			end := strings.IndexByte(s[i+1:], '`')
			if end >= 0 {
				b.WriteString("<code>")
				for j := i + 1; j < i+1+end; j++ {
					escape(b, s[j])
				}
				b.WriteString("</code>")
				i += end + 1
				continue
			}
		}
		if c == '*' && i+1 < len(s) && s[i+1] == '*' {
			if strong {
				b.WriteString("</strong>")
			} else {
				b.WriteString("<strong>")
			}
			strong = !strong
			i++
			continue
		}
		if c == '*' {
			if em {
				b.WriteString("</em>")
			} else {
				b.WriteString("<em>")
			}
			em = !em
			continue
		}
		escape(b, c)
	}
}

func main() {
	doc := generate(20000000)
	var b strings.Builder
	list := ""
	para, code := false, false
	counts := map[string]int{}
	closeBlock := func() {
		if para {
			b.WriteString("</p>\n")
			para = false
		}
		if list != "" {
			b.WriteString("</" + list + ">\n")
			list = ""
		}
	}
	item := func(kind, text string) {
		if para {
			b.WriteString("</p>\n")
			para = false
		}
		if list != kind {
			closeBlock()
			b.WriteString("<" + kind + ">\n")
			list = kind
			counts[kind]++
		}
		b.WriteString("<li>")
		inline(&b, text)
		b.WriteString("</li>\n")
		counts["li"]++
	}
	for _, line := range strings.Split(doc, "\n") {
		if code {
			if line == "```" {
				b.WriteString("</code></pre>\n")
				code = false
			} else {
				for i := 0; i < len(line); i++ {
					escape(&b, line[i])
				}
				b.WriteString("\n")
			}
			continue
		}
		if strings.HasPrefix(line, "```") {
			closeBlock()
			b.WriteString("<pre><code>")
			code = true
			counts["pre"]++
			continue
		}
		if strings.TrimSpace(line) == "" {
			closeBlock()
			continue
		}
		if line[0] == '#' {
			level := 0
			for level < len(line) && line[level] == '#' {
				level++
			}
			closeBlock()
			fmt.Fprintf(&b, "<h%d>", level)
			inline(&b, strings.TrimSpace(line[level:]))
			fmt.Fprintf(&b, "</h%d>\n", level)
			counts[fmt.Sprintf("h%d", level)]++
			continue
		}
		if strings.HasPrefix(line, "- ") {
			item("ul", line[2:])
			continue
		}
		if dot := strings.Index(line, ". "); dot > 0 && line[0] >= '0' && line[0] <= '9' {
			item("ol", line[dot+2:])
			continue
		}
		if para {
			b.WriteString("\n")
		} else {
			closeBlock()
			b.WriteString("<p>")
			para = true
			counts["p"]++
		}
		inline(&b, line)
	}
	closeBlock()
	html := b.String()
	out := strings.Split(html, "\n")
	for _, l := range out[:24] {
		fmt.Println(l)
	}
	fmt.Println("...")
	for _, l := range out[len(out)-6:] {
		fmt.Println(l)
	}
	hash := uint32(2166136261)
	for i := 0; i < len(html); i++ {
		hash = (hash ^ uint32(html[i])) * 16777619
	}
	for _, k := range []string{"h1", "h2", "h3", "p", "ul", "ol", "li", "pre"} {
		fmt.Printf("%-4s %8d\n", k, counts[k])
	}
	fmt.Printf("%d bytes of markdown, %d bytes of html in %d lines, hash %d\n", len(doc), len(html), len(out), hash)
}

// The C twin of work.zyl, run in the C locale: POSIX extended patterns with
// glibc's \b and \w; on these patterns leftmost-longest and leftmost-first agree.
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Reads a whole file into a buffer the caller owns, sets n to the bytes read and adds a null,
// which regexec and the string functions need to find the end.
static char* slurp(const char* path, size_t* n) {
    FILE* f = fopen(path, "rb");
    fseek(f, 0, SEEK_END);
    *n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* b = malloc(*n + 1);
    *n = fread(b, 1, *n, f);
    b[*n] = 0;
    fclose(f);
    return b;
}

int main(int argc, char** argv) {
    size_t n;
    char* text = slurp(argv[2], &n);
    const char* mode = argv[1];
    regex_t r;
    regmatch_t m[4];
    if (!strcmp(mode, "words") || !strcmp(mode, "alt")) {
        regcomp(&r, !strcmp(mode, "words") ? "\\b[a-z]+ing\\b" : "[A-Z][a-z]+ing|[0-9]+-[0-9]+", REG_EXTENDED);
        long count = 0, total = 0;
        char* p = text;
        int flags = 0;
        while (*p && regexec(&r, p, 1, m, flags) == 0) {
            count++;
            total += m[0].rm_eo - m[0].rm_so;
            // Offsets are relative to p. An empty match moves one character further, or the loop
            // would find it again forever.
            p += m[0].rm_eo > m[0].rm_so ? m[0].rm_eo : m[0].rm_eo + 1;
            // p is now inside the text, so a ^ must not match there.
            flags = REG_NOTBOL;
        }
        printf("%ld %ld\n", count, total);
    } else if (!strcmp(mode, "captures")) {
        regcomp(&r, "(\\w+)@(\\w+)\\.(com|org|net)", REG_EXTENDED);
        long hits = 0, total = 0;
        char* line = text;
        while (*line) {
            char* nl = strchr(line, '\n');
            // Cutting the text at the newline keeps a match within its line, since without
            // REG_NEWLINE a class such as [^ ] would also take newlines.
            if (nl) *nl = 0;
            if (regexec(&r, line, 4, m, 0) == 0) {
                hits++;
                // Group 0 is the whole match and counts too: a match of 12 characters with groups
                // of 3, 4 and 3 adds 22.
                for (int g = 0; g < 4; g++)
                    if (m[g].rm_so >= 0) total += m[g].rm_eo - m[g].rm_so;
            }
            if (!nl) break;
            line = nl + 1;
        }
        printf("%ld %ld\n", hits, total);
    } else if (!strcmp(mode, "logs")) {
        // The log holds no tabs: [^ ] is \S there.
        regmatch_t g[7];
        regcomp(&r, "^([^ ]+) [^ ]+ [^ ]+ \\[([^]]+)\\] \"([^ ]+) ([^ ]+) [^\"]*\" ([0-9]+) ([0-9]+)", REG_EXTENDED);
        long hits = 0, sent = 0, errors = 0, total = 0;
        char* line = text;
        while (*line) {
            char* nl = strchr(line, '\n');
            if (nl) *nl = 0;
            if (regexec(&r, line, 7, g, 0) == 0) {
                hits++;
                // atol stops at the first character that isn't a digit, so the group can be read
                // in place without copying it out.
                sent += atol(line + g[6].rm_so);
                if (atol(line + g[5].rm_so) >= 400) errors++;
                // Adds the lengths of the first field, the bracketed part and the second word
                // inside the quotes.
                total += (g[1].rm_eo - g[1].rm_so) + (g[2].rm_eo - g[2].rm_so) + (g[4].rm_eo - g[4].rm_so);
            }
            if (!nl) break;
            line = nl + 1;
        }
        printf("%ld %ld %ld %ld\n", hits, sent, errors, total);
    } else if (!strcmp(mode, "fields")) {
        regmatch_t g[9];
        // The $ needs the line cut at its newline, as above. Group 2 ends at the first colon in
        // the brackets and group 3 is the two digits after it.
        regcomp(&r, "^([^ ]+) [^ ]+ [^ ]+ \\[([^:]+):([0-9][0-9]):[^]]*\\] \"([A-Za-z0-9_]+) ([^ ]+) [^\"]*\" ([0-9]{3}) ([0-9]+) \"[^\"]*\" \"([^\"]*)\"$", REG_EXTENDED);
        long hits = 0, sent = 0, hours = 0, total = 0;
        char* line = text;
        while (*line) {
            char* nl = strchr(line, '\n');
            if (nl) *nl = 0;
            if (regexec(&r, line, 9, g, 0) == 0) {
                hits++;
                sent += atol(line + g[7].rm_so);
                // atol reads in base ten, so "08" counts as 8.
                hours += atol(line + g[3].rm_so);
                total += (g[5].rm_eo - g[5].rm_so) + (g[8].rm_eo - g[8].rm_so);
            }
            if (!nl) break;
            line = nl + 1;
        }
        printf("%ld %ld %ld %ld\n", hits, sent, hours, total);
    } else {
        // Any other mode rewrites three dash-separated numbers in reverse order with dots, so
        // 12-34-56 becomes 56.34.12.
        regcomp(&r, "([0-9]+)-([0-9]+)-([0-9]+)", REG_EXTENDED);
        size_t cap = n + n / 2 + 65, len = 0;
        char* out = malloc(cap);
        char* p = text;
        int flags = 0;
        while (*p && regexec(&r, p, 4, m, flags) == 0) {
            memcpy(out + len, p, m[0].rm_so);
            len += m[0].rm_so;
            // Two dots replace two dashes, so the output is as long as the input and fits in cap.
            for (int g = 3; g >= 1; g--) {
                memcpy(out + len, p + m[g].rm_so, m[g].rm_eo - m[g].rm_so);
                len += m[g].rm_eo - m[g].rm_so;
                if (g > 1) out[len++] = '.';
            }
            // A match has at least five characters, so p moves forward without the extra step for
            // empty matches.
            p += m[0].rm_eo;
            flags = REG_NOTBOL;
        }
        // Copies what follows the last match, or the whole text if nothing matched.
        size_t rest = strlen(p);
        memcpy(out + len, p, rest);
        len += rest;
        out[len] = 0;
        char* nl = strchr(out, '\n');
        // Prints the full output length but only the first line of the text.
        printf("%zu %.*s\n", len, (int)(nl ? nl - out : (long)len), out);
    }
    return 0;
}

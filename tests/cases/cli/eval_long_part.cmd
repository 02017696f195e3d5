eval "$("$EXE" eval "$(perl -e 'print "\"", "{x}" x 3000, "\""')" 2>&1 | awk '{ t++ } length > 400 { n++ } END { print "(" t ", " n + 0 ")" }')"

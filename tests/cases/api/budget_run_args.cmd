run --budget 200 src/words.zyl --budget 5 --json x

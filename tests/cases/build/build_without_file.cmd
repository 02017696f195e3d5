build -o out

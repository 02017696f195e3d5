pkg update

help mir

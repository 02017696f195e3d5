mir --passes mulguard products_guarded_next.mir

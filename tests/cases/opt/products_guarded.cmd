mir --passes mulguard products_guarded.mir

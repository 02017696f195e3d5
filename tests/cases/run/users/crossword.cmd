run "../../../../bench/users/crossword.zyl" 600

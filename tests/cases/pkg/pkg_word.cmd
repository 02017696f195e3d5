pkg foo

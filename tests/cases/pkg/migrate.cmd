fix --migrate old

explain other.rule.1

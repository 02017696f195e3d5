ask std --sig "str -> List[str]"

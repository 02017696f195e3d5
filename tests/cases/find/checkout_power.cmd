ask std power

card

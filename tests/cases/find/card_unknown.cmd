card nosuch

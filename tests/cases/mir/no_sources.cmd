mir notes_only

mir --passes entryver entry_versions.mir

explain mid

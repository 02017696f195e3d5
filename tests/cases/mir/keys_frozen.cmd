mir ../run/memory/keys_frozen_walk.zyl

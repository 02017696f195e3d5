run keys_frozen_walk.zyl

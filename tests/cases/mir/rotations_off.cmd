mir rotations.zyl

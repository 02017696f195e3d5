run spin_lost_wake.zyl

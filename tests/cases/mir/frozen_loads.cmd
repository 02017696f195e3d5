mir frozen_loads.zyl

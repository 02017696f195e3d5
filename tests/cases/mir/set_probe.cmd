mir set_probe.zyl

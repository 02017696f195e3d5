mir ../run/memory/take_mut_unseen.zyl

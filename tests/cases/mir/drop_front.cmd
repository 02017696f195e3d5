mir drop_front.zyl

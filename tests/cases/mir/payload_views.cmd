mir payload_views.zyl

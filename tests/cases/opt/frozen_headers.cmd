mir frozen_headers.zyl

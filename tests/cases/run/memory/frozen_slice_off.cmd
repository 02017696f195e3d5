run frozen_slice.zyl

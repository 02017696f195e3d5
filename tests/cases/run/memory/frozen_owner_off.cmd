run frozen_owner.zyl

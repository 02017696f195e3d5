mir impl_without_self.zyl

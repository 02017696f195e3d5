run recv_for_wait.zyl

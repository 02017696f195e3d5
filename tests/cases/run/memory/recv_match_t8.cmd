run recv_match.zyl

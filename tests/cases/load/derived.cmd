load derived

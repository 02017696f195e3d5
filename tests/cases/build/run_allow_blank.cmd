run --allow " , " allow/env_read.zyl

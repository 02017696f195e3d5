run --allow fs.read=.,envv=HOME allow/env_read.zyl

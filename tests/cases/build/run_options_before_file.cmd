run --timeout 300 --max-memory 64 --allow fs=. missing.zyl

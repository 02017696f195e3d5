mir keys_contains.zyl

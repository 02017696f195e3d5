help --keywords check

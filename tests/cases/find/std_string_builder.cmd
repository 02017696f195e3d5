ask std string builder

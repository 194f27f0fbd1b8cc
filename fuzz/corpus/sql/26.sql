SELECT "cUF_5", q'[x]', 1e3, .5, -1 FROM DUAL -- fim

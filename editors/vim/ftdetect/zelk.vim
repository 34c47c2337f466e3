" zelk build scripts, the files zelkc runs.
autocmd BufNewFile,BufRead *.4zk setfiletype zelk

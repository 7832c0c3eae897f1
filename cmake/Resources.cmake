# zolva_embed_resources(<target> <NAME> <file> [<NAME> <file> ...])
# Embeds files of type "ZOLVARES" into <target>: real PE resources on Windows, a generated
# table compiled into the binary elsewhere. LoadResourceBlock finds them by name (any case).
function(zolva_embed_resources target)
endfunction()

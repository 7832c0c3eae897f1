# The files the platform tests load back from the foundation test program.
zolva_embed_resources(zolva_foundation_tests
  ZolvaTest.Bin ${CMAKE_CURRENT_LIST_DIR}/fixtures/embedded.bin
  second.txt ${CMAKE_CURRENT_LIST_DIR}/fixtures/second.txt
  SIGNED-TINY.EXE ${CMAKE_CURRENT_LIST_DIR}/fixtures/signed-tiny.exe)

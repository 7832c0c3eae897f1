# The files Resources_test.cpp loads back from the foundation test program.
zolva_embed_resources(zolva_foundation_tests
  ZolvaTest.Bin ${CMAKE_CURRENT_LIST_DIR}/fixtures/embedded.bin
  second.txt ${CMAKE_CURRENT_LIST_DIR}/fixtures/second.txt)

# The files the platform tests load back: embedded into the foundation test program, and into
# a small loadable module that carries files of its own.
zolva_embed_resources(zolva_foundation_tests
  ZolvaTest.Bin ${CMAKE_CURRENT_LIST_DIR}/fixtures/embedded.bin
  second.txt ${CMAKE_CURRENT_LIST_DIR}/fixtures/second.txt
  SIGNED-TINY.EXE ${CMAKE_CURRENT_LIST_DIR}/fixtures/signed-tiny.exe)

if(NOT TARGET zolva_resource_module)
  set(module_source ${CMAKE_CURRENT_BINARY_DIR}/zolva_resource_module.cpp)
  file(WRITE ${module_source}
    "// A module whose only content is its embedded files.\n"
    "extern \"C\" int ZolvaResourceModuleMarker() { return 1; }\n")
  add_library(zolva_resource_module MODULE ${module_source})
  set_target_properties(zolva_resource_module PROPERTIES PREFIX "")
  target_link_libraries(zolva_resource_module PRIVATE zolva_foundation)
  zolva_embed_resources(zolva_resource_module
    Module.Txt ${CMAKE_CURRENT_LIST_DIR}/fixtures/second.txt)
endif()
add_dependencies(zolva_foundation_tests zolva_resource_module)

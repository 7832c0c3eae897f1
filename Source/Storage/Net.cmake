# The transfer engine's sources sit in this folder and are globbed with the rest of the
# storage layer; they need libcurl.
target_link_libraries(zolva_storage PRIVATE zolva_dep_curl)

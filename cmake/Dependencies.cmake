# Third-party libraries, as interface targets our code links against:
#   zolva_dep_zlib  zolva_dep_lzma  zolva_dep_curl  zolva_dep_luajit  zolva_dep_json
# Linux takes Debian's development packages. The Windows presets take the libraries that
# scripts/thirdparty.sh cross-builds once per machine into a cache outside the repository.

if(WIN32)
  if(DEFINED ENV{ZOLVA_THIRDPARTY})
    set(_tp_root "$ENV{ZOLVA_THIRDPARTY}")
  else()
    set(_tp_root "$ENV{HOME}/.cache/zolva-thirdparty")
  endif()
  set(ZOLVA_THIRDPARTY_DIR "${_tp_root}/${ZOLVA_TRIPLET}" CACHE PATH "Cross-built third-party prefix")
  if(NOT EXISTS "${ZOLVA_THIRDPARTY_DIR}/lib")
    message(FATAL_ERROR "Third-party libraries for ${ZOLVA_TRIPLET} are missing in ${ZOLVA_THIRDPARTY_DIR}; run scripts/thirdparty.sh")
  endif()

  add_library(zolva_dep_zlib INTERFACE)
  target_link_libraries(zolva_dep_zlib INTERFACE /usr/${ZOLVA_TRIPLET}/lib/libz.a)

  add_library(zolva_dep_lzma INTERFACE)
  target_include_directories(zolva_dep_lzma SYSTEM INTERFACE ${ZOLVA_THIRDPARTY_DIR}/include)
  target_compile_definitions(zolva_dep_lzma INTERFACE LZMA_API_STATIC)
  target_link_libraries(zolva_dep_lzma INTERFACE ${ZOLVA_THIRDPARTY_DIR}/lib/liblzma.a)

  add_library(zolva_dep_curl INTERFACE)
  target_include_directories(zolva_dep_curl SYSTEM INTERFACE ${ZOLVA_THIRDPARTY_DIR}/include)
  target_compile_definitions(zolva_dep_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(zolva_dep_curl INTERFACE ${ZOLVA_THIRDPARTY_DIR}/lib/libcurl.a
    zolva_dep_zlib ws2_32 crypt32 secur32 bcrypt advapi32 normaliz wldap32 iphlpapi)

  add_library(zolva_dep_luajit INTERFACE)
  target_include_directories(zolva_dep_luajit SYSTEM INTERFACE ${ZOLVA_THIRDPARTY_DIR}/include/luajit-2.1)
  target_link_libraries(zolva_dep_luajit INTERFACE ${ZOLVA_THIRDPARTY_DIR}/lib/libluajit-5.1.a)

  add_library(zolva_dep_json INTERFACE)
  target_include_directories(zolva_dep_json SYSTEM INTERFACE ${ZOLVA_THIRDPARTY_DIR}/json-include)
else()
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
  pkg_check_modules(CURL IMPORTED_TARGET libcurl)
  pkg_check_modules(LUAJIT IMPORTED_TARGET luajit)
  find_package(Threads REQUIRED)

  add_library(zolva_dep_zlib INTERFACE)
  target_link_libraries(zolva_dep_zlib INTERFACE ZLIB::ZLIB)
  add_library(zolva_dep_lzma INTERFACE)
  target_link_libraries(zolva_dep_lzma INTERFACE PkgConfig::LZMA)
  add_library(zolva_dep_curl INTERFACE)
  if(CURL_FOUND)
    target_link_libraries(zolva_dep_curl INTERFACE PkgConfig::CURL)
  endif()
  add_library(zolva_dep_luajit INTERFACE)
  if(LUAJIT_FOUND)
    target_link_libraries(zolva_dep_luajit INTERFACE PkgConfig::LUAJIT)
  endif()
  add_library(zolva_dep_json INTERFACE)
endif()

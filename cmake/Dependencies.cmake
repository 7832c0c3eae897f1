# Third-party libraries, as interface targets our code links against:
#   zolva_dep_zlib  zolva_dep_lzma  zolva_dep_curl  zolva_dep_luajit  zolva_dep_json
# Linux takes Debian's development packages. The Windows presets take the libraries that
# scripts/thirdparty.sh cross-builds once per machine into a cache outside the repository.

if(WIN32)
  if(NOT ZOLVA_TRIPLET)
    message(FATAL_ERROR "ZOLVA_TRIPLET is not set: configure the Windows builds with the win32/win64 presets "
      "(cmake/toolchain-mingw-*.cmake)")
  endif()
  if(DEFINED ENV{ZOLVA_THIRDPARTY})
    set(_tp_root "$ENV{ZOLVA_THIRDPARTY}")
  else()
    set(_tp_root "$ENV{HOME}/.cache/zolva-thirdparty")
  endif()
  set(ZOLVA_THIRDPARTY_DIR "${_tp_root}/${ZOLVA_TRIPLET}" CACHE PATH "Cross-built third-party prefix")
  set(_tp "${ZOLVA_THIRDPARTY_DIR}")
  set(_zlib "/usr/${ZOLVA_TRIPLET}/lib/libz.a")  # Debian libz-mingw-w64-dev
  foreach(_f ${_zlib} ${_tp}/lib/liblzma.a ${_tp}/include/lzma.h ${_tp}/lib/libcurl.a
             ${_tp}/include/curl/curl.h ${_tp}/lib/libluajit-5.1.a ${_tp}/include/luajit-2.1/lua.h
             ${_tp}/json-include/nlohmann/json.hpp)
    if(NOT EXISTS "${_f}")
      message(FATAL_ERROR "Missing ${_f}: run scripts/deps.sh and scripts/thirdparty.sh "
        "(the Windows libraries are cross-built once per machine into ${_tp_root})")
    endif()
  endforeach()

  # Static archives throughout: the release client carries no third-party DLLs.
  add_library(zolva_dep_zlib INTERFACE)
  target_link_libraries(zolva_dep_zlib INTERFACE ${_zlib})

  add_library(zolva_dep_lzma INTERFACE)
  target_include_directories(zolva_dep_lzma SYSTEM INTERFACE ${_tp}/include)
  target_compile_definitions(zolva_dep_lzma INTERFACE LZMA_API_STATIC)
  target_link_libraries(zolva_dep_lzma INTERFACE ${_tp}/lib/liblzma.a)

  # libcurl: HTTP/HTTPS over Schannel; the system libraries are those its static archive needs.
  add_library(zolva_dep_curl INTERFACE)
  target_include_directories(zolva_dep_curl SYSTEM INTERFACE ${_tp}/include)
  target_compile_definitions(zolva_dep_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(zolva_dep_curl INTERFACE ${_tp}/lib/libcurl.a zolva_dep_zlib
    ws2_32 crypt32 bcrypt advapi32)

  add_library(zolva_dep_luajit INTERFACE)
  target_include_directories(zolva_dep_luajit SYSTEM INTERFACE ${_tp}/include/luajit-2.1)
  target_link_libraries(zolva_dep_luajit INTERFACE ${_tp}/lib/libluajit-5.1.a)

  # Only nlohmann/ is exposed, so the cross compilers never see the host's /usr/include.
  add_library(zolva_dep_json INTERFACE)
  target_include_directories(zolva_dep_json SYSTEM INTERFACE ${_tp}/json-include)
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

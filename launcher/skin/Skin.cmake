# The skin and window-model library (zolva_skin: the port's value types, drawing primitives,
# title bar and frame models with their window procedures, tray and boss key) and, on Linux, the cairo/pango software
# canvas (zolva_skin_cairo). zolva_embed_skin(<target>) embeds the skin images into a program.
include_guard(GLOBAL)

set(ZOLVA_SKIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../..)
cmake_path(NORMAL_PATH ZOLVA_SKIN_DIR)

file(GLOB zolva_skin_sources CONFIGURE_DEPENDS
  ${ZOLVA_SKIN_DIR}/launcher/skin/*.cpp
  ${ZOLVA_SKIN_DIR}/launcher/window/*.cpp
  ${ZOLVA_SKIN_DIR}/launcher/ui/*.cpp)
add_library(zolva_skin STATIC ${zolva_skin_sources})
zolva_target_setup(zolva_skin)
target_include_directories(zolva_skin PUBLIC ${ZOLVA_SKIN_DIR})
target_link_libraries(zolva_skin PUBLIC zolva_foundation)

# Test support: the in-memory backend and the recording canvas. Tests link it; among programs
# only zolva-script (its run and render commands run the shell headless).
file(GLOB zolva_ui_fake_sources CONFIGURE_DEPENDS
  ${ZOLVA_SKIN_DIR}/launcher/ui/fake/*.cpp
  ${ZOLVA_SKIN_DIR}/launcher/ui/recording/*.cpp)
add_library(zolva_ui_fake STATIC ${zolva_ui_fake_sources})
zolva_target_setup(zolva_ui_fake)
target_link_libraries(zolva_ui_fake PUBLIC zolva_skin)

if(NOT WIN32)
  pkg_check_modules(ZOLVA_PANGOCAIRO IMPORTED_TARGET pangocairo cairo gdk-pixbuf-2.0)
  if(ZOLVA_PANGOCAIRO_FOUND)
    file(GLOB zolva_cairo_sources CONFIGURE_DEPENDS ${ZOLVA_SKIN_DIR}/launcher/ui/cairo/*.cpp)
    add_library(zolva_skin_cairo STATIC ${zolva_cairo_sources})
    zolva_target_setup(zolva_skin_cairo)
    target_link_libraries(zolva_skin_cairo PUBLIC zolva_skin PkgConfig::ZOLVA_PANGOCAIRO)
    target_compile_definitions(zolva_skin_cairo PUBLIC ZOLVA_HAVE_CAIRO_CANVAS)
  else()
    message(STATUS "pangocairo or gdk-pixbuf not found (Debian: libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev): no software canvas")
  endif()
endif()

# The images the default launcher script names, under the names it uses. A few names the
# script passes ("user.png", the drop-down and IM images, "close3.png", "plugin2_close.png")
# are deliberately not carried: those elements draw without them.
function(zolva_embed_skin target)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../..)
  file(GLOB pngs ${root}/resources/skin/png/*.png)
  set(pairs "")
  foreach(png ${pngs})
    get_filename_component(name ${png} NAME)
    list(APPEND pairs ${name} ${png})
  endforeach()
  list(APPEND pairs IDR_LOADING ${root}/resources/skin/png/IDR_LOADING.gif)
  zolva_embed_resources(${target} ${pairs})
endfunction()

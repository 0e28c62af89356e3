# The pages and images built into the executable. The build-time tool
# `embed_assets` (tools/embed_assets) turns them into C++ sources in the build
# tree; ferrowatch_embed_assets(target) adds those sources to a target.
#
# FERROWATCH_PAGES_DIR: the built pages to embed. Empty (the default) means
# web/dist when the page build has produced it, else a placeholder page.

ferrowatch_pkg_modules(brotlienc libbrotlienc)
ferrowatch_pkg_modules(brotlidec libbrotlidec)

set(FERROWATCH_PAGES_DIR "" CACHE PATH
    "Built pages to embed (empty: web/dist when built, else the placeholder page)")

set(_ferrowatch_web_dist ${PROJECT_SOURCE_DIR}/web/dist)
# Globbed even while it is absent, so that the page build appearing (or
# going) re-runs the configuration and switches the embedded pages.
file(GLOB_RECURSE _ferrowatch_web_dist_files CONFIGURE_DEPENDS ${_ferrowatch_web_dist}/*)

if(FERROWATCH_PAGES_DIR)
  get_filename_component(FERROWATCH_EMBEDDED_PAGES_DIR ${FERROWATCH_PAGES_DIR} ABSOLUTE
                         BASE_DIR ${PROJECT_SOURCE_DIR})
elseif(EXISTS ${_ferrowatch_web_dist}/index.html)
  set(FERROWATCH_EMBEDDED_PAGES_DIR ${_ferrowatch_web_dist})
else()
  set(FERROWATCH_EMBEDDED_PAGES_DIR ${PROJECT_SOURCE_DIR}/src/shell/placeholder_page)
endif()
if(NOT EXISTS ${FERROWATCH_EMBEDDED_PAGES_DIR}/index.html)
  message(FATAL_ERROR "FERROWATCH_PAGES_DIR: no index.html in ${FERROWATCH_EMBEDDED_PAGES_DIR}")
endif()
message(STATUS "Embedding pages from ${FERROWATCH_EMBEDDED_PAGES_DIR}")

set(FERROWATCH_ICONS_DIR ${PROJECT_SOURCE_DIR}/icons)

function(ferrowatch_embed_assets target)
  set(generated ${CMAKE_BINARY_DIR}/generated/shell)
  file(GLOB_RECURSE page_files CONFIGURE_DEPENDS ${FERROWATCH_EMBEDDED_PAGES_DIR}/*)
  add_custom_command(
    OUTPUT ${generated}/page_assets_data.cpp
    COMMAND embed_assets pages ${generated}/page_assets_data.cpp ${FERROWATCH_EMBEDDED_PAGES_DIR}
    DEPENDS embed_assets ${page_files}
    COMMENT "Compressing the pages from ${FERROWATCH_EMBEDDED_PAGES_DIR}"
    VERBATIM)

  set(images
      DOCK_ICON_PNG=${FERROWATCH_ICONS_DIR}/128x128@2x.png
      TRAY_ICON_RGBA=${FERROWATCH_ICONS_DIR}/tray-icon-44x44.rgba
      TRAY_ICON_SYMBOLIC_SVG=${FERROWATCH_ICONS_DIR}/ferrowatch-tray-symbolic.svg
      DEFAULT_WINDOW_ICON_RGBA=${FERROWATCH_ICONS_DIR}/window-icon-32x32.rgba)
  set(image_files ${images})
  list(TRANSFORM image_files REPLACE "^[A-Z_]+=" "")
  add_custom_command(
    OUTPUT ${generated}/embedded_images_data.cpp
    COMMAND embed_assets images ${generated}/embedded_images_data.cpp ${images}
    DEPENDS embed_assets ${image_files}
    COMMENT "Embedding the images from icons/"
    VERBATIM)

  target_sources(${target} PRIVATE ${generated}/page_assets_data.cpp ${generated}/embedded_images_data.cpp)
  target_link_libraries(${target} PUBLIC PkgConfig::brotlidec)
endfunction()

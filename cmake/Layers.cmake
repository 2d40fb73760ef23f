# The layers and what each may use: one row per layer folder, the folder, a colon,
# then the layers below it that its files may include ("Qt" for Qt's headers). This
# table is the rule: tests/layers/check_layers.py (CTest layer_includes) fails on an
# include that leaves it, and talvenor_check_layer_links below fails the
# configuration when a layer's library links one its row does not list. A new layer
# is one more row.
set(TALVENOR_LAYERS
  "classlib:"
  "archive: classlib"
  "intake: classlib"
  "machine: archive classlib"
  "reader: machine archive intake classlib"
  "request: machine archive classlib"
  "ui: classlib Qt"
  "app: ui request machine archive classlib Qt"
  "tools: reader request history machine archive intake classlib"
  "page: reader machine archive intake classlib"
  "history: machine archive classlib"
)

# The row of a layer folder as a list ("Qt" included), in ${out}; empty for a folder
# that is no layer, and out_FOUND says which.
function(_talvenor_layer_row folder out)
  set(${out}_FOUND FALSE PARENT_SCOPE)
  foreach(row IN LISTS TALVENOR_LAYERS)
    if(row MATCHES "^([a-z_]+):(.*)$" AND CMAKE_MATCH_1 STREQUAL folder)
      string(STRIP "${CMAKE_MATCH_2}" uses)
      string(REGEX REPLACE "[ ]+" ";" uses "${uses}")
      set(${out} "${uses}" PARENT_SCOPE)
      set(${out}_FOUND TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The layer of the folder dir (its first part below the source root), or "".
function(_talvenor_layer_of dir out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  _talvenor_layer_row("${top}" row)
  if(row_FOUND)
    set(${out} "${top}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(_talvenor_check_links_in dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  _talvenor_layer_of("${dir}" layer)
  if(layer)
    _talvenor_layer_row("${layer}" uses)
    foreach(target IN LISTS targets)
      get_target_property(direct ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS direct interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^Qt[0-9]*::")
          set(used Qt)
        elseif(TARGET "${item}")
          get_target_property(item_dir ${item} SOURCE_DIR)
          _talvenor_layer_of("${item_dir}" used)
        else()
          set(used "")
        endif()
        if(used AND NOT used STREQUAL layer AND NOT used IN_LIST uses)
          message(FATAL_ERROR "${target} (layer ${layer}) links ${item} of ${used}, which its row of "
                              "TALVENOR_LAYERS (cmake/Layers.cmake) does not list")
        endif()
      endforeach()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _talvenor_check_links_in("${subdir}")
  endforeach()
endfunction()

# Fails the configuration when a layer's target links a target of a layer (or Qt)
# that the layer's row does not list, or when a row leaves out what a layer it lists
# may use (so every row is whole and a file may include what its row names).
function(talvenor_check_layer_links)
  foreach(row IN LISTS TALVENOR_LAYERS)
    string(REGEX MATCH "^[a-z_]+" layer "${row}")
    _talvenor_layer_row("${layer}" uses)
    foreach(used IN LISTS uses)
      if(used STREQUAL "Qt")
        continue()
      endif()
      _talvenor_layer_row("${used}" below)
      if(NOT below_FOUND)
        message(FATAL_ERROR "cmake/Layers.cmake: layer ${layer} uses ${used}, which has no row")
      endif()
      foreach(item IN LISTS below)
        if(NOT item IN_LIST uses)
          message(FATAL_ERROR "cmake/Layers.cmake: layer ${layer} uses ${used}, which uses ${item}, "
                              "but ${layer}'s row does not list ${item}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  _talvenor_check_links_in("${PROJECT_SOURCE_DIR}")
endfunction()

# After the whole tree is read, when every target and its links are known.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL talvenor_check_layer_links)

# The folders of src/ as layers, lowest first. A folder may use its own files and those of the
# folders before it in this list, never those after it; docs/layers.md says why the order is so.
# A new folder of src/ goes into this list before it can build.
set(MDFE_LAYERS
  platform/core
  platform/db
  platform/i18n
  platform/ui
  platform/report
  platform/desktop
  platform/net
  platform/kit
  frame
  frame/desktop
  forms
  dialogs
  slip_engine
  edoc_core
  edoc_companions
  integrations
  billing
  edoc_frame
  edoc_server
  edoc_kit
  mdfe
  module
  dll_safetrace
)

# Layers that a headless caller uses as well: they include no Qt Widgets header.
set(MDFE_LAYERS_WITHOUT_WIDGETS
  platform/core
  platform/db
  platform/net
  platform/kit
  frame
  slip_engine
  edoc_core
  dll_safetrace
)

# Layers kept in rooms: each subfolder of such a layer is a room, and the files at the layer's top
# are its ground. A file of a room may include the files of its own room, of the ground and of the
# rooms named after its ":" (besides the lower layers); a file of the ground includes no room. Every
# subfolder is declared here; docs/layers.md says why each room may use what it names.
set(MDFE_LAYERS_IN_ROOMS edoc_core)
set(MDFE_ROOMS_edoc_core
  tx2
  mdfe:tx2
  nfe:tx2,nfse
  cte:tx2
  nfse:tx2
  pdv:tx2
  relatorios
  faturamento
)

# mdfe_room_of(<path> <layer> <room> <declared>): the room of a file given relative to src/ in a
# layer kept in rooms ("." for its ground), and whether the layer declares it.
function(mdfe_room_of path layer room_out declared_out)
  string(LENGTH "${layer}/" length)
  string(SUBSTRING "${path}" ${length} -1 inside)
  set(room ".")
  set(declared TRUE)
  if(inside MATCHES "^([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
    set(declared FALSE)
    foreach(entry IN LISTS MDFE_ROOMS_${layer})
      string(REGEX REPLACE ":.*$" "" name "${entry}")
      if(name STREQUAL room)
        set(declared TRUE)
      endif()
    endforeach()
  endif()
  set(${room_out} "${room}" PARENT_SCOPE)
  set(${declared_out} ${declared} PARENT_SCOPE)
endfunction()

# mdfe_room_may_use(<layer> <room> <other> <out>): whether a file of <room> may include one of
# <other> in the same layer: its own room, the ground, or a room it names.
function(mdfe_room_may_use layer room other out)
  set(allowed FALSE)
  if(room STREQUAL other OR other STREQUAL ".")
    set(allowed TRUE)
  elseif(NOT room STREQUAL ".")
    foreach(entry IN LISTS MDFE_ROOMS_${layer})
      if(entry MATCHES "^${room}:(.*)$")
        string(REPLACE "," ";" uses "${CMAKE_MATCH_1}")
        if(other IN_LIST uses)
          set(allowed TRUE)
        endif()
      endif()
    endforeach()
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# mdfe_layer_of(<path> <layer> <level>): the layer holding a file or folder given relative to src/
# (the longest listed prefix) and its position in MDFE_LAYERS; "" and -1 when no layer holds it.
function(mdfe_layer_of path layer_out level_out)
  set(found "")
  foreach(layer IN LISTS MDFE_LAYERS)
    string(LENGTH "${layer}" length)
    string(LENGTH "${found}" found_length)
    if(path MATCHES "^${layer}(/|$)" AND length GREATER found_length)
      set(found "${layer}")
    endif()
  endforeach()
  list(FIND MDFE_LAYERS "${found}" level)
  set(${layer_out} "${found}" PARENT_SCOPE)
  set(${level_out} ${level} PARENT_SCOPE)
endfunction()

# mdfe_targets_below(<folder> <out>): every target defined in <folder> and the folders added below
# it, once all exist.
function(mdfe_targets_below top out)
  set(folders "${top}")
  set(found "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The targets a target's code is built and linked with: what it links itself, then, through the
# targets of the tree, what those pass on to their users (their PUBLIC and INTERFACE links). Each as
# "<target>|<way>", the way being the chain of targets of the tree that brought it. The targets of
# outside packages (Qt, libxml2...) end a chain: what they bring is theirs.
function(mdfe_usage_of target out)
  set(found "")
  set(seen "${target}")
  get_target_property(own ${target} LINK_LIBRARIES)
  get_target_property(own_interface ${target} INTERFACE_LINK_LIBRARIES)
  set(queue "")
  foreach(link IN LISTS own own_interface)
    list(APPEND queue "${link}|${target}")
  endforeach()
  while(queue)
    list(POP_FRONT queue item)
    string(REPLACE "|" ";" parts "${item}")
    list(GET parts 0 link)
    list(GET parts 1 way)
    # A static library's private links reach its users as $<LINK_ONLY:...>: private, as a shared
    # library's are, they are not what it passes on.
    if(NOT TARGET "${link}" OR link IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${link}")
    get_target_property(aliased ${link} ALIASED_TARGET)
    if(aliased)
      set(link "${aliased}")
    endif()
    list(APPEND found "${link}|${way}")
    get_target_property(imported ${link} IMPORTED)
    if(NOT imported)
      get_target_property(passed ${link} INTERFACE_LINK_LIBRARIES)
      foreach(next IN LISTS passed)
        list(APPEND queue "${next}|${way} -> ${link}")
      endforeach()
    endif()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Stops the configuration when a target of src/ links a target of a higher layer, sits in a folder
# that no layer names, or, in a layer kept free of widgets, is built with Qt Widgets: linked
# itself or passed on by a target of the tree it links. Called once every target exists.
function(mdfe_check_layer_links)
  set(faults "")
  mdfe_targets_below("${CMAKE_SOURCE_DIR}/src" targets)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH path "${CMAKE_SOURCE_DIR}/src" "${folder}")
    mdfe_layer_of("${path}" layer level)
    if(level LESS 0)
      list(APPEND faults "target ${target} (${folder}) is in no layer")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(link_folder ${link} SOURCE_DIR)
      if(NOT link_folder MATCHES "^${CMAKE_SOURCE_DIR}/src(/|$)")
        list(APPEND faults "${target} (${layer}) links ${link}, which is outside src/")
        continue()
      endif()
      file(RELATIVE_PATH link_path "${CMAKE_SOURCE_DIR}/src" "${link_folder}")
      mdfe_layer_of("${link_path}" link_layer link_level)
      if(link_level GREATER level)
        list(APPEND faults "${target} (${layer}) links ${link} of the higher layer ${link_layer}")
      endif()
    endforeach()
    if(layer IN_LIST MDFE_LAYERS_WITHOUT_WIDGETS)
      mdfe_usage_of(${target} usage)
      foreach(item IN LISTS usage)
        string(REPLACE "|" ";" parts "${item}")
        list(GET parts 0 link)
        list(GET parts 1 way)
        if(link STREQUAL "Qt6::Widgets")
          list(APPEND faults "${target} (${layer}) stays free of widgets but is built with Qt6::Widgets (${way} -> Qt6::Widgets)")
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES faults)
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Layer check (cmake/Layers.cmake, docs/layers.md):\n  ${text}")
  endif()
endfunction()

# The include check of check_layers.cmake: part of the default build (it runs again when a file of
# src/ or standin/ changes) and a test of the suite.
function(mdfe_add_layer_check)
  set(widgets_dir "")
  get_target_property(qt_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  foreach(folder IN LISTS qt_includes)
    if(folder MATCHES "/QtWidgets$")
      set(widgets_dir "${folder}")
    endif()
  endforeach()
  set(command ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DWIDGETS_DIR=${widgets_dir}
              -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.hpp
    ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.cc
    ${CMAKE_SOURCE_DIR}/standin/*.h ${CMAKE_SOURCE_DIR}/standin/*.hpp
    ${CMAKE_SOURCE_DIR}/standin/*.cpp ${CMAKE_SOURCE_DIR}/standin/*.cc)
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${command}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that no folder includes a higher layer"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
  add_test(NAME layer_check COMMAND ${command})
endfunction()

# The run-time side of the layers kept free of widgets: once their shared libraries are linked,
# check_headless_libraries.cmake fails when one of them needs Qt Widgets when loaded (a link the
# targets' check above cannot see: an outside library such as Qt Print Support that needs the
# widgets itself). Part of the default build and a test of the suite.
function(mdfe_add_headless_libraries_check)
  mdfe_targets_below("${CMAKE_SOURCE_DIR}/src" targets)
  set(libraries "")
  set(files "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY" AND NOT type STREQUAL "MODULE_LIBRARY")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH path "${CMAKE_SOURCE_DIR}/src" "${folder}")
    mdfe_layer_of("${path}" layer level)
    if(layer IN_LIST MDFE_LAYERS_WITHOUT_WIDGETS)
      list(APPEND libraries ${target})
      list(APPEND files "$<TARGET_FILE:${target}>")
    endif()
  endforeach()
  # Commas: a list's semicolons would split the argument.
  list(JOIN files "," files)
  set(command ${CMAKE_COMMAND} "-DLIBRARIES=${files}" -DOWN_DIR=${CMAKE_BINARY_DIR}
              -P ${CMAKE_SOURCE_DIR}/cmake/check_headless_libraries.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/headless_libraries_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${command}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${libraries} ${CMAKE_SOURCE_DIR}/cmake/check_headless_libraries.cmake
    COMMENT "Checking that no library kept free of widgets loads Qt Widgets"
    VERBATIM)
  add_custom_target(headless_libraries_check ALL DEPENDS ${stamp})
  add_test(NAME headless_libraries_check COMMAND ${command})
endfunction()

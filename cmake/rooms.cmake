# The rooms of src/ as libraries, read from the room table (src/rooms.txt): each row is
# "room | folders | uses". The library iicadj_<room> is built from the folders' *.cpp and
# linked to the libraries of the rooms it uses. With IICADJ_LAYER_CHECK, iicadj_<room>_layer
# links the same objects into a shared object against the other rooms' shared objects, the
# used ones only, with -Wl,--no-undefined: a call into any other room is an undefined symbol
# and fails the default build.

# Sanitized code calls into a runtime only an executable carries, so a shared object of it
# always has undefined symbols: those builds leave the link check to the default build.
if(IICADJ_SANITIZE OR IICADJ_FUZZ)
  set(layer_check_default OFF)
else()
  set(layer_check_default ON)
endif()
option(IICADJ_LAYER_CHECK "Link each room on its own to refuse a call up the layers" ${layer_check_default})

set(IICADJ_ROOMS "")          # the libraries the rooms compile, lowest first
set(IICADJ_ROOM_NAMES "")     # the rooms, as the table names them

# The files that keep names of their own (constants, helpers) that another file of their
# folder also has, and the terminal's folder, whose curses headers define macros (lines,
# columns) no other file may see: compiled file by file. Every other file of a folder is
# compiled with the rest of it as one unit (a unity build), so the standard and library
# headers are read once a folder, not once a file.
set(IICADJ_FILE_BY_FILE platform/term editors/edid_info.cpp
  platform/os/wait_hooks.cpp
  edid/decode.cpp edid/field_map.cpp edid/setters.cpp edid/text.cpp
  adjust/colour.cpp adjust/geometry.cpp eeprom/readout.cpp model/select.cpp shell/menu.cpp
  records/store_report.cpp records/sqlite_library.cpp)

# The rooms built by rules of their own (a module loaded at run time): the table gives their
# includes only, and no room links them.
set(IICADJ_MODULE_ROOMS raster_paint)

# One room: its library, and its link check.
function(iicadj_room room folders uses)
  if(room IN_LIST IICADJ_MODULE_ROOMS)
    return()
  endif()
  list(REMOVE_ITEM uses ${IICADJ_MODULE_ROOMS})
  set(sources "")
  foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "src/rooms.txt: room ${room} names the folder ${folder}, which src/ does not have")
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/src/app/main\\.cpp$")
  set(lib iicadj_${room})
  if(NOT sources)  # headers only: nothing to build or link
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    foreach(used ${uses})
      target_link_libraries(${lib} INTERFACE iicadj_${used})
    endforeach()
    return()
  endif()
  set(IICADJ_ROOMS ${IICADJ_ROOMS} ${lib} PARENT_SCOPE)
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # Position-independent, so the same objects make the room's shared link check; without
  # semantic interposition the code is what a program's own code would be.
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  target_compile_options(${lib} PRIVATE -fno-semantic-interposition)
  # A folder compiled as one unit includes its files: gcc takes each for a header and would
  # warn of every class of one that holds a type of the file's anonymous namespace.
  target_compile_options(${lib} PRIVATE -Wno-subobject-linkage)
  foreach(folder ${folders})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    string(MAKE_C_IDENTIFIER "${folder}" group)
    foreach(source ${found})
      file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR}/src ${source})
      if(folder IN_LIST IICADJ_FILE_BY_FILE OR file IN_LIST IICADJ_FILE_BY_FILE)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group})
      endif()
    endforeach()
  endforeach()
  foreach(used ${uses})
    target_link_libraries(${lib} PUBLIC iicadj_${used})
  endforeach()
  # The first room compiles the common standard headers once; every later one reuses them.
  get_property(pch_room GLOBAL PROPERTY IICADJ_PCH_ROOM)
  if(pch_room)
    target_precompile_headers(${lib} REUSE_FROM ${pch_room})
  else()
    target_precompile_headers(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/room_headers.h)
    set_property(GLOBAL PROPERTY IICADJ_PCH_ROOM ${lib})
  endif()
  if(IICADJ_LAYER_CHECK)
    add_library(${lib}_layer SHARED $<TARGET_OBJECTS:${lib}>)
    set_target_properties(${lib}_layer PROPERTIES LINKER_LANGUAGE CXX
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
    target_link_options(${lib}_layer PRIVATE -Wl,--no-undefined)
    foreach(used ${uses})
      if(TARGET iicadj_${used}_layer)
        target_link_libraries(${lib}_layer PRIVATE iicadj_${used}_layer)
      endif()
    endforeach()
  endif()
endfunction()

# What a room links from outside the project (a package's libraries or imported targets),
# given to its library and to its link check alike.
function(iicadj_room_packages room)
  get_target_property(type iicadj_${room} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(iicadj_${room} INTERFACE ${ARGN})
    return()
  endif()
  target_link_libraries(iicadj_${room} PUBLIC ${ARGN})
  if(IICADJ_LAYER_CHECK)
    target_link_libraries(iicadj_${room}_layer PRIVATE ${ARGN})
  endif()
endfunction()

# Every row of the table, in order; a room may use only rooms above it, so the layers cannot
# form a loop. The include check runs in every build, whenever a source or the table changes.
macro(iicadj_rooms_from_table table)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} rows REGEX "^[a-z]")
  foreach(row ${rows})
    string(REPLACE "|" ";" cells "${row}")
    list(LENGTH cells count)
    if(NOT count EQUAL 3)
      message(FATAL_ERROR "src/rooms.txt: \"${row}\" is not \"room | folders | uses\"")
    endif()
    list(GET cells 0 room_name)
    list(GET cells 1 room_folders)
    list(GET cells 2 room_uses)
    string(STRIP "${room_name}" room_name)
    separate_arguments(room_folders UNIX_COMMAND "${room_folders}")
    separate_arguments(room_uses UNIX_COMMAND "${room_uses}")
    if(room_uses STREQUAL "*")
      set(room_uses ${IICADJ_ROOM_NAMES})
    endif()
    foreach(used ${room_uses})
      if(NOT used IN_LIST IICADJ_ROOM_NAMES)
        message(FATAL_ERROR "src/rooms.txt: room ${room_name} uses ${used}, which is not a room above it")
      endif()
    endforeach()
    iicadj_room(${room_name} "${room_folders}" "${room_uses}")
    list(APPEND IICADJ_ROOM_NAMES ${room_name})
  endforeach()

  file(GLOB_RECURSE room_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers/includes.checked
    COMMAND ${PROJECT_SOURCE_DIR}/tools/check-includes.sh --quiet ${PROJECT_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers/includes.checked
    DEPENDS ${room_files} ${table} ${PROJECT_SOURCE_DIR}/tools/check-includes.sh
    COMMENT "Checking that every include points down the layers"
    VERBATIM)
  add_custom_target(iicadj_includes ALL DEPENDS ${CMAKE_BINARY_DIR}/layers/includes.checked)
endmacro()

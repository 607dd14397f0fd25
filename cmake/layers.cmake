# One static library per folder of client/. A folder names the folders directly
# below it that it uses; it may include headers from those and everything they
# use in turn, nothing else. The layer check runs before any of them compiles,
# so a wrong-way include fails the build.

set(VC_LAYER_TABLE "${CMAKE_BINARY_DIR}/layers.txt")
file(WRITE "${VC_LAYER_TABLE}" "")
add_custom_target(vc_layer_check
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DTABLE=${VC_LAYER_TABLE}
          -P ${CMAKE_SOURCE_DIR}/cmake/checklayers.cmake
  COMMENT "Checking that each folder includes only folders below it")

function(vc_layer_target out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} "vc_${name}" PARENT_SCOPE)
endfunction()

# vc_layer(<folder> [USES <folder>...] [ALLOWS <folder>...] [LIBS <link items>...]
#          [PRIVATE_LIBS ...] [MODULE])
# MODULE makes a library the program loads at run time instead of linking it;
# it links nothing of the folders it uses (the program has them).
# ALLOWS names folders the sources may include under a condition that this build
# never compiles (the backends of another system); they are not linked.
function(vc_layer folder)
  cmake_parse_arguments(L "MODULE" "" "USES;ALLOWS;LIBS;PRIVATE_LIBS" ${ARGN})
  vc_layer_target(target "${folder}")
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/client/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/client/${folder}/*.h")
  list(FILTER sources EXCLUDE REGEX "/client/app/ui/main\\.cpp$")
  # name_win.cpp holds the Windows form of a unit, name_posix.cpp the other one.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(L_MODULE)
    add_library(${target} MODULE ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set(allowed "${folder}")
  foreach(use IN LISTS L_USES)
    vc_layer_target(dep "${use}")
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "client/${folder} uses client/${use}, which is not declared below it")
    endif()
    # A module takes the symbols of the folders it uses from the program.
    if(NOT L_MODULE)
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
    get_property(below GLOBAL PROPERTY VC_LAYER_ALLOWED_${dep})
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  # Folders above may use what this one uses, but not what it only ALLOWS.
  set_property(GLOBAL PROPERTY VC_LAYER_ALLOWED_${target} "${allowed}")
  list(APPEND allowed ${L_ALLOWS})
  list(REMOVE_DUPLICATES allowed)
  target_link_libraries(${target} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  add_dependencies(${target} vc_layer_check)
  list(JOIN allowed " " line)
  file(APPEND "${VC_LAYER_TABLE}" "${folder}: ${line}\n")
endfunction()

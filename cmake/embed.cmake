# Compiles data files into the program: each file listed in src/embedded.txt
# ("<symbol> <path relative to the source root>") becomes the byte range
# qmk_embed_<symbol>_begin .. qmk_embed_<symbol>_end.
function(qmk_embed_files target)
  set(list_file "${CMAKE_SOURCE_DIR}/src/embedded.txt")
  if(NOT EXISTS "${list_file}")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" lines REGEX "^[a-z0-9_]+ ")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([a-z0-9_]+) +(.+)$" _ "${line}")
    set(sym "${CMAKE_MATCH_1}")
    set(path "${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2}")
    set(asm "${CMAKE_BINARY_DIR}/embed/${sym}.S")
    file(WRITE "${asm}.in"
"    .section .rodata
    .global qmk_embed_${sym}_begin
    .global qmk_embed_${sym}_end
    .balign 16
qmk_embed_${sym}_begin:
    .incbin \"${path}\"
qmk_embed_${sym}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
    configure_file("${asm}.in" "${asm}" COPYONLY)
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${path}")
    target_sources(${target} PRIVATE "${asm}")
  endforeach()
endfunction()

# 16-bit x86 code (the `.code16` sources: the loops, the instruction mix, the probes, the test
# blobs) is part of the programs on every target, because the interpreter runs the same bytes as
# the native engine. On an x86-64 target the compiler's own assembler builds it. On any other
# target the x86 assembler of the build machine (Debian's binutils-x86-64-linux-gnu) assembles it,
# and a generated source for the target's assembler includes the bytes (.incbin) and defines the
# same global symbols, so the C++ side finds `instruction_mix_begin` and the rest as before.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(KW_X86_64 ON)
else()
  set(KW_X86_64 OFF)
  find_program(KW_X86_AS NAMES x86_64-linux-gnu-as REQUIRED)
  find_program(KW_X86_OBJCOPY NAMES x86_64-linux-gnu-objcopy REQUIRED)
  find_program(KW_X86_OBJDUMP NAMES x86_64-linux-gnu-objdump REQUIRED)
endif()
set(KW_CODE16_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/code16_blob.cmake)

# kw_code16(OUT SOURCES...): SOURCES with every .S file replaced, on a target that is not x86-64,
# by the generated source that carries its bytes.
function(kw_code16 out_var)
  set(result)
  foreach(source ${ARGN})
    if(KW_X86_64 OR NOT source MATCHES "\\.S$")
      list(APPEND result ${source})
      continue()
    endif()
    get_filename_component(absolute ${source} ABSOLUTE)
    get_filename_component(name ${source} NAME_WE)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/code16/${name}.S)
    add_custom_command(
      OUTPUT ${generated}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${absolute} -DOUTPUT=${generated} -DPREPROCESSOR=${CMAKE_C_COMPILER}
              -DINCLUDE=${PROJECT_SOURCE_DIR} -DAS=${KW_X86_AS} -DOBJCOPY=${KW_X86_OBJCOPY}
              -DOBJDUMP=${KW_X86_OBJDUMP} -P ${KW_CODE16_SCRIPT}
      DEPENDS ${absolute} ${KW_CODE16_SCRIPT}
      COMMENT "Assembling the 16-bit code of ${source} with the x86 assembler"
      VERBATIM)
    list(APPEND result ${generated})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# cmake -DSOURCE=... -DOUTPUT=... -DPREPROCESSOR=... -DINCLUDE=... -DAS=... -DOBJCOPY=...
#       -DOBJDUMP=... -P code16_blob.cmake
#
# Assembles the 16-bit x86 source SOURCE with the x86 assembler AS and writes OUTPUT, a source for
# the target's assembler: each section that holds global symbols becomes that section with the
# section's bytes included (.incbin of a file beside OUTPUT) and each global symbol defined at its
# offset. The code must be position-independent, as the 16-bit code is: a relocation would need
# the x86 linker, so any relocation fails the build.
#
# Several targets of one folder may share a source and run this at the same time, so every file
# is written under a name of its own first and then renamed into place.
cmake_minimum_required(VERSION 3.20)

foreach(variable SOURCE OUTPUT PREPROCESSOR INCLUDE AS OBJCOPY OBJDUMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "code16_blob.cmake: ${variable} is not set")
  endif()
endforeach()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME_WE)
string(RANDOM LENGTH 12 unique)
set(work ${output_dir}/${name}.work-${unique})
file(MAKE_DIRECTORY ${work})

# Stops the build with `text`, leaving no work directory behind.
function(fail text)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${SOURCE}: ${text}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${ARGN} failed:\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The C preprocessor takes the // comments and any #include or #define, as it does for an x86 build.
run(${PREPROCESSOR} -E -P -x assembler-with-cpp -I${INCLUDE} ${SOURCE} -o ${work}/source.s)
run(${AS} --64 -o ${work}/blob.o ${work}/source.s)

run(${OBJDUMP} -r ${work}/blob.o)
if(run_output MATCHES "RELOCATION RECORDS")
  fail("the 16-bit code has relocations, which only the x86 linker could resolve:\n${run_output}")
endif()

# Section alignments, from lines such as "  3 .rodata.mix 000006b3 0... 0... 00000040  2**0".
run(${OBJDUMP} -h ${work}/blob.o)
string(REPLACE "\n" ";" header_lines "${run_output}")
foreach(line IN LISTS header_lines)
  if(line MATCHES "^ *[0-9]+ ([^ ]+) +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +2\\*\\*([0-9]+)")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" key)
    set(alignment_${key} ${CMAKE_MATCH_2})
  endif()
endforeach()

# Global symbols, from lines such as "00000000000006b3 g       .rodata.mix\t0000000000000000 mix_end".
run(${OBJDUMP} -t ${work}/blob.o)
string(REPLACE "\n" ";" symbol_lines "${run_output}")
set(sections)
foreach(line IN LISTS symbol_lines)
  if(line MATCHES "^([0-9a-f]+) g...... ([^\t ]+)\t[0-9a-f]+ (.+)$")
    set(value ${CMAKE_MATCH_1})
    set(section ${CMAKE_MATCH_2})
    set(symbol ${CMAKE_MATCH_3})
    if(section STREQUAL "*UND*" OR section STREQUAL "*ABS*")
      fail("${symbol} is not defined in a section of the 16-bit code")
    endif()
    string(MAKE_C_IDENTIFIER "${section}" key)
    if(NOT section IN_LIST sections)
      list(APPEND sections ${section})
    endif()
    list(APPEND symbols_${key} "${symbol}=0x${value}")
  endif()
endforeach()
if(NOT sections)
  fail("no global symbol to reach the 16-bit code by")
endif()

set(text "// The 16-bit code of ${SOURCE}, assembled by the x86 assembler. Generated: do not edit.\n")
set(index 0)
foreach(section IN LISTS sections)
  string(MAKE_C_IDENTIFIER "${section}" key)
  set(bytes ${output_dir}/${name}.${index}.bin)
  run(${OBJCOPY} -O binary --only-section=${section} ${work}/blob.o ${work}/${index}.bin)
  file(RENAME ${work}/${index}.bin ${bytes})
  string(APPEND text "\n        .section ${section}, \"a\"\n        .p2align ${alignment_${key}}\n.Lblob${index}:\n")
  string(APPEND text "        .incbin \"${bytes}\"\n")
  foreach(entry IN LISTS symbols_${key})
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 symbol)
    list(GET parts 1 offset)
    string(APPEND text "        .globl ${symbol}\n        .set ${symbol}, .Lblob${index} + ${offset}\n")
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\n        .section .note.GNU-stack, \"\", @progbits\n")

file(WRITE ${work}/output.S "${text}")
file(RENAME ${work}/output.S ${OUTPUT})
file(REMOVE_RECURSE ${work})

# Reads the resources out of built Windows programs into .res files, one per program
# (<folder>/<program name>.res), for windows_program_resources_test. A program with
# no resources at all fails here, naming it.
# cmake -DWINDRES=<windres> -DOUT=<folder> "-DPROGRAMS=<program.exe;...>" -P extract_resources.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(failed)
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME_WE)
  execute_process(COMMAND ${WINDRES} -J coff -O res -i ${program} -o ${OUT}/${name}.res
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${program}: ${errors}")
    file(REMOVE ${OUT}/${name}.res)
  endif()
endforeach()

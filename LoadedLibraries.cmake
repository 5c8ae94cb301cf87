# Libraries loaded by their sonames the first time a picture needs them, not linked, so that a
# start pays nothing for them (platform/LoadedLibrary.h).
# Sets QUILTOR_<PREFIX>_SONAME to the soname of the library NAME, and QUILTOR_<PREFIX>_PACKAGE to
# the Debian package that holds it, for the package's dependencies (see Packaging.cmake).
function(quiltor_loaded_library prefix name)
    find_library(QUILTOR_${prefix}_LIBRARY NAMES ${name} HINTS ${${prefix}_LIBRARY_DIRS} REQUIRED)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${QUILTOR_${prefix}_LIBRARY}
                    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    if(NOT headers MATCHES "SONAME +([^\n]+)")
        message(FATAL_ERROR "no soname in ${QUILTOR_${prefix}_LIBRARY}")
    endif()
    set(QUILTOR_${prefix}_SONAME ${CMAKE_MATCH_1} CACHE INTERNAL "the soname of lib${name}")
    file(REAL_PATH ${QUILTOR_${prefix}_LIBRARY} file)
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE unowned)
    if(unowned EQUAL 0 AND owner MATCHES "^([^:,]+)")
        set(QUILTOR_${prefix}_PACKAGE ${CMAKE_MATCH_1} CACHE INTERNAL "lib${name}'s package")
    endif()
endfunction()

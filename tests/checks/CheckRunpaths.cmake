# Fails when a program or library in DIR carries a run path that leads out of where it lies:
# every entry must start at $ORIGIN, so that the files still find each other once installed or
# moved, and never look into the build tree.
file(GLOB files ${DIR}/*)
foreach(file IN LISTS files)
    if(IS_DIRECTORY ${file} OR NOT EXISTS ${file})
        continue()
    endif()
    execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic ERROR_QUIET
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        continue() # not an ELF file
    endif()
    string(REGEX MATCHALL "R(UN)?PATH\\)[^[]*\\[[^]]*\\]" paths "${dynamic}")
    foreach(path IN LISTS paths)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" entries "${path}")
        string(REPLACE ":" ";" entries "${entries}")
        foreach(entry IN LISTS entries)
            if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
                message(SEND_ERROR "${file}: run path ${entry} leads out of its folder")
            endif()
        endforeach()
    endforeach()
endforeach()

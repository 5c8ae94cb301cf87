# Fails when a C++ source of the project differs from what clang-format makes of it.
file(GLOB_RECURSE sources
    ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
    ${ROOT}/conversion/*.h ${ROOT}/conversion/*.cpp
    ${ROOT}/document/*.h ${ROOT}/document/*.cpp
    ${ROOT}/ui/*.h ${ROOT}/ui/*.cpp
    ${ROOT}/cli/*.h ${ROOT}/cli/*.cpp
    ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
    ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
    ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Run clang-format -i on the files above.")
endif()

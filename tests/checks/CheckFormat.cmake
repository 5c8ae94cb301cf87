# Fails when a C or C++ source of the project differs from what clang-format makes of it.
include(${ROOT}/Layers.cmake)
set(sources)
foreach(folder IN LISTS QUILTOR_LAYERS ITEMS tests bench fuzz tools data)
    file(GLOB_RECURSE found ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cpp)
    list(APPEND sources ${found})
endforeach()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Run clang-format -i on the files above.")
endif()

file(GLOB_RECURSE files
     ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/framework/*.cpp ${ROOT}/framework/*.h
     ${ROOT}/host/*.cpp ${ROOT}/host/*.h ${ROOT}/net/*.cpp ${ROOT}/net/*.h
     ${ROOT}/ui/*.cpp ${ROOT}/ui/*.h ${ROOT}/app/*.cpp ${ROOT}/app/*.h
     ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h ${ROOT}/sockets/*.cpp ${ROOT}/sockets/*.h
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/fuzz/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${files}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sources are not formatted; run: clang-format -i --style=file <files>")
endif()

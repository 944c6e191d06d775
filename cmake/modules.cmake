# tesmora_module(name [DEPS targets...]): the static library tesmora_<name> built from every
# source file of the calling folder. Modules only list what they use directly.
set(TESMORA_CORE_MODULES "" CACHE INTERNAL "")

function(tesmora_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        add_library(tesmora_${name} STATIC ${sources})
        target_link_libraries(tesmora_${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(tesmora_${name} INTERFACE)
        target_link_libraries(tesmora_${name} INTERFACE ${ARG_DEPS})
    endif()
    set(TESMORA_CORE_MODULES ${TESMORA_CORE_MODULES} tesmora_${name} CACHE INTERNAL "")
endfunction()

# tesmora_test(name [DEPS targets...]): one GoogleTest binary test_<name> from every source of the
# calling folder, registered with CTest. Tests run with a temporary data directory of their own.
function(tesmora_test name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(TESMORA_SANITIZE)
        # The tests' own sources, unoptimised: they compile in two thirds of the time, and what
        # they run is the modules' code, which stays optimised.
        target_compile_options(test_${name} PRIVATE -O0)
    endif()
    target_compile_definitions(test_${name} PRIVATE
        TESMORA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
        TESMORA_BINARY="$<TARGET_FILE:tesmora>")
    gtest_discover_tests(test_${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESMORA_NO_LINK=1")
endfunction()

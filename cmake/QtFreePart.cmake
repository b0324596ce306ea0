# The part of the project that needs no Qt: the engine, the colours and the thread, memory and
# number-text parts of the platform layer, with their tests. Included by the top-level file when
# QUADRALUME_GUI is OFF, for builds without the toolkit such as the cross build for aarch64.
find_package(hwy REQUIRED)
include(${PROJECT_SOURCE_DIR}/cmake/Mpfr.cmake)

file(GLOB QUADRALUME_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/engine/*.cpp
    ${PROJECT_SOURCE_DIR}/color/*.cpp)
list(APPEND QUADRALUME_SOURCES
    ${PROJECT_SOURCE_DIR}/platform/Memory.cpp
    ${PROJECT_SOURCE_DIR}/platform/MessageMap.cpp
    ${PROJECT_SOURCE_DIR}/platform/RealText.cpp
    ${PROJECT_SOURCE_DIR}/platform/Thread.cpp
    ${PROJECT_SOURCE_DIR}/platform/ThreadPool.cpp)
add_library(quadralume_lib STATIC ${QUADRALUME_SOURCES})
target_include_directories(quadralume_lib PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quadralume_lib PUBLIC Threads::Threads Quadralume::Mpfr PRIVATE hwy::hwy)
quadralume_strict(quadralume_lib)

if(NOT BUILD_TESTING)
    return()
endif()
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# One test program per folder, as in the full build, with GoogleTest's own main.
set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
file(GLOB engine_tests CONFIGURE_DEPENDS ${tests_dir}/engine/*.cpp)
file(GLOB color_tests CONFIGURE_DEPENDS ${tests_dir}/color/*.cpp)
set(platform_tests ${tests_dir}/platform/MemoryTest.cpp ${tests_dir}/platform/RealTextTest.cpp
    ${tests_dir}/platform/ThreadTest.cpp)
foreach(folder engine color platform)
    set(target test_${folder})
    add_executable(${target} ${${folder}_tests})
    target_include_directories(${target} PRIVATE ${tests_dir})
    target_link_libraries(${target} PRIVATE quadralume_lib GTest::gtest GTest::gtest_main hwy::hwy)
    quadralume_strict(${target})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS ${folder})
endforeach()

if(NOT CMAKE_OBJDUMP)
    find_program(CMAKE_OBJDUMP NAMES objdump)
endif()
add_test(NAME KernelHasNoFusedMultiplyAdd
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
        "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:quadralume_lib>,|>"
        -P ${tests_dir}/support/CheckNoFma.cmake)

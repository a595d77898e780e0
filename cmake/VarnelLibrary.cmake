# varnel_area_library(NAME DIR [DEPS ...])
# One static library per concern; its sources are every .cpp in DIR, so adding a
# file to a concern needs no edit here.
function(varnel_area_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*/*.h")
    if(NOT sources)
        # A concern that has no code yet still takes part in the link lines.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src/core")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src/core")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

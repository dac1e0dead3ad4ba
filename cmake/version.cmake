# kw_version: the generated header kestrelwick_version.h with the suite's version (project's
# VERSION) and the git commit of the build ("unknown" outside git). Written at configure time and
# refreshed before each build by the target kw_version_header, which every target that links
# kw_version waits for.
set(KW_VERSION_HEADER ${PROJECT_BINARY_DIR}/generated/kestrelwick_version.h)
set(kw_version_command ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${KW_VERSION_HEADER}
    -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/write_version.cmake)
execute_process(COMMAND ${kw_version_command})
add_custom_target(kw_version_header COMMAND ${kw_version_command} BYPRODUCTS ${KW_VERSION_HEADER}
                  COMMENT "The build's version and commit")
add_library(kw_version INTERFACE)
target_include_directories(kw_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
add_dependencies(kw_version kw_version_header)

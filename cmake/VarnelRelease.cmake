# The release this build makes: project()'s version must be the newest entry of
# data/package/changelog, whose date becomes the release date of the AppStream
# data. The changelog's trailer names the package maintainer, set here.
set(VARNEL_PACKAGE_MAINTAINER "Varnel developers <varnel@users.noreply.invalid>"
    CACHE STRING "Name and mail address of whoever builds and hands out the Debian package")

# The project's home address, opened by Help > HomePage, which shows only when
# one is set. An example address is published nowhere.
set(VARNEL_HOMEPAGE_URL "" CACHE STRING "The project's home address")
set(VARNEL_PUBLISHED_HOMEPAGE "")
if(VARNEL_HOMEPAGE_URL AND NOT VARNEL_HOMEPAGE_URL MATCHES "^https?://([^/]*\\.)?example\\.(org|com|net)(/|$)")
    set(VARNEL_PUBLISHED_HOMEPAGE "${VARNEL_HOMEPAGE_URL}")
endif()

# Installed folders are rwxr-xr-x whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(VARNEL_CHANGELOG "${PROJECT_SOURCE_DIR}/data/package/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VARNEL_CHANGELOG}")
file(STRINGS "${VARNEL_CHANGELOG}" changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^varnel \\(([^)]+)\\) ")
    message(FATAL_ERROR "${VARNEL_CHANGELOG}: the first line is not an entry heading: ${changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${VARNEL_CHANGELOG}: the newest entry is ${CMAKE_MATCH_1}, but the project "
                        "is version ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(VARNEL_RELEASE_DATE "")
foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(day "${CMAKE_MATCH_1}")
        set(year "${CMAKE_MATCH_3}")
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        if(month LESS 0)
            message(FATAL_ERROR "${VARNEL_CHANGELOG}: no month '${CMAKE_MATCH_2}' in: ${line}")
        endif()
        math(EXPR month "${month} + 1")
        string(LENGTH "${day}" day_digits)
        if(day_digits EQUAL 1)
            set(day "0${day}")
        endif()
        if(month LESS 10)
            set(month "0${month}")
        endif()
        set(VARNEL_RELEASE_DATE "${year}-${month}-${day}")
        break()
    endif()
endforeach()
if(NOT VARNEL_RELEASE_DATE)
    message(FATAL_ERROR "${VARNEL_CHANGELOG}: the newest entry has no ' -- NAME <MAIL>  DATE' line")
endif()

# Manual pages from the programs' own --help and --version, gzipped as Debian
# installs them.
find_program(VARNEL_HELP2MAN help2man)
find_program(VARNEL_GZIP gzip REQUIRED)
if(NOT VARNEL_HELP2MAN)
    message(FATAL_ERROR "help2man is missing: the manual pages are made with it "
                        "(scripts/install-deps installs it)")
endif()

# varnel_man_page(TARGET SUMMARY text INCLUDE file [COMMANDS command...]):
# share/man/man1/TARGET.1.gz in the build tree, installed under share/man/man1.
# INCLUDE holds the sections the help does not tell (help2man's format); each
# of COMMANDS ("theme|pack" for `theme pack`) gets its options from its own --help.
function(varnel_man_page target)
    cmake_parse_arguments(ARG "" "SUMMARY;INCLUDE" "COMMANDS" ${ARGN})
    set(page "${PROJECT_BINARY_DIR}/share/man/man1/${target}.1")
    set(include_file "${ARG_INCLUDE}")
    set(commands_step "")
    if(ARG_COMMANDS)
        set(include_file "${PROJECT_BINARY_DIR}/share/man/${target}.h2m")
        # A list in a command's argument would split it: commas stand for semicolons.
        string(REPLACE ";" "," commands "${ARG_COMMANDS}")
        set(commands_step COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>"
            "-DCOMMANDS=${commands}" "-DINCLUDE=${ARG_INCLUDE}" "-DOUTPUT=${include_file}"
            -P "${PROJECT_SOURCE_DIR}/cmake/VarnelManCommands.cmake")
    endif()
    add_custom_command(OUTPUT "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/share/man/man1"
        ${commands_step}
        COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
                "${VARNEL_HELP2MAN}" --no-info --no-discard-stderr "--name=${ARG_SUMMARY}"
                "--include=${include_file}" "--output=${page}" "$<TARGET_FILE:${target}>"
        COMMAND "${VARNEL_GZIP}" -9nf "${page}"
        DEPENDS ${target} "${ARG_INCLUDE}" "${PROJECT_SOURCE_DIR}/cmake/VarnelManCommands.cmake"
        COMMENT "Writing the manual page ${target}(1)"
        VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS "${page}.gz")
    install(FILES "${page}.gz" DESTINATION share/man/man1)
endfunction()

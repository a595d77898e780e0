# Writes OUTPUT: the help2man include file INCLUDE followed by a COMMANDS
# section made from `PROGRAM COMMAND --help` of each command in COMMANDS
# (separated by commas; "theme|pack" stands for `theme pack`), so that the manual page
# lists every command's options as the program itself states them.
# Usage: cmake -DPROGRAM=... -DCOMMANDS=... -DINCLUDE=... -DOUTPUT=... -P VarnelManCommands.cmake

# Text from the program, safe as roff: backslashes doubled, hyphens minus signs,
# no line starting with a control character.
function(roff_text text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    if(text MATCHES "^[.']")
        set(text "\\&${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" COMMANDS "${COMMANDS}")
file(READ "${INCLUDE}" page)
string(APPEND page "\n[COMMANDS]\n")
foreach(command IN LISTS COMMANDS)
    string(REPLACE "|" ";" words "${command}")
    execute_process(COMMAND "${PROGRAM}" ${words} --help
        OUTPUT_VARIABLE help RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${words} --help: ${result}")
    endif()
    string(REPLACE ";" "\\;" help "${help}")
    string(REPLACE "\n" ";" lines "${help}")
    set(summary "")
    set(usage "")
    set(options "")
    set(pending "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^Usage: [^ ]+ (.*)$")
            set(usage "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^  +(-h,--help|--help-all) ")
            # Every command takes these.
        elseif(line MATCHES "^  ([^ ].*[^ ])   +([^ ].*)$")
            roff_text("${CMAKE_MATCH_1}" name)
            roff_text("${CMAKE_MATCH_2}" text)
            string(APPEND options ".TP\n\\fB${name}\\fR\n${text}\n")
        elseif(line MATCHES "^  ([^ ].*[^ ])$")
            # An option too long for the column: its text follows on the next line.
            roff_text("${CMAKE_MATCH_1}" pending)
        elseif(line MATCHES "^    +([^ ].*)$" AND pending)
            roff_text("${CMAKE_MATCH_1}" text)
            string(APPEND options ".TP\n\\fB${pending}\\fR\n${text}\n")
            set(pending "")
        elseif(line MATCHES "^[^ ].*[^:]$" AND NOT summary)
            roff_text("${line}" summary)
        endif()
    endforeach()
    if(NOT usage)
        message(FATAL_ERROR "${PROGRAM} ${words} --help: no Usage line")
    endif()
    roff_text("${usage}" usage)
    string(APPEND page ".SS \"${usage}\"\n${summary}\n${options}")
endforeach()
file(WRITE "${OUTPUT}" "${page}")

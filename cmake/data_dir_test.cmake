# The folders a run needs, from the outside: a missing data directory is made
# (with the folders above it) for a normal start and a recorded one; one that
# cannot be made, --data-dir beside --replay, a benchmark's profile folder that is
# not there, and a temporary folder that is no folder each get a clear message.
# None of them touches the player's profile (in the default data directory).
set(_dir "${QM_WORK}/data-dir-test")
file(REMOVE_RECURSE "${_dir}")
set(_home "${_dir}/home")
set(_profile "${_home}/quillmoor/GameState.Gd")
file(MAKE_DIRECTORY "${_home}")
file(WRITE "${_dir}/a-file" "not a folder\n")

# Runs the game with the player's data in ${_home}; checks the status and the
# text, and that the profile is byte for byte what it was.
function(run_case expect_status expect_text)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${_home}" ${CASE_ENV} "${QM_GAME}" ${ARGN}
        RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _status EQUAL ${expect_status})
        message(FATAL_ERROR "quillmoor ${ARGN}: exit status ${_status}, not ${expect_status}\n${_out}${_err}")
    endif()
    string(FIND "${_out}${_err}" "${expect_text}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "quillmoor ${ARGN}: no '${expect_text}' in:\n${_out}${_err}")
    endif()
    if(DEFINED PROFILE_HASH)
        file(SHA256 "${_profile}" _now)
        if(NOT _now STREQUAL PROFILE_HASH)
            message(FATAL_ERROR "quillmoor ${ARGN} changed the player's profile")
        endif()
    endif()
endfunction()

# The player's profile, saved by a run through the menu into the default data
# directory, which that run makes; and a replay of a run to play later.
run_case(0 "recorded" --script "${QM_SOURCE}/tests/scripts/ads-menu-always.qms" --record "${_dir}/menu.qmr")
if(NOT EXISTS "${_profile}")
    message(FATAL_ERROR "a first run made no profile in the missing default data directory")
endif()
file(SHA256 "${_profile}" PROFILE_HASH)

# Missing, with the folders above it: made, for a plain run and a recorded one.
run_case(0 "Demo over" --headless --seconds 0.5 --data-dir "${_dir}/new/deeper/data")
run_case(0 "recorded" --headless --seconds 0.5 --data-dir "${_dir}/new2/data" --record "${_dir}/new2.qmr")
foreach(_made IN ITEMS "${_dir}/new/deeper/data" "${_dir}/new2/data")
    if(NOT IS_DIRECTORY "${_made}")
        message(FATAL_ERROR "the missing data directory '${_made}' was not made")
    endif()
endforeach()

# A file in its place or in the place of a folder above it: said before the run.
run_case(2 "--data-dir: cannot use '${_dir}/a-file': it is a file, not a folder"
         --headless --seconds 0.5 --data-dir "${_dir}/a-file")
run_case(2 "--data-dir: cannot use '${_dir}/a-file/data': '${_dir}/a-file' is a file, not a folder"
         --headless --seconds 0.5 --data-dir "${_dir}/a-file/data")
run_case(2 "'${_dir}/a-file' is a file, not a folder"
         --headless --seconds 0.5 --data-dir "${_dir}/a-file/data" --record "${_dir}/refused.qmr")
if(EXISTS "${_dir}/refused.qmr")
    message(FATAL_ERROR "a run refused for its data directory wrote its replay")
endif()
# A place where the system makes no folders.
if(IS_DIRECTORY "/proc/self")
    run_case(2 "--data-dir: cannot use '/proc/self/quillmoor': the folder cannot be made"
             --headless --seconds 0.5 --data-dir "/proc/self/quillmoor")
endif()

# A replay plays in a scratch data directory of its own.
run_case(2 "--replay plays in a data directory of its own" --replay "${_dir}/menu.qmr" --headless
         --data-dir "${_home}/quillmoor")
run_case(0 "the run is the recorded one" --replay "${_dir}/menu.qmr" --headless)
set(CASE_ENV "TMPDIR=${_dir}/no-such-tmp")
run_case(1 "cannot play the replay: no folder for scratch files: TMPDIR '${_dir}/no-such-tmp' is no folder"
         --replay "${_dir}/menu.qmr" --headless)
set(CASE_ENV "TMPDIR=${_dir}/a-file")
run_case(1 "no folder for scratch files: TMPDIR '${_dir}/a-file' is no folder" replay verify "${_dir}/menu.qmr")
unset(CASE_ENV)

# The benchmark only reads the profile's quality: the folder must be there.
run_case(2 "benchmark: --data-dir: cannot read the profile in '${_dir}/no-such-data': there is no such folder"
         benchmark --data-dir "${_dir}/no-such-data")
run_case(2 "benchmark: --data-dir: cannot read the profile in '${_dir}/a-file': it is a file, not a folder"
         benchmark --data-dir "${_dir}/a-file")

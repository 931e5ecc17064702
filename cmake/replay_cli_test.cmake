# The replay commands from the outside: a recorded script run plays back the same,
# a cut file, an unwritable replay folder and a full disk get clear messages, and
# playing a replay leaves the player's saved profile as it was.
set(_dir "${QM_WORK}/replay-cli")
file(REMOVE_RECURSE "${_dir}")
file(MAKE_DIRECTORY "${_dir}/data")

function(run_game expect_status expect_text)
    execute_process(COMMAND "${QM_GAME}" ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _status EQUAL ${expect_status})
        message(FATAL_ERROR "quillmoor ${ARGN}: exit status ${_status}, not ${expect_status}\n${_out}${_err}")
    endif()
    string(FIND "${_out}${_err}" "${expect_text}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "quillmoor ${ARGN}: no '${expect_text}' in:\n${_out}${_err}")
    endif()
endfunction()

# A run through the menu with every ad filling: it saves the profile as it goes.
run_game(0 "recorded" --script "${QM_SOURCE}/tests/scripts/ads-menu-always.qms" --data-dir "${_dir}/data"
         --record "${_dir}/menu.qmr")
file(SHA256 "${_dir}/data/GameState.Gd" _profile)
run_game(0 ": same:" replay verify "${_dir}/menu.qmr")
run_game(0 "the run is the recorded one" --replay "${_dir}/menu.qmr" --headless)
file(SHA256 "${_dir}/data/GameState.Gd" _after)
if(NOT _profile STREQUAL _after)
    message(FATAL_ERROR "playing a replay changed the player's profile")
endif()

# A cut file names itself and says what is wrong.
file(WRITE "${_dir}/cut.qmr" "")
file(APPEND "${_dir}/cut.qmr" "QMREPLAY")
run_game(1 "cut.qmr': the file is cut short" replay verify "${_dir}/cut.qmr")
run_game(1 "cut.qmr': the file is cut short" --replay "${_dir}/cut.qmr" --headless)

# Nowhere to write the replay: said before the run starts.
run_game(2 "--record: cannot write" --headless --seconds 1 --data-dir "${_dir}/data"
         --record "${_dir}/no-such-folder/run.qmr")

# A full disk: the run goes on to its end and says the replay was not written;
# the profile is what the same run saves unrecorded. /dev/full is a device, written
# where it stands (a file renamed over it would replace it). The run is given a
# link to it, so that a writer that renamed over its target would replace the
# link in the scratch folder, never the machine's device.
if(EXISTS "/dev/full")
    file(CREATE_LINK "/dev/full" "${_dir}/full-disk" SYMBOLIC)
    run_game(0 "" --script "${QM_SOURCE}/tests/scripts/ads-menu-always.qms" --data-dir "${_dir}/plain-data")
    execute_process(COMMAND "${QM_GAME}" --script "${QM_SOURCE}/tests/scripts/ads-menu-always.qms"
                            --data-dir "${_dir}/full-data" --record "${_dir}/full-disk"
                    RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _status EQUAL 1 OR NOT _err MATCHES "cannot write the replay '[^']*full-disk': the disk took 0 of [0-9]+ bytes: No space left on device")
        message(FATAL_ERROR "recording onto a full disk: exit status ${_status}, and:\n${_out}${_err}")
    endif()
    file(SHA256 "${_dir}/plain-data/GameState.Gd" _plain)
    file(SHA256 "${_dir}/full-data/GameState.Gd" _full)
    if(NOT _full STREQUAL _plain)
        message(FATAL_ERROR "the run recorded onto a full disk saved another profile than the same run unrecorded")
    endif()
    execute_process(COMMAND test -c "${_dir}/full-disk" RESULT_VARIABLE _device)
    if(NOT _device EQUAL 0 OR NOT IS_SYMLINK "${_dir}/full-disk" OR EXISTS "${_dir}/full-disk.part")
        message(FATAL_ERROR "recording onto a device replaced the link to it or left a partial file beside it")
    endif()
endif()

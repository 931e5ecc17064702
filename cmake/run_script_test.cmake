# Runs one automation script with a fresh data dir. Invoked by ctest as
#   cmake -DQM_EXE=... -DQM_SCRIPT=... -DQM_CONTENT_DIR=... -DQM_DATA_DIR=... -P run_script_test.cmake
# Exits non-zero when the game exits non-zero or is killed by a signal.
foreach(_var IN ITEMS QM_EXE QM_SCRIPT QM_CONTENT_DIR QM_DATA_DIR)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "run_script_test.cmake: ${_var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${QM_DATA_DIR}")
file(MAKE_DIRECTORY "${QM_DATA_DIR}")

execute_process(
    COMMAND "${QM_EXE}" --headless
            --script "${QM_SCRIPT}"
            --content-dir "${QM_CONTENT_DIR}"
            --data-dir "${QM_DATA_DIR}"
    RESULT_VARIABLE _rc)

if(NOT _rc STREQUAL "0")
    message(FATAL_ERROR "quillmoor exited with: ${_rc}")
endif()

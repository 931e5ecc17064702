# Plays the proof's replays of truck 1 again (one per level, free roam and parking
# start) and fails when any run parts from its recording.
file(GLOB _replays "${QM_REPLAYS}/*-truck-1.qmr")
if(NOT _replays)
    message(FATAL_ERROR "no replays of truck 1 in ${QM_REPLAYS}: did content/prove run with --replays?")
endif()
list(LENGTH _replays _count)
message(STATUS "verifying ${_count} replays")
execute_process(COMMAND "${QM_GAME}" replay verify --jobs 2 --content-dir "${QM_CONTENT_DIR}" ${_replays}
    RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "replay verify failed (exit status ${_status})")
endif()

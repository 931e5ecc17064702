# Installs the build into a scratch prefix and runs the installed game from
# elsewhere: it must find its content under share/quillmoor on its own.
file(REMOVE_RECURSE "${QM_PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${QM_BUILD_DIR}" --prefix "${QM_PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})")
endif()
foreach(f IN ITEMS bin/quillmoor share/quillmoor/scenes/Demo.json share/quillmoor/materials/base.json
                   share/applications/quillmoor.desktop share/icons/hicolor/128x128/apps/quillmoor.png)
  if(NOT EXISTS "${QM_PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${QM_PREFIX}/run")
execute_process(COMMAND "${QM_PREFIX}/bin/quillmoor" --headless --seconds 0.5 --data-dir "${QM_PREFIX}/save"
                WORKING_DIRECTORY "${QM_PREFIX}/run"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "headless demo of scene Demo")
  message(FATAL_ERROR "the installed game did not run (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND "${QM_PREFIX}/bin/quillmoor" --help OUTPUT_VARIABLE help)
if(NOT help MATCHES "Content directory: ${QM_PREFIX}/bin/../share/quillmoor" AND
   NOT help MATCHES "Content directory: ${QM_PREFIX}/share/quillmoor")
  message(FATAL_ERROR "the installed game does not read its installed content:\n${help}")
endif()
file(READ "${QM_PREFIX}/share/applications/quillmoor.desktop" desktop)
if(NOT desktop MATCHES "Exec=quillmoor" OR NOT desktop MATCHES "Icon=quillmoor")
  message(FATAL_ERROR "the desktop entry does not start the game with its icon")
endif()

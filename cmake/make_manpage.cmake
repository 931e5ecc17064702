# Writes the man page quillmoor.6.gz from `quillmoor --help`.
execute_process(COMMAND "${QM_GAME}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quillmoor --help failed (${status})")
endif()
execute_process(COMMAND "${QM_GAME}" --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
# The installed game's content lies under share; the build's own path means nothing there.
string(REGEX REPLACE "Content directory: [^\n]*" "Content directory: /usr/share/quillmoor" help "${help}")
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX MATCH "^Usage: [^\n]*(\n       [^\n]*)*" usage "${help}")
string(LENGTH "${usage}" usage_length)
string(SUBSTRING "${help}" ${usage_length} -1 rest)
string(REGEX REPLACE "^Usage: " "" usage "${usage}")
string(REGEX REPLACE "\n       " "\n" usage "${usage}")
string(STRIP "${rest}" rest)
file(WRITE "${QM_OUT}.tmp"
".TH QUILLMOOR 6 \"\" \"${version}\" \"Games\"
.SH NAME
quillmoor \\- a 3D truck-driving game
.SH SYNOPSIS
.nf
${usage}
.fi
.SH DESCRIPTION
.nf
${rest}
.fi
.SH FILES
.TP
.I ~/.local/share/quillmoor/GameState.Gd
the saved profile
.TP
.I /usr/share/quillmoor
the game's scenes, templates, materials and sounds
")
execute_process(COMMAND gzip -9nc "${QM_OUT}.tmp" OUTPUT_FILE "${QM_OUT}" RESULT_VARIABLE status)
file(REMOVE "${QM_OUT}.tmp")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed (${status})")
endif()

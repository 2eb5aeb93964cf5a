# The faces the window carries, so that it looks the same whatever fonts a
# desktop or a Windows has (platform/vcl/CarriedFaceFiles.h): Liberation
# Serif and Sans (SIL Open Font License, Debian's fonts-liberation2; the
# licence goes onto the medium beside setup), cut at build time to the characters of code page 1252 by fontTools' subsetter
# (Debian's python3-fonttools). The licence reserves the name Liberation for
# the faces as made, so the cut faces are named Kestu Serif and Kestu Sans.
set(KESTU_LIBERATION_DIR /usr/share/fonts/truetype/liberation2 CACHE PATH
    "Folder of the Liberation 2 TrueType faces the window carries")
# Debian's fontTools belongs to Debian's Python, whatever else comes first in PATH.
find_program(KESTU_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KESTU_PYTHON3 NAMES python3)
if(NOT KESTU_PYTHON3)
  message(FATAL_ERROR "python3 is missing: the window's faces are subset with fontTools "
                      "(install python3-fonttools, or run scripts/install-deps.sh)")
endif()
execute_process(COMMAND ${KESTU_PYTHON3} -c "import fontTools.subset"
                RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(fonttools_missing)
  message(FATAL_ERROR "${KESTU_PYTHON3} has no fontTools (pyftsubset): the window's faces are "
                      "subset with it (install python3-fonttools, or run scripts/install-deps.sh)")
endif()

# Code page 1252: ASCII, Latin-1, and what 0x80 to 0x9F stand for.
set(cp1252_unicodes "U+0020-007E,U+00A0-00FF,U+20AC,U+201A,U+0192,U+201E,U+2026,U+2020,U+2021,\
U+02C6,U+2030,U+0160,U+2039,U+0152,U+017D,U+2018,U+2019,U+201C,U+201D,U+2022,U+2013,U+2014,\
U+02DC,U+2122,U+0161,U+203A,U+0153,U+017E,U+0178")
# The serif and sans bold faces of the form's controls; the regular sans of the message dialogs.
set(carried_faces
  "Kestu Serif|Bold|LiberationSerif-Bold.ttf"
  "Kestu Sans|Bold|LiberationSans-Bold.ttf"
  "Kestu Sans|Regular|LiberationSans-Regular.ttf")
# Defines, in the calling folder's build folder, the commands that cut the
# faces and write them into a C++ source, and names that source in OUTPUT_VAR.
function(kestu_carried_face_source output_var)
  set(subset_faces "")
  set(subset_files "")
  foreach(face ${carried_faces})
    string(REPLACE "|" ";" fields "${face}")
    list(GET fields 0 family)
    list(GET fields 1 style)
    list(GET fields 2 file)
    set(source ${KESTU_LIBERATION_DIR}/${file})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source} is missing: the window carries this face "
                          "(install fonts-liberation2, or run scripts/install-deps.sh)")
    endif()
    set(subset ${CMAKE_CURRENT_BINARY_DIR}/faces/${file})
    add_custom_command(OUTPUT ${subset}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/faces
      # FontForge's time stamp table (FFTM) is of no use to the window.
      COMMAND ${KESTU_PYTHON3} -m fontTools.subset ${source} --unicodes=${cp1252_unicodes}
              --drop-tables+=FFTM --output-file=${subset}.cut
      COMMAND ${KESTU_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/rename_face.py ${subset}.cut ${subset}
              ${family} ${style}
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/rename_face.py
      COMMENT "Subsetting ${file} to code page 1252"
      VERBATIM)
    list(APPEND subset_faces "${family}|${style}|${subset}")
    list(APPEND subset_files ${subset})
  endforeach()
  set(face_source ${CMAKE_CURRENT_BINARY_DIR}/CarriedFaceFiles.cpp)
  add_custom_command(OUTPUT ${face_source}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${face_source}" "-DFACES=${subset_faces}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFaces.cmake
    DEPENDS ${subset_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedFaces.cmake
    COMMENT "Embedding the window's faces"
    VERBATIM)
  set(${output_var} ${face_source} PARENT_SCOPE)
endfunction()

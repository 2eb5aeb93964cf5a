# The medium's program files as media/medium-files.txt lists them
# (listed_files), and the same list for the tests and benchmarks written in
# C++: media/MediumFiles.h, through kestu_medium_files. Both builds take it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/media/medium-files.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/media/medium-files.txt listed_files REGEX "^[^#]")
set(medium_file_items)
foreach(file ${listed_files})
  string(APPEND medium_file_items "\"${file}\", ")
endforeach()
list(LENGTH listed_files medium_file_count)
configure_file(${CMAKE_SOURCE_DIR}/media/MediumFiles.h.in ${CMAKE_BINARY_DIR}/generated/media/MediumFiles.h @ONLY)
add_library(kestu_medium_files INTERFACE)
target_include_directories(kestu_medium_files INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The imaging toolkit as it is installed: every folder below the filter in one static library, and their headers.
get_directory_property(folders DIRECTORY ${PROJECT_SOURCE_DIR}/src SUBDIRECTORIES)
list(FILTER folders EXCLUDE REGEX "/filter$")

add_library(vexo_toolkit STATIC)
set_target_properties(vexo_toolkit PROPERTIES LINKER_LANGUAGE CXX)
foreach(folder ${folders})
  cmake_path(GET folder FILENAME target)
  target_sources(vexo_toolkit PRIVATE $<TARGET_OBJECTS:${target}>)
endforeach()

install(TARGETS vexo_toolkit ARCHIVE DESTINATION lib)
install(DIRECTORY ${folders} DESTINATION include/vexo
  FILES_MATCHING PATTERN "*.h" PATTERN posix EXCLUDE PATTERN win32 EXCLUDE)

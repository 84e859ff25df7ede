# Writes the build's id: a hash of the game's code and data, the same wherever they are
# built (the desktop, the browser), so a run recorded by one plays in the other and a run
# from other code or data is told apart. Run by the build as
#   cmake -DSOURCE=<tree> -DOUTPUT=<file.cpp> -P scripts/build_id.cmake
# The file is written only when the id changes.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/src/* ${SOURCE}/data/*)
list(SORT files)
set(all "")
foreach(f ${files})
  file(SHA256 ${SOURCE}/${f} h)
  string(APPEND all "${f} ${h}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 12 id)
set(text "// Written by scripts/build_id.cmake: a hash of src/ and data/.\n#include \"engine/share/build_id.h\"\n\nnamespace ek {\nconst char* build_id() { return \"${id}\"; }\n}  // namespace ek\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")

# cmake -DFROM=DIR -DTO=DIR -DFILES=a,b,c -P stage.cmake
# Makes TO hold exactly the files named, copied from FROM: anything else in TO goes, and a
# file that has not changed keeps its time (so that caches stay valid).
cmake_minimum_required(VERSION 3.25)  # a script gets no policies of its own: IN_LIST needs this
string(REPLACE "," ";" files "${FILES}")
file(MAKE_DIRECTORY "${TO}")
file(GLOB present RELATIVE "${TO}" "${TO}/*")
foreach(f IN LISTS present)
  if(NOT f IN_LIST files)
    file(REMOVE_RECURSE "${TO}/${f}")
  endif()
endforeach()
foreach(f IN LISTS files)
  if(NOT EXISTS "${FROM}/${f}")
    message(FATAL_ERROR "stage: ${FROM}/${f} is missing")
  endif()
  file(COPY_FILE "${FROM}/${f}" "${TO}/${f}" ONLY_IF_DIFFERENT)
endforeach()

# Builds each probe twice (see CMakeLists.txt): from the room that must not reach the header, the
# build fails and names the header; from the header's own room, it builds.
foreach(case IN LISTS CASES)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target room_own_${name}
                  RESULT_VARIABLE own OUTPUT_VARIABLE ownOut ERROR_VARIABLE ownOut)
  if(NOT own EQUAL 0)
    message(FATAL_ERROR "${header} does not build from its own room:\n${ownOut}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target room_reach_${name}
                  RESULT_VARIABLE reach OUTPUT_VARIABLE reachOut ERROR_VARIABLE reachOut)
  if(reach EQUAL 0)
    message(FATAL_ERROR "${header} builds from a room that does not link its own")
  endif()
  string(FIND "${reachOut}" "${header}: No such file or directory" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the reach of ${header} failed for another reason:\n${reachOut}")
  endif()
  message(STATUS "${header}: reached from its own room only")
endforeach()

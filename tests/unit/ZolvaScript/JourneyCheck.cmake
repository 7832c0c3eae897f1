# cmake -DTOOL=zolva-script -DJOURNEY=dir -DWORK=dir -P JourneyCheck.cmake
# Runs `zolva-script run --page ...` through the demo site's journey and checks where it ends,
# then a description the program must refuse.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(site http://127.0.0.1:18080)
execute_process(
  COMMAND ${TOOL} run --page "${site}/login*=${JOURNEY}/login.json" --page "${site}/servers=${JOURNEY}/servers.json"
          --page "${site}/game/play?server=2=${JOURNEY}/game-s2.json"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zolva-script run failed (${rc}): ${err}")
endif()
string(JSON stage GET "${out}" journey stage)
string(JSON gameStage GET "${out}" journey gameStage)
string(JSON page GET "${out}" journey gamePage url)
string(JSON md5 GET "${out}" journey loader md5)
if(NOT stage STREQUAL "loader" OR NOT gameStage EQUAL 2 OR NOT page STREQUAL "${site}/game/play?server=2"
   OR NOT md5 STREQUAL "0123456789abcdef0123456789abcdef")
  message(FATAL_ERROR "journey ended at ${stage}, game stage ${gameStage}, page ${page}, md5 ${md5}")
endif()

file(WRITE ${WORK}/bad.json "{\"frames\": [{\"params\": {}}]}")
execute_process(COMMAND ${TOOL} run --page "${site}/x=${WORK}/bad.json" RESULT_VARIABLE rc ERROR_VARIABLE err
                OUTPUT_VARIABLE out)
if(NOT rc EQUAL 2 OR NOT err MATCHES "bad.json: page frame 1: \"url\" is required")
  message(FATAL_ERROR "a bad description gave ${rc}: ${err}")
endif()

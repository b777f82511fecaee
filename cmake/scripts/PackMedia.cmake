# Makes media.asdb (run by media/CMakeLists.txt once the media tools have run):
#   cmake -DSOURCE=<media folder> -DSTAGE=<generated records> -DARCHIVE=<media.asdb> -P PackMedia.cmake
# Copies the hand-written records beside the generated ones and zips the lot.
# Only record kinds the show reads go in: .image .xml .v3d .mod, and the logo
# bitmap (logo.bmp); the icons the tools also write stay out.
file(MAKE_DIRECTORY ${STAGE})
file(GLOB hand_written ${SOURCE}/*.xml ${SOURCE}/*.v3d ${SOURCE}/*.mod ${SOURCE}/*.image)
foreach(f ${hand_written})
  file(COPY ${f} DESTINATION ${STAGE})
endforeach()
file(GLOB records RELATIVE ${STAGE} ${STAGE}/*.xml ${STAGE}/*.v3d ${STAGE}/*.mod ${STAGE}/*.image ${STAGE}/logo.bmp)
list(SORT records)
file(REMOVE ${ARCHIVE}.tmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE}.tmp --format=zip ${records}
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing ${ARCHIVE} failed")
endif()
file(RENAME ${ARCHIVE}.tmp ${ARCHIVE})

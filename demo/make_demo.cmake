# Runs the generator into SOURCE_DIR, converts its pictures and palettes with the
# system's own tools on the virtual PC, and copies the finished files to DEMO_DIR.
file(REMOVE_RECURSE ${SOURCE_DIR})
execute_process(COMMAND ${GENERATOR} ${SOURCE_DIR} ${TEXTS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo_generator failed (${rc})")
endif()

foreach(folder "" GRAFIKA INTRO)
  set(dir ${SOURCE_DIR}/${folder})
  foreach(tool ${PCX2OBR} ${PAL2SSP})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=PC_INPUT PC_DISPLAY=headless PC_CLOCK=virtual PC_AUDIO=0
        PC_TEXT=none PC_DRIVE_C=${dir} ${tool}
      WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${tool} failed in ${dir} (${rc})")
    endif()
  endforeach()
endforeach()

# The finished folder: pictures, palettes, texts, sounds and music, as the front end
# names them.
file(MAKE_DIRECTORY ${DEMO_DIR} ${DEMO_DIR}/GRAFIKA ${DEMO_DIR}/ZVUKY ${DEMO_DIR}/INTRO)
file(GLOB root_files ${SOURCE_DIR}/*.obr ${SOURCE_DIR}/*.ssp ${SOURCE_DIR}/texty.def ${SOURCE_DIR}/hlmenu.cmf
     ${SOURCE_DIR}/intro.ssv)
file(GLOB pictures ${SOURCE_DIR}/GRAFIKA/*.obr)
file(GLOB sounds ${SOURCE_DIR}/ZVUKY/*.wav)
file(GLOB intro ${SOURCE_DIR}/INTRO/*.obr ${SOURCE_DIR}/INTRO/*.ssp ${SOURCE_DIR}/INTRO/*.wav ${SOURCE_DIR}/INTRO/*.cmf)
file(COPY ${root_files} DESTINATION ${DEMO_DIR})
file(COPY ${pictures} DESTINATION ${DEMO_DIR}/GRAFIKA)
file(COPY ${sounds} DESTINATION ${DEMO_DIR}/ZVUKY)
file(COPY ${intro} DESTINATION ${DEMO_DIR}/INTRO)
file(TOUCH ${SOURCE_DIR}/.done)

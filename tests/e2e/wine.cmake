# The Windows build's game under Wine, on a private Xvfb and driven with
# xdotool like the Linux build's (see CMakeLists.txt beside this file). The
# tests share one Wine prefix, made by the first of them; each starts its own
# X and Wine servers and stops them, so they run one at a time.
foreach(tool bash Xvfb xdotool xwininfo import convert compare wine wineserver wineboot pulseaudio pactl)
  string(TOUPPER "DERIVAR_${tool}" var)
  find_program(${var} ${tool} REQUIRED)
endforeach()

# The Linux build's game, whose picture the Windows build's is compared with.
set(DERIVAR_LINUX_GAME ${PROJECT_SOURCE_DIR}/build/release/app/derivar
    CACHE FILEPATH "The Linux build's game, for the picture comparison under Wine")
set(wine_prefix ${PROJECT_BINARY_DIR}/e2e-wineprefix)

add_test(NAME e2e.wine_prefix COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh ${wine_prefix})
set_tests_properties(e2e.wine_prefix PROPERTIES LABELS e2e TIMEOUT 180 RUN_SERIAL ON
  FIXTURES_SETUP wine_prefix)

foreach(script wine_play wine_fullscreen wine_picture)
  add_test(NAME e2e.${script}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script}.sh $<TARGET_FILE:derivar> ${wine_prefix}
            ${DERIVAR_LINUX_GAME})
  set_tests_properties(e2e.${script} PROPERTIES LABELS e2e TIMEOUT 120 RUN_SERIAL ON
    FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77)
endforeach()

# The music through DirectSound: recorded from the sound server and found in
# the Windows build's own render of the song (derivar-song under Wine); and
# the game with no sound server at all.
find_program(DERIVAR_PAREC parec REQUIRED)
find_program(DERIVAR_PYTHON3 python3 REQUIRED)
add_test(NAME e2e.wine_music_capture
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_music_capture.sh $<TARGET_FILE:derivar>
          ${wine_prefix} $<TARGET_FILE:derivar-song>)
add_test(NAME e2e.wine_no_sound
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_no_sound.sh $<TARGET_FILE:derivar> ${wine_prefix})
set_tests_properties(e2e.wine_music_capture e2e.wine_no_sound PROPERTIES LABELS e2e TIMEOUT 120
  RUN_SERIAL ON FIXTURES_REQUIRED wine_prefix)

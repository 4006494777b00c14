# The Windows build's end-to-end tests: the scenarios of CMakeLists.txt under
# the Wine driver (drivers/wine.sh), on private X servers like the Linux
# build's. They share one Wine prefix, made by the first test; each starts
# its own X and Wine servers and stops them, so they run one at a time.
foreach(tool bash Xvfb xdotool xwininfo import convert compare wine wineserver wineboot
             pulseaudio pactl parec python3)
  string(TOUPPER "DERIVAR_${tool}" var)
  find_program(${var} ${tool} REQUIRED)
endforeach()

# The Linux build's game, whose picture the Windows build's is compared with.
set(DERIVAR_LINUX_GAME ${PROJECT_SOURCE_DIR}/build/release/app/derivar
    CACHE FILEPATH "The Linux build's game, for the picture comparison under Wine")
set(wine_prefix ${PROJECT_BINARY_DIR}/e2e-wineprefix)

# What Wine printed while making it is in e2e-wineprefix.log, shown on failure.
add_test(NAME e2e.wine.prefix
  COMMAND bash -c "source \"$1\" && use_wine_prefix \"$2\" && WINE_LOG=\"$2.log\" && : >\"$WINE_LOG\" &&
                   if make_wine_prefix; then echo \"Wine prefix ready: $WINEPREFIX\"; else cat \"$WINE_LOG\"; exit 1; fi"
          prefix ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${wine_prefix})
set_tests_properties(e2e.wine.prefix PROPERTIES LABELS e2e TIMEOUT 180 RUN_SERIAL ON
  FIXTURES_SETUP wine_prefix)

e2e_add_tests(wine "RUN_SERIAL;ON;FIXTURES_REQUIRED;wine_prefix"
  GAME=$<TARGET_FILE:derivar> SONG_TOOL=$<TARGET_FILE:derivar-song> SIM=$<TARGET_FILE:derivar-sim>
  WINEPREFIX=${wine_prefix} REFERENCE_GAME=${DERIVAR_LINUX_GAME})

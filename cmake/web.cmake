# The web build (included from CMakeLists.txt when building with
# emscripten): the library on the emulated machine, the web front end and
# the program as one WebAssembly module with its JavaScript glue, and the
# page that draws its cells (console/web), put together into site/ (the
# page's files alone, for any static host) and pay.html (all of it in one
# file). Nothing of the page is fetched from elsewhere when it runs.

# The page is downloaded: everything built for size (the tests for speed,
# below). The library goes into the one module: archives only.
add_compile_options(-Os)
set(BUILD_SHARED_LIBS OFF)
# The linker's JavaScript passes need Debian's node modules (acorn), which
# a node other than Debian's own does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
# The scripted front end only for the tests below.
set_target_properties(ttt5_script PROPERTIES EXCLUDE_FROM_ALL ON)

# The keys and cells as the Windows console front end maps them: a browser's
# key event carries the same virtual key, and the page the same colours.
add_library(ttt5_web STATIC console/web/web_console.cpp)
target_link_libraries(ttt5_web PUBLIC ttt5 ttt5_sequences ttt5_windows_map)
pay_target_options(ttt5_web)

if(PAY_PROGRAM)
# The program's blocking waits unwind to the browser and back (ASYNCIFY);
# power-off ends the runtime, so that the page hears the exit code.
target_link_libraries(pay PRIVATE ttt5_web)
target_link_options(pay PRIVATE -Os -sASYNCIFY -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFILESYSTEM=0
                    -sDYNAMIC_EXECUTION=0)
set_target_properties(pay PROPERTIES SUFFIX .js)

# The page's font, so that every glyph the program shows looks the same on
# any machine, whatever fonts it has: Debian's DejaVu Sans Mono cut down by
# fontTools' pyftsubset to the code points the terminal can be sent, which
# web_font_codes lists from the glyph table. The hinting is kept (8 KB of
# the 19: renderers that use it draw small sizes sharper) and so are all
# the names, with the copyright and licence; the layout tables are not,
# since a grid of cells wants no ligatures or kerning.
set(PAY_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH "The page's font, subset")
set(PAY_WEB_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "The page's font's licence")
find_program(PAY_PYFTSUBSET pyftsubset)
find_program(PAY_NODE NAMES node nodejs)
foreach(NEEDED PAY_WEB_FONT PAY_WEB_FONT_LICENSE PAY_PYFTSUBSET PAY_NODE)
  if(NOT EXISTS "${${NEEDED}}")
    message(FATAL_ERROR "${NEEDED} is missing: `make web` installs it (tools/packages.sh web)")
  endif()
endforeach()
add_executable(web_font_codes console/web/font_codes.cpp)
target_link_libraries(web_font_codes PRIVATE ttt5_sequences)
pay_target_options(web_font_codes)
target_link_options(web_font_codes PRIVATE -Os -sENVIRONMENT=node -sNODERAWFS=1
                    -sWASM_ASYNC_COMPILATION=0)
set_target_properties(web_font_codes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/font SUFFIX .js)
set(FONT_CODES ${PROJECT_BINARY_DIR}/font/codes.txt)
set(FONT ${PROJECT_BINARY_DIR}/dejavu-sans-mono.woff2)
add_custom_command(OUTPUT ${FONT_CODES}
  COMMAND ${PAY_NODE} $<TARGET_FILE:web_font_codes> ${FONT_CODES}
  DEPENDS web_font_codes VERBATIM)
add_custom_command(OUTPUT ${FONT}
  COMMAND ${PAY_PYFTSUBSET} ${PAY_WEB_FONT} --unicodes-file=${FONT_CODES} --flavor=woff2
          --drop-tables+=GDEF,GPOS,GSUB,FFTM --name-IDs=* --output-file=${FONT}
  DEPENDS ${FONT_CODES} ${PAY_WEB_FONT} VERBATIM)
add_custom_target(web_font ALL DEPENDS ${FONT})
configure_file(${PAY_WEB_FONT_LICENSE} ${PROJECT_BINARY_DIR}/dejavu-LICENSE COPYONLY)

# The page: its own files and the build's, into site/ and pay.html.
set(PAGE_SOURCES index.html page.css page.js icon.svg pay.webmanifest sw.js assemble.mjs)
list(TRANSFORM PAGE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/console/web/)
set(SITE ${PROJECT_BINARY_DIR}/site)
add_custom_command(OUTPUT ${SITE}/index.html ${SITE}/sw.js ${PROJECT_BINARY_DIR}/pay.html
  COMMAND ${PAY_NODE} ${PROJECT_SOURCE_DIR}/console/web/assemble.mjs ${PROJECT_SOURCE_DIR}/console/web
          ${PROJECT_BINARY_DIR} ${SITE} ${PROJECT_BINARY_DIR}/pay.html
  DEPENDS ${PAGE_SOURCES} pay ${FONT} ${PROJECT_BINARY_DIR}/dejavu-LICENSE VERBATIM)
add_custom_target(web_page ALL DEPENDS ${SITE}/index.html ${PROJECT_BINARY_DIR}/pay.html)

endif()

# The library's string and number tests and its field tests, built against
# GoogleTest's sources (Debian's googletest) into tests/, one module each,
# for `make web-test` to run in the browser: the web build's C++ library is
# not the native one, and its number conversions are the ones that differ.
# Not part of the page.
set(PAY_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(PAY_TESTS AND EXISTS ${PAY_GTEST_SOURCE}/src/gtest-all.cc)
  add_library(web_gtest STATIC EXCLUDE_FROM_ALL ${PAY_GTEST_SOURCE}/src/gtest-all.cc
                                                ${PAY_GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(web_gtest SYSTEM PUBLIC ${PAY_GTEST_SOURCE}/include)
  target_include_directories(web_gtest PRIVATE ${PAY_GTEST_SOURCE})
  target_compile_options(web_gtest PRIVATE -O2)
  add_custom_target(web_tests)
  foreach(NAME decimal_test strnttt5_test readttt5_edit_test readttt5_prompt_test)
    add_executable(${NAME} EXCLUDE_FROM_ALL tests/${NAME}.cpp)
    target_link_libraries(${NAME} PRIVATE ttt5_script web_gtest)
    pay_target_options(${NAME})
    target_compile_options(${NAME} PRIVATE -O2)
    # The page hears the program's exit code when it ends.
    target_link_options(${NAME} PRIVATE -O2 -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1)
    set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests SUFFIX .js)
    add_dependencies(web_tests ${NAME})
  endforeach()
endif()

# The browser build (preset "web"): doorgunner.js, doorgunner.wasm and doorgunner.data (the
# content, the UI font and the spoken radio calls), beside the page, its manifest, service
# worker and icons from web/. Served as it stands by ./play --web; driven by the browser tests in tests/web/.

set_target_properties(doorgunner PROPERTIES SUFFIX ".js")

# Helpers a self-built SDL2 needs from emscripten's library; a "$" would not survive the
# CMake -> ninja -> shell quoting, so they go in through a file.
set(DG_WEB_LIBRARY_FUNCS ${CMAKE_BINARY_DIR}/library_funcs.txt)
file(WRITE ${DG_WEB_LIBRARY_FUNCS} "$autoResumeAudioContext\n$dynCall\n")

# The functions on the way from main to the one wait that suspends (FrameLimiter::wait(), in
# the browser until the page's next animation frame; it is inlined into run_game): only these
# are rewritten to suspend and resume. Left to itself asyncify would also rewrite SDL's own
# sleeps (unused here: SDL is told not to suspend) and everything that might reach them, and
# the link takes longer (47 s against 33 s, measured here once each). A wait reached from a
# function not listed stops the game at its first frame, which every browser test shows:
# add that function here.
set(DG_WEB_ASYNCIFY_ONLY ${CMAKE_BINARY_DIR}/asyncify_only.txt)
file(WRITE ${DG_WEB_ASYNCIFY_ONLY} "main\ndg::run_game*\n")

# Exceptions are caught in a few places only (JSON parse errors): the files with a catch
# get exception catching, the rest of the game stays free of its cost. (They go without the
# precompiled header, which is made without exception catching.)
foreach(src ${DG_PLATFORM_SOURCES} ${DG_GAME_SOURCES} ${DG_APP_SOURCES})
  file(STRINGS ${src} catches REGEX "catch *\\(")
  if(catches)
    set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-sDISABLE_EXCEPTION_CATCHING=0"
      SKIP_PRECOMPILE_HEADERS ON)
  endif()
endforeach()

set(DG_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(doorgunner PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  -sDISABLE_EXCEPTION_CATCHING=0
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${DG_WEB_LIBRARY_FUNCS}
  # The game loop stays a loop: each frame it suspends until the next animation frame.
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sASYNCIFY_STACK_SIZE=65536
  -sASYNCIFY_ONLY=@${DG_WEB_ASYNCIFY_ONLY}
  -sEXPORTED_FUNCTIONS=_main,_dg_page_report,_dg_page_snapshot,_dg_page_reload_prefs,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,allocateUTF8,addRunDependency,removeRunDependency
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/content/tools/*"  # the level generator is no content
  "SHELL:--preload-file ${DG_WEB_FONT}@/fonts/DejaVuSans.ttf")
set_property(TARGET doorgunner APPEND PROPERTY LINK_DEPENDS ${DG_WEB_LIBRARY_FUNCS} ${DG_WEB_ASYNCIFY_ONLY})
if(ESPEAK_NG)
  # The spoken radio calls (CMakeLists.txt), where the game looks for them (DG_VOICE_DIR).
  target_link_options(doorgunner PRIVATE "SHELL:--preload-file ${CMAKE_BINARY_DIR}/voices@/voices")
  set_property(TARGET doorgunner APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/voices/.spoken)
endif()

# The page and its app files, and icons drawn by a script (no image tools needed).
file(GLOB DG_WEB_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(DG_WEB_PAGE_OUT "")
foreach(f ${DG_WEB_PAGE_FILES})
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${n}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${CMAKE_BINARY_DIR}/${n} DEPENDS ${f})
  list(APPEND DG_WEB_PAGE_OUT ${CMAKE_BINARY_DIR}/${n})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/make_icons.py ${CMAKE_BINARY_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/make_icons.py
  COMMENT "Drawing the app icons")
add_custom_target(dg_web_page ALL DEPENDS ${DG_WEB_PAGE_OUT}
  ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png)
add_dependencies(doorgunner dg_web_page)

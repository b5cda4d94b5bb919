# The fuzz targets: for each, its sources and the libraries it links.  Used
# by fuzz/CMakeLists.txt (libFuzzer builds) and by tests/fault (the replay of
# the seed corpora and regression inputs in every build).
set(KANJI_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(KANJI_FUZZ_TARGETS textfile config dictfile kanjidir viewer doraku tools kfontbuild filecode)

# The libraries the fuzz target T links, in OUT.
function(kanji_fuzz_libs t out)
  if(t STREQUAL "textfile" OR t STREQUAL "config" OR t STREQUAL "dictfile" OR t STREQUAL "kanjidir")
    set(libs kobri_app)
  elseif(t STREQUAL "viewer")
    set(libs peldo_core)
  elseif(t STREQUAL "doraku")
    set(libs doraku_core)
  elseif(t STREQUAL "tools")
    set(libs tool_outfile tool_dictreader dictformat kanjicode progopts)
  elseif(t STREQUAL "filecode")
    set(libs kanjicode)
  elseif(t STREQUAL "kfontbuild")
    set(libs tool_outfile kanjicode Freetype::Freetype ZLIB::ZLIB)
  else()
    message(FATAL_ERROR "unknown fuzz target ${t}")
  endif()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Adds target NAME built from the sources of fuzz target T; EXTRA are more sources.
function(kanji_fuzz_executable name t)
  set(src ${KANJI_FUZZ_DIR}/fuzz_${t}.cpp ${KANJI_FUZZ_DIR}/fuzz_common.cpp ${ARGN})
  if(t STREQUAL "tools")
    list(APPEND src ${KANJI_FUZZ_DIR}/tool_lemdex.cpp ${KANJI_FUZZ_DIR}/tool_pardex.cpp
         ${KANJI_FUZZ_DIR}/tool_tabgen.cpp)
  endif()
  kanji_fuzz_libs(${t} libs)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${KANJI_FUZZ_DIR})
  target_link_libraries(${name} PRIVATE ${libs})
  # exit() of the code under test returns to the target (fuzz_common.cpp).
  target_link_options(${name} PRIVATE -Wl,--wrap=exit)
endfunction()

# True when every library the fuzz target T needs exists in this build (and,
# for the font builder, its program text is there).
function(kanji_fuzz_available t out)
  set(ok TRUE)
  kanji_fuzz_libs(${t} libs)
  foreach(lib ${libs})
    if(NOT TARGET ${lib})
      set(ok FALSE)
    endif()
  endforeach()
  if(t STREQUAL "kfontbuild" AND NOT EXISTS ${CMAKE_SOURCE_DIR}/data/kfontbuild.cpp)
    set(ok FALSE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

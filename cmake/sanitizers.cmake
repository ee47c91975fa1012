# ORV_SANITIZE=address,undefined or thread: instrument every target of the tree.
# Instrumented builds run at -O1: quick enough for the whole suite, stacks
# still exact. Qt and OpenCV stay uninstrumented system libraries.
if(ORV_SANITIZE)
  set(_orv_san_flags -fsanitize=${ORV_SANITIZE} -fno-omit-frame-pointer)
  if(ORV_SANITIZE MATCHES "undefined")
    # GCC leaves out-of-range float-to-integer conversions out of "undefined".
    list(APPEND _orv_san_flags -fsanitize=float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow)
  endif()
  add_compile_options(${_orv_san_flags} -O1)
  add_link_options(-fsanitize=${ORV_SANITIZE})
endif()

# libFuzzer: every library of the tree carries the coverage hooks; only the
# fuzz targets link libFuzzer's main (fuzz/CMakeLists.txt).
if(ORV_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORV_BUILD_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

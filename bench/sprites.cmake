# TGA decoding (against stb_image when its headers are installed), run-length compression of
# sprites and the texture-cache upload of a frame of 500 sprites.
find_path(ZQ_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
zq_benchmark(sprites_bench ${CMAKE_CURRENT_SOURCE_DIR}/sprites_bench.cpp DEPS gfx)
if(ZQ_STB_INCLUDE_DIR)
  target_include_directories(sprites_bench SYSTEM PRIVATE ${ZQ_STB_INCLUDE_DIR})
  target_compile_definitions(sprites_bench PRIVATE ZQ_HAVE_STB_IMAGE=1)
else()
  message(STATUS "stb_image.h not found: sprites_bench runs without the stb_image comparison")
endif()
